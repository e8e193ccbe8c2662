// <oxaSearchDatabase databaseName="D" ...>body</oxaSearchDatabase>: searches
// one database of the region (or of an ODBC data source) and repeats the
// body once per found record of the page asked for, its "&oxaDBField...;"
// placeholders filled (SearchDBTemplateProcessor.h). The output is processed
// again by the page engine, so the body's tags run once per record.
//
//   databaseName          required; a missing database is made, empty
//   odbcDataSource, odbcUsername, odbcPassword   the connection
//   searchString          the whole search, as it stands (criteria, order
//                         and reverse order are then ignored)
//   keyFieldName followed by fieldValue, pageVariableName (an empty or
//                         missing variable adds nothing), pathArgumentName or
//                         postArgumentName (a missing argument compares with
//                         ''): "field = 'value'" conditions joined by AND
//   orderByField, reverseOrder="yes"
//   displayPrecision      "field,digits", repeatable: number fields printed
//                         with that many fraction digits (0 to 100)
//   page                  default 1; below 1: 1
//   resultsPerPage        default 25 (below 1: 25), then capped by the
//                         region's "maxResults" (default 100, also when the
//                         stored value is below 1); without it, 25
//   resultVariableName    V: V_ResultCount, V_FirstIndex, V_LastIndex,
//                         V_PrevPage, V_Page, V_NextPage, V_LastPage
//
// A page past the last outputs nothing (V_FirstIndex and V_LastIndex "0").
// Every call initializes and ends the database services and closes the
// database it opened, on every path.
#ifndef SEARCHDATABASE_H
#define SEARCHDATABASE_H

#include "OXAModuleSkeleton.h"

OXAAPI_Status ProcessSearchDatabase(OXAModuleInfo* info_i, OXAString& output_io);

// The search the criteria of the tag make (without "searchString").
OXAString SearchDB_BuildSearchString(OXAModuleInfo* info_i);

#endif
