// The essentials module: the everyday tags of pages (variables, arguments,
// request data, response headers, redirects, ...). Its entry point and its
// tables are in EssentialsModule.cpp, on the module skeleton; this header
// names the module's tags and declares the handlers the tables call, each
// defined in the file of its family:
//   EssentialsVariables.cpp  oxaGet, oxaSet (page and site variables)
//   EssentialsArguments.cpp  oxaPostArgument, oxaFieldContent,
//                            oxaPathArgument, and AddPathArguments
//   EssentialsRequest.cpp    oxaRequest, oxaSetResponseHeader, oxaRedirect,
//                            oxaAuthenticate
//   EssentialsLists.cpp      the list modes and delimiters these share
//
// Every handler takes the call's record and its output (which the skeleton
// writes after it, whatever the status) and answers 0 or a status, having
// recorded words for the page with OXAGlueSetErrorInformation where it has
// any. Request data a handler writes back goes through
// OXAStringUtility::NeutralizeEngineTags, so it is never run as tags.
//
// No handler keeps state between calls; all run on the caller's thread.
#ifndef ESSENTIALSMODULE_H
#define ESSENTIALSMODULE_H

#include "OXAModuleSkeleton.h"
#include "OXAString.h"
#include "OXATag.h"

// The module's tags, as registered (an OXATag made from one matches the tag
// in any letter case).
constexpr char kOXATagAuthenticate[] = "oxaAuthenticate";
constexpr char kOXATagButton[] = "oxaButton";
constexpr char kOXATagCloak[] = "oxaCloak";
constexpr char kOXATagCounter[] = "oxaCounter";
constexpr char kOXATagDate[] = "oxaDate";
constexpr char kOXATagDynamicPopup[] = "oxaDynamicPopup";
constexpr char kOXATagEncryptURL[] = "oxaEncryptURL";
constexpr char kOXATagFieldContent[] = "oxaFieldContent";
constexpr char kOXATagGet[] = "oxaGet";
constexpr char kOXATagGetCookie[] = "oxaGetCookie";
constexpr char kOXATagGuestbook[] = "oxaGuestbook";
constexpr char kOXATagInfoDumper[] = "oxaInfoDumper";
constexpr char kOXATagInlineToken[] = "oxaInlineToken";
constexpr char kOXATagJulianDay[] = "oxaJulianDay";
constexpr char kOXATagLink[] = "oxaLink";
constexpr char kOXATagPathArgument[] = "oxaPathArgument";
constexpr char kOXATagPGP[] = "oxaPGP";
constexpr char kOXATagPostArgument[] = "oxaPostArgument";
constexpr char kOXATagRandomNumber[] = "oxaRandomNumber";
constexpr char kOXATagRedirect[] = "oxaRedirect";
constexpr char kOXATagRequest[] = "oxaRequest";
constexpr char kOXATagRotate[] = "oxaRotate";
constexpr char kOXATagSet[] = "oxaSet";
constexpr char kOXATagSetCookie[] = "oxaSetCookie";
constexpr char kOXATagSetResponseHeader[] = "oxaSetResponseHeader";
constexpr char kOXATagTime[] = "oxaTime";
constexpr char kOXATagToken[] = "oxaToken";
constexpr char kOXATagValidateData[] = "oxaValidateData";
constexpr char kOXATagDynamicList[] = "oxaDynamicList";
constexpr char kOXATagRollOver[] = "oxaRollOver";
constexpr char kOXATagInlineDoNotProcess[] = "oxaInlineDoNotProcess";
constexpr char kOXATagList[] = "oxaList";

// ---------------------------------------------------------------------------
// Page and site variables

// oxaGet and oxaSet, told apart by tag_i (another tag: 0, output untouched).
// Site variables live in the table "__OXADB__Variables__" (fields "Name"
// and "Value") of the database the tag names, the region's by default; the
// table is made, and given its fields, on first use.
OXAAPI_Status ProcessVariables(OXAModuleInfo* info_i, OXAString& output_io, const OXATag& tag_i);

// Gives the just-made table databaseID_io names its two fields: closes it,
// reopens it for exclusive use, adds them, reopens it shared. databaseID_io
// names the table as it is left open (0: none is); the failing step's
// status, or 0.
OXAAPI_Status Variables_BuildDatabase(OXAModuleInfo* info_i, OXAUInt32& databaseID_io);

// ---------------------------------------------------------------------------
// POST and path arguments

// oxaPostArgument and oxaFieldContent (the posted form fields), and
// oxaPathArgument (the query arguments of the URL): one argument by name,
// its occurrences joined, or the whole set listed. 0, or 'MMRP' without a
// mode and without a name.
OXAAPI_Status ProcessPostArgument(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessPathArgument(OXAModuleInfo* info_i, OXAString& output_io);

// The occurrences of one argument joined by the delimiter (no delimiter
// before the first non-empty text), defaultValue_i when that is empty.
OXAString ProcessPostArgument_PerformGetName(OXAModuleInfo* info_i, OXAString name_i, OXAString defaultValue_i,
                                             OXAString delimiter_i);
OXAString ProcessPathArgument_PerformGetName(OXAModuleInfo* info_i, OXAString name_i, OXAString defaultValue_i,
                                             OXAString delimiter_i);
// Every argument in the host's order, by kind (1 names, 2 values, 3 "name:
// value"), joined by the delimiter.
OXAString ProcessPostArgument_PerformGetAll(OXAModuleInfo* info_i, OXAString delimiter_i, OXAUInt32 kind_i);
OXAString ProcessPathArgument_PerformGetAll(OXAModuleInfo* info_i, OXAString delimiter_i, OXAUInt32 kind_i);

// Appends a query text ("name=value" pairs joined by "&", "&" also before
// the first when query_io is not empty) made of the tag's pairs of
// parameters pathArgumentName / pathArgumentValue and, unless
// tagPairsOnly_i, the request's query arguments (without "oxaToken" unless
// keepToken_i). Names sorted case-sensitively; a name's first value wins,
// the tag's before the request's. Names and values are URL-encoded.
void AddPathArguments(OXAModuleInfo* info_i, const bool& keepToken_i, const bool& tagPairsOnly_i,
                      OXAString& query_io);

// ---------------------------------------------------------------------------
// Request information and response

// oxaRequest: one item of the request by its data word.
OXAAPI_Status ProcessRequest(OXAModuleInfo* info_i, OXAString& output_io);
// oxaSetResponseHeader: adds the header name with the tag's body as value.
OXAAPI_Status ProcessSetResponseHeader(OXAModuleInfo* info_i, OXAString& output_io);
// oxaRedirect: 302 to the url, and the page stops.
OXAAPI_Status ProcessRedirect(OXAModuleInfo* info_i, OXAString& output_io);
// oxaAuthenticate: a Basic challenge; 'MNAu' and status 401 unless the
// request's credentials are exactly the tag's pair.
OXAAPI_Status ProcessAuthenticate(OXAModuleInfo* info_i, OXAString& output_io);

#endif
