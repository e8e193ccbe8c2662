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
//   EssentialsCookies.cpp    oxaSetCookie, oxaGetCookie and the cookie key
//   EssentialsDateTime.cpp   oxaDate, oxaTime, oxaJulianDay and the date and
//                            time block of the preferences page
//   EssentialsCounter.cpp    oxaCounter
//   EssentialsEncryptURL.cpp oxaEncryptURL and the "fileServer" action
//   EssentialsToken.cpp      oxaToken, oxaInlineToken, oxaInlineDoNotProcess
//   EssentialsLists.cpp      the list modes and delimiters these share
//   EssentialsDynamicList.cpp oxaDynamicList, oxaDynamicPopup
//   EssentialsListTag.cpp    oxaList
//   EssentialsRotate.cpp     oxaRotate
//   EssentialsValidate.cpp   oxaValidateData
//   EssentialsPGP.cpp, EssentialsGuestbook.cpp, EssentialsLinks.cpp,
//   EssentialsInfo.cpp       the page tools (EssentialsPageTools.h)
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
#include "OXANumber.h"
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
// The same for a tag known to be oxaGet or oxaSet (tag_i names it in the
// error texts).
OXAAPI_Status ProcessGetVariable(OXAModuleInfo* info_i, OXAString& output_io, const OXATag& tag_i);
OXAAPI_Status ProcessSetVariable(OXAModuleInfo* info_i, const OXATag& tag_i);
// The module's oxaGet and oxaSet handlers (oxaSet writes nothing).
OXAAPI_Status ProcessGetTag(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessSetTag(OXAModuleInfo* info_i, OXAString& output_io);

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
// the tag's before the request's. The tag's pairs go in as written; the
// request's names and values URL-encoded again.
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
// The redirect of oxaRedirect and of oxaValidateData's failureURL: 302 to
// url_i, output_o set to the tag that stops the page. A URL holding a
// control byte (below 32, or 127), which Apache would answer with 500, is
// refused with its error texts ('MIPV') and nothing is set.
OXAAPI_Status EssentialsRedirect(OXAModuleInfo* info_i, const OXAString& url_i, OXAString& output_o);
// oxaAuthenticate: a Basic challenge; 'MNAu' and status 401 unless the
// request's credentials are exactly the tag's pair.
OXAAPI_Status ProcessAuthenticate(OXAModuleInfo* info_i, OXAString& output_io);

// ---------------------------------------------------------------------------
// Cookies

// The cookie key: a module key of the skeleton (OXAModuleKeys.h), read at
// the first enciphered cookie. A refused value is logged there, and every
// tag that asks for "useEncryption" then fails with 'MGen' until it is
// mended; plain cookies keep working.
constexpr char kCookieKeySetting[] = "OXA_COOKIE_KEY";

// oxaSetCookie: one "Set-Cookie" line with the trimmed body (or
// defaultValue) as value, sealed under the cookie key on request (the text
// cipher with the key's MAC, one unbroken Base64 run); writes nothing.
OXAAPI_Status ProcessSetCookie(OXAModuleInfo* info_i, OXAString& output_io);
// oxaGetCookie: the request's cookie (deciphered on request, made inert),
// defaultValue when that is empty.
OXAAPI_Status ProcessGetCookie(OXAModuleInfo* info_i, OXAString& output_io);
// "expires=" and the RFC 1123 date of the Julian day, in the server's zone.
OXAString ProcessSetCookie_SetJDExpiration(const OXAString& julianDay_i);

// ---------------------------------------------------------------------------
// Dynamic lists, pop-up menus, the list tag, rotation and data validation
// (EssentialsDynamicList.cpp, EssentialsListTag.cpp, EssentialsRotate.cpp,
// EssentialsValidate.cpp)

// oxaDynamicList and oxaDynamicPopup: the items of every "source" gathered,
// duplicates dropped, ordered, written as one delimited line or as a select
// element. The status of the last source.
OXAAPI_Status ProcessDynamicList(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessDynamicPopup(OXAModuleInfo* info_i, OXAString& output_io);
// oxaList: a list kept in a page or site variable (see EssentialsListTag.cpp).
OXAAPI_Status ProcessList(OXAModuleInfo* info_i, OXAString& output_io);
// oxaRotate: one entry drawn from the tag's items, a folder of the region or
// a field of a database's records.
OXAAPI_Status ProcessRotate(OXAModuleInfo* info_i, OXAString& output_io);
// oxaValidateData: the data, "invalid data" or the redirect to failureURL.
OXAAPI_Status ProcessValidateData(OXAModuleInfo* info_i, OXAString& output_io);

// One variable's whole value in the page or the site scope, through the same
// storage as oxaGet and oxaSet (tag_i names the tag in the site table's error
// texts). Get: the value, empty when there is none; 0 or the opening's
// status. Set: 0 or the failing step's status.
OXAAPI_Status Variables_GetValue(OXAModuleInfo* info_i, const OXATag& tag_i, bool site_i, const OXAString& name_i,
                                 OXAString& value_o);
OXAAPI_Status Variables_SetValue(OXAModuleInfo* info_i, const OXATag& tag_i, bool site_i, const OXAString& name_i,
                                 const OXAString& value_i);

// ---------------------------------------------------------------------------
// Date, time and Julian day

// oxaDate and oxaTime, told apart by the current tag's name.
OXAAPI_Status ProcessDateAndTime(OXAModuleInfo* info_i, OXAString& output_io);
// oxaJulianDay: formats the "julianDay" given, or computes one.
OXAAPI_Status ProcessJulianDay(OXAModuleInfo* info_i, OXAString& output_io);
// The component kind of OXAJulianDay::GetDateTimeValue for a format word
// (letter case ignored); 16, the long date, for any other word.
OXAUInt32 ProcessJulianDay_ResolveFormat(const OXAStringID& format_i);
// 1 to 12 for a text whose first three letters name a month (any letter
// case); otherwise its leading number, cut to a whole number.
OXAUInt32 ProcessJulianDay_ResolveMonth(const OXAString& month_i);
// Adds step_i units ("seconds", "minutes", "hours", "days") to the day;
// 'MInv' with the error texts, and the day unchanged, for another unit.
OXAAPI_Status ProcessJulianDay_AddRelativeStep(OXAModuleInfo* info_i, int step_i, const OXAStringID& units_i,
                                               OXANumber& julianDay_io);
// The date and time block of the preferences page, and its store (the
// skeleton's extra pair: both assign or leave the output, answer 0).
OXAAPI_Status GetDateAndTimePreferencesHTMLStream(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status SetDateAndTimePreferences(OXAModuleInfo* info_i, OXAString& output_io);

// ---------------------------------------------------------------------------
// Page counter

// oxaCounter: mode "process" counts a visit and shows the counter (text, or
// digit images of a built-in font through the image-server module's action
// or of a folder), "setValue" stores a value silently, "admin" writes the
// administration page of the counters (it checks no login itself: a page
// guards it). Counters are records of "__OXADB__Counters__" (Name, Value,
// LastVisitingIP), made with their table on first use; each tag call runs
// under a lock across the server's processes, so no visit is lost.
OXAAPI_Status ProcessCounter(OXAModuleInfo* info_i, OXAString& output_io);

// ---------------------------------------------------------------------------
// Session tokens and inline do-not-process

// The request's argument that carries the session token.
constexpr char kTokenOXATokenName[] = "oxaToken";

// oxaToken (inline_i false: every double-quoted HREF= and ACTION= of the
// body's tags) and oxaInlineToken (inline_i true: the "url" parameter) with
// the token and, by mode, query arguments added. 'MMRP' when oxaInlineToken
// has no url.
OXAAPI_Status ProcessToken(OXAModuleInfo* info_i, OXAString& output_io, bool inline_i);
// A new session token (OXAGenerateSessionToken: 128 random bits in radix
// 36). The token tags carry on the request's "oxaToken" instead when it is
// one this scheme could have written (OXAIsSessionToken).
OXAString GenerateToken(OXAModuleInfo* info_i);
// Inserts insertion_i into the URL text_io[start_i, end_i) (see
// EssentialsToken.cpp); pageName_i is the page's own file name, for a link
// to an anchor of the page. Gives the offset to search on from.
OXAUInt32 ParseURLAndInsertToken(OXAString& text_io, const OXAString& insertion_i, OXAUInt32 start_i,
                                 OXAUInt32 end_i, const OXAString& pageName_i);
// oxaInlineDoNotProcess: "data" inside the engine's do-not-process tag.
OXAAPI_Status ProcessNotDo(OXAModuleInfo* info_i, OXAString& output_io);

// ---------------------------------------------------------------------------
// Encrypted links and the file server

// The file-server key's setting, a module key (OXAModuleKeys.h): a refused
// value fails the tag and the action until it is mended.
constexpr char kEncryptURLKeySetting[] = "OXA_ENCRYPT_URL_KEY";

// oxaEncryptURL: the link to "fileserver.oxamodule" carrying the enciphered
// expiration, MIME type and URL.
OXAAPI_Status ProcessEncryptURL(OXAModuleInfo* info_i, OXAString& output_io);
// The "fileServer" action: the link's file, streamed after its header
// block; 'MMRP', 'MIFt', 'MNAu' or 'MNtF' with nothing sent.
OXAAPI_Status ProcessFileServerAction(OXAModuleInfo* info_i, OXAString& output_io);

#endif
