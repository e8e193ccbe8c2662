// The tag handlers of the programming module (ProgrammingModule.cpp holds
// their table). Each reads its tag through the glue, appends its text to the
// output, and answers 0 or a status after recording the error texts for the
// page. The page engine processes what a handler writes, so the clause an
// oxaIf or oxaSwitch chooses, each loop instance and each continuation tag
// of a numeric loop are carried out after the handler returns; what a
// handler leaves out is never carried out.
//
// Handlers keep no state between calls and take no lock.
#ifndef PROGRAMMINGTAGS_H
#define PROGRAMMINGTAGS_H

#include "OXAModuleSkeleton.h"
#include "OXAString.h"
#include "OXAStringID.h"

// <oxaIf lhs relationship [rhs] [caseSensitive] [order]>then<oxaElse>else</oxaIf>
// and <oxaInlineIf ... [then] [else]>: compares lhs with rhs and writes the
// then-part or the else-part. Missing lhs, relationship, or rhs for a
// relationship that is not unary: 'MMRP'. An order other than
// "alphabetical" or "numerical": 'MInv'.
OXAAPI_Status ProcessIf(OXAModuleInfo* info_i, OXAString& output_io, bool const& inline_i);

// True for "isEmpty" and "isNotEmpty", which look at lhs only.
bool If_IsAUnaryRelationship(OXAStringID const& relationship_i);

// The comparison of an if tag. In "numerical" order both sides are read as
// numbers (precision 75, scale 25) and compared as values; when either is not
// a number (the empty text never is) the texts are compared instead, byte by
// byte, ignoring letter case unless caseSensitive_i. "contains",
// "beginsWith" and "endsWith" with an empty rhs are false (their negations
// true); an unknown relationship is false.
bool If_CompareStringsViaRelationship(OXAString const& lhs_i, OXAStringID const& relationship_i,
                                      OXAString const& rhs_i, bool caseSensitive_i, OXAStringID const& order_i);

// <oxaSwitch value [caseSensitive]> with <oxaCase value="...">...</oxaCase>,
// lone <oxaCase value="..."> and default <oxaCase> clauses: writes the chosen
// clause. Missing value: 'MMRP'.
OXAAPI_Status ProcessSwitch(OXAModuleInfo* info_i, OXAString& output_io);

// <oxaLoop ...>body</oxaLoop> over repeated item parameters, an itemList, or
// numbers from first to last (one instance and a continuation tag per call).
// Statuses: 'MVEB' past the byte cap, 'MMRP' without a mode or without last,
// 'MIPV' for first, last, iteration or totalSize that are not numbers and for
// an index name holding a double quote in numeric mode (the continuation tag
// could not carry it).
OXAAPI_Status ProcessLoop(OXAModuleInfo* info_i, OXAString& output_io);

// <oxaMath [workPrecision] [resultPrecision] [displayPrecision]>equation</oxaMath>:
// the equation's value (OXAMathEquationProcessor). 'MIPV' for a precision
// outside its range, a division by zero, an overflow or a sign without a
// number; 'MIFt' for a malformed equation. An empty body writes nothing.
OXAAPI_Status ProcessMath(OXAModuleInfo* info_i, OXAString& output_io);

// <oxaString mode ...>text</oxaString> and <oxaInlineString string="..."
// [string="..."]... mode ...>: the text after one of the string functions of
// RunStringFunction, in double quotes with quoteResult (on success only).
// 'MMRP' without a string parameter (inline form).
OXAAPI_Status ProcessString(OXAModuleInfo* info_i, OXAString& output_io, bool const& inline_i);

// Changes text_io in place by the function that mode_i names (an unknown
// word leaves it). Positions count from 1, lengths and positions are bytes.
// 'MMRP' for a missing required parameter (text unchanged), 'MOpF' for a
// regular expression that does not compile, 'MIPV' for a padding or a
// replacement whose result would pass 5,120,000 bytes (and a padding length
// outside the 32-bit range).
OXAAPI_Status RunStringFunction(OXAModuleInfo* info_i, OXAStringID const& mode_i, OXAString& text_io,
                                bool caseSensitive_i);

// <oxaIncrement variableName [value] [scope] [odbc...]>: adds value (default
// 1) to a page variable or to an existing site variable; writes nothing.
// 'MMRP' without variableName, 'MInv' for a stored value that is not a
// whole number, 'MNtF' for a site variable whose table or record does not
// exist, 'MGen' when the page variable or the site lock is refused, or the
// database's status.
OXAAPI_Status ProcessIncrement(OXAModuleInfo* info_i, OXAString& output_io);

#endif
