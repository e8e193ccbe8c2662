// Internal invariant reports.
//
// A failed invariant writes, to standard error:
//   TAB "FILE: " "<unit path>" LF
//   <kind><text> LF
// and aborts the process; a state warning uses the same layout and carries on.
// The unit path is "src/<Unit>" for a source file and
// "oxa-foundation/include/<Header>" for a header (a container template).
#ifndef OXADEBUG_H
#define OXADEBUG_H

// Writes the report; aborts unless fatal_i is false.
void OXAReportInvariant(const char* sourceFile_i, const char* kind_i, const char* text_i, bool fatal_i);
// The same with the unit path given as it is (a tag module names its own
// source path, "essentials/EssentialsModule").
void OXAReportInvariantInUnit(const char* unitPath_i, const char* kind_i, const char* text_i, bool fatal_i);

// Gives the unit path of a __FILE__ value ("src/OXAString" for ".../OXAString.cpp").
const char* OXAUnitPathOfSourceFile(const char* sourceFile_i, char* buffer_o, unsigned int bufferSize_i);

#define OXA_ASSERT_POINTER(pointer_i) \
    ((pointer_i) ? (void)0 : OXAReportInvariant(__FILE__, "NULL POINTER ASSERTION: ", #pointer_i, true))

#define OXA_ASSERT_STATE(condition_i) \
    ((condition_i) ? (void)0 : OXAReportInvariant(__FILE__, "STATE ASSERTION FAILURE: ", #condition_i, true))

// Same as OXA_ASSERT_STATE, with the reported text given exactly.
#define OXA_ASSERT_STATE_TEXT(condition_i, text_i) \
    ((condition_i) ? (void)0 : OXAReportInvariant(__FILE__, "STATE ASSERTION FAILURE: ", text_i, true))

// Always fatal: UNEXPECTED STATE: "text".
#define OXA_UNEXPECTED_STATE(text_i) \
    OXAReportInvariant(__FILE__, "UNEXPECTED STATE: ", "\"" text_i "\"", true)

// Not fatal: STATE WARNING: <text> (the text as given, quotes included when wanted).
#define OXA_STATE_WARNING(text_i) \
    OXAReportInvariant(__FILE__, "STATE WARNING: ", text_i, false)

#endif
