// The module glue: the typed calls through which a tag module reaches the
// host. Compiled into every tag module (library oxa_glue).
//
// Every function but RealType takes the processing record the host handed to
// ProcessOXARequest and makes one call (two after 'MBtS', see OXAGlueCall) of
// the server-support function in it, or for the OXAGlueDB... calls of the
// database-support function; nothing else of the host is reachable.
// Output buffers start at a fixed first size per function (32 bytes for
// names and short values, 63 for the tag body, 64 for the action name and
// database text values, 128 for the PHP example and a database's error
// text, 256 for paths, 512 for the log path) and grow once.
//
// Result shapes, as each declaration says:
//   truth    true exactly when the host answered 0;
//   word     the number the host wrote, 0 when it answered otherwise;
//   text     the answer, empty when the host answered otherwise;
//   default  (bool with an out argument and a default) true and the answer,
//            or false and the default copied into the out argument;
//   out      true and the out arguments set, or false and them untouched;
//   status   the host's code unchanged, 0 for success.
// A refusal (the host answering a message code, 'MIPt', 'MUnF') is a failure
// like any other; the glue never throws of its own and writes nothing.
//
// No state: no globals, no statics. Reentrant on any thread for which the
// record's connection identifier is valid (only the thread-count calls may
// outlive the module call that handed out the record).
#ifndef OXAMODULEAPIGLUE_H
#define OXAMODULEAPIGLUE_H

#include "OXADatabaseBufferTypes.h"
#include "OXAHTTPResponse.h"
#include "OXAModuleAPI.h"
#include "OXANumber.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATag.h"

#include <vector>

// ---------------------------------------------------------------------------
// Field kinds

// The native kind of a field descriptor word, shifted left by 16 (0x10000
// boolean, 0x20000 integer, 0x30000 unsigned, 0x40000 float, 0x50000 number,
// 0x60000 text, 0x70000 long text); a kind byte naming an ODBC type is mapped
// to its native kind, any other kind byte kept. Flags and length are dropped.
unsigned int RealType(unsigned int descriptor_i);

// ---------------------------------------------------------------------------
// The current tag ('MTag' only)
//
// A module that announced kOXACapabilityTagBlock (OXAGlueRegisterModuleName
// with capabilities) and was handed the tag block reads the tag from it: the
// functions below then give the same answers without calling the host.

// The tag block of this call; null unless the host handed one with 'MTag'.
inline const _OXAAPI_TagBlock* OXAGlueGetTagBlock(const _OXAAPI_ModuleProcessingInfo* info_i)
{
    if ((info_i->version_i != kOXAModuleInterfaceVersionTagBlock &&
         info_i->version_i != kOXAModuleInterfaceVersionTagBlockSteps) ||
        info_i->message_i != kOXAMessageProcessTag)
        return nullptr;
    return reinterpret_cast<const _OXAAPI_ModuleTagProcessingInfo*>(info_i)->tagBlock_i;
}
// The tag block when the host handed its step fields and lets this call
// join steps; null otherwise.
inline const _OXAAPI_TagBlock* OXAGlueGetJoinableTagBlock(const _OXAAPI_ModuleProcessingInfo* info_i)
{
    if (info_i->version_i != kOXAModuleInterfaceVersionTagBlockSteps)
        return nullptr;
    const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i);
    return block && block->stepsMayJoin && block->outputCounted ? block : nullptr;
}
// The block's parameter named by that identifier (OXAStringID::CalculateID
// with kOXAIgnoreCase) at occurrence_i (0 for the first); null when fewer
// have it. Inline: a handler reads a few parameters at every call.
inline const _OXAAPI_TagParameter* OXAGlueFindBlockParameter(const _OXAAPI_TagBlock& block_i, OXAUInt32 id_i,
                                                             OXAUInt32 occurrence_i)
{
    const _OXAAPI_TagParameter* parameter = block_i.parameters;
    for (const _OXAAPI_TagParameter* end = parameter + block_i.parameterCount; parameter != end; ++parameter) {
        if (parameter->id == id_i && occurrence_i-- == 0)
            return parameter;
    }
    return nullptr;
}
// The identifier the host finds a parameter name by: the name's bytes up to
// its first NUL, letter case ignored.
OXAUInt32 OXAGlueParameterNameID(const char* name_i, OXAUInt32 length_i);
inline OXAUInt32 OXAGlueParameterNameID(const OXAStringID& name_i)
{
    return OXAGlueParameterNameID(name_i.GetCStringAccess(), name_i.GetStringLength());
}

// The tag's name; a tag with the empty name on failure.
OXATag OXAGlueGetTag(_OXAAPI_ModuleProcessingInfo* info_i);
// The same name as a text, without the tag's identifier (for a caller that
// only compares or shows it); empty on failure.
OXAString OXAGlueGetTagName(_OXAAPI_ModuleProcessingInfo* info_i);
// text: the tag's body.
OXAString OXAGlueGetTagBody(_OXAAPI_ModuleProcessingInfo* info_i);
// word: the number of the tag's parameters.
unsigned int OXAGlueGetTagParameterCount(_OXAAPI_ModuleProcessingInfo* info_i);
// out: the parameter at index_i among all of the tag's parameters, its name
// case-insensitive.
bool OXAGlueGetTagParameterByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAStringID& name_o, OXAString& value_o);
bool OXAGlueGetTagParameterByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAStringID& name_o, OXAStringID& value_o);

// default: occurrence index_i (0 for the first) of the parameter named
// name_i, any letter case, converted to the out argument's type: truth words
// ("true", "t", "yes", "y", "on", "1"), a decimal double, a decimal int or
// unsigned int (commas skipped, modulo 2^32), the number's text reading, a
// case-insensitive identifier. A text that converts to nothing gives the
// conversion's result, never the default: only a failed call does.
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, OXAString& value_o, OXAString const& default_i);
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, OXAStringID& value_o, OXAStringID const& default_i);
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, bool& value_o, bool const& default_i);
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, OXANumber& value_o, OXANumber const& default_i);
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, double& value_o, double const& default_i);
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, int& value_o, int const& default_i);
bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, unsigned int& value_o, unsigned int const& default_i);

// As OXAGlueGetTagParameter with the type's empty value as default (empty
// text or identifier, false, 0, 0.0, a null number). When the parameter is
// missing it also records the error report "An &lt;TAG&gt; tag was found
// but it is missing its &quot;NAME&quot; parameter." with the suggestion
// "Check the &lt;TAG&gt; tag to see if the &quot;NAME&quot; parameter is
// missing or misspelled." and gives false; the caller answers 'MMRP'.
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, OXAString& value_o);
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, OXAStringID& value_o);
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, bool& value_o);
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, OXANumber& value_o);
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, double& value_o);
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, int& value_o);
bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, unsigned int& value_o);

// truth: both texts go to the page's error report.
bool OXAGlueSetErrorInformation(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& errorText_i,
                                OXAString const& suggestionText_i);

// ---------------------------------------------------------------------------
// The page ('MTag'; output also 'MAct' and 'MGPr')

// word: the page identifier.
unsigned int OXAGlueGetPageID(_OXAAPI_ModuleProcessingInfo* info_i);
// word: the number of page variables.
unsigned int OXAGlueGetPageVariableCount(_OXAAPI_ModuleProcessingInfo* info_i);
// out: the page variable at index_i.
bool OXAGlueGetPageVariableByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAString& name_o, OXAString& value_o);
// default: the page variable's value.
bool OXAGlueGetPageVariable(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i, OXAString& value_o,
                            OXAString const& default_i);
// truth: false also for a write-protected variable ('MOpF').
bool OXAGlueSetPageVariable(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                            OXAString const& value_i);
// truth: appends to the tag's output ('MTag', 'MGPr') or sends to the client
// ('MAct'). An empty text makes no call and gives true.
bool OXAGlueWriteToServer(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i);

// ---------------------------------------------------------------------------
// The request ('MTag' and 'MAct')

// word / out / default: posted form arguments, names in any letter case.
unsigned int OXAGlueGetPostArgumentCount(_OXAAPI_ModuleProcessingInfo* info_i);
bool OXAGlueGetPostArgumentByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAString& name_o, OXAString& value_o);
bool OXAGlueGetPostArgument(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                            unsigned int const& index_i, OXAString& value_o, OXAString const& default_i);
// word / out / default: URL path arguments.
unsigned int OXAGlueGetPathArgumentCount(_OXAAPI_ModuleProcessingInfo* info_i);
bool OXAGlueGetPathArgumentByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAString& name_o, OXAString& value_o);
bool OXAGlueGetPathArgument(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                            unsigned int const& index_i, OXAString& value_o, OXAString const& default_i);
// text: the cookie's value, empty when absent.
OXAString OXAGlueGetCookie(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i);
// text: a CGI variable by its name ("REMOTE_ADDR", ...).
OXAString OXAGlueGetCGIEnvironmentVariable(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i);
// text: the virtual host name.
OXAString OXAGlueGetVirtualHost(_OXAAPI_ModuleProcessingInfo* info_i);
// The current action's name, case-insensitive; empty on failure ('MAct' only).
OXAStringID OXAGlueGetActionName(_OXAAPI_ModuleProcessingInfo* info_i);

// ---------------------------------------------------------------------------
// The response ('MTag')

// truth: sends "401", "404" or "302" for those codes and "200" for any
// other, with the reason text (empty: the response's own).
bool OXAGlueSetHTTPResponseStatus(_OXAAPI_ModuleProcessingInfo* info_i, OXAHTTPResponse::StatusCode code_i,
                                  OXAString const& reasonText_i);
bool OXAGlueSetHTTPResponseHeader(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                                  OXAString const& value_i);
bool OXAGlueSetHTTPResponseURI(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& uri_i);

// ---------------------------------------------------------------------------
// Paths and folders

// text: the page file, its folder (ending in '/'), the virtual root.
OXAString OXAGlueGetURLPath(_OXAAPI_ModuleProcessingInfo* info_i);
OXAString OXAGlueGetURLParentFolderPath(_OXAAPI_ModuleProcessingInfo* info_i);
OXAString OXAGlueGetVirtualRootPath(_OXAAPI_ModuleProcessingInfo* info_i);
// text: the file-system path of a URL path below the document root.
OXAString OXAGlueMapURLToPhysicalPath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& urlPath_i);
// truth: when the path (absolute, or relative to the page) lies inside the
// current region, it is replaced by its file-system path; otherwise it keeps
// its value.
bool OXAGlueVerifyRegionContainsFile(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_io);
// text: the current region's data folder of that name, made when missing.
OXAString OXAGlueGetRegionDataFolderPath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& folderName_i);

// ---------------------------------------------------------------------------
// Registration ('MIni'; tags and actions also 'MTag' and 'MAct')

bool OXAGlueRegisterModuleName(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i);
// The same, announcing the module's capabilities (kOXACapability... bits).
bool OXAGlueRegisterModuleName(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                               OXAUInt32 capabilities_i);
bool OXAGlueRegisterModuleVersion(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& version_i);
bool OXAGlueRegisterModuleAuthor(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& author_i);
bool OXAGlueRegisterModuleDeveloperID(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& developerID_i);
bool OXAGlueRegisterModuleVersionTrackerURL(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& url_i);
// truth: options are the kOXATagOption... bits.
bool OXAGlueRegisterForTag(_OXAAPI_ModuleProcessingInfo* info_i, OXATag const& tag_i, unsigned int const& options_i);
bool OXAGlueUnregisterForTag(_OXAAPI_ModuleProcessingInfo* info_i, OXATag const& tag_i);
// out: the name the host registered (normalised, ".oxamodule" appended; made
// from the module's name and version for an empty name), case-insensitive.
bool OXAGlueRegisterForAction(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                              OXAStringID& registeredName_o);
bool OXAGlueUnregisterForAction(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i);

// ---------------------------------------------------------------------------
// Private preferences in the current region (not during 'MIni' and 'MTrm')

// default: a missing key and a refused call alike give the default.
bool OXAGlueGetPreference(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& key_i, OXAString& value_o,
                          OXAString const& default_i);
bool OXAGlueSetPreference(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& key_i, OXAString const& value_i);
// truth: false also when there was no such key.
bool OXAGlueRemovePreference(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& key_i);

// ---------------------------------------------------------------------------
// Region and domain

OXAString OXAGlueGetAdminRegionPath(_OXAAPI_ModuleProcessingInfo* info_i);
OXAString OXAGlueGetAdminDomainName(_OXAAPI_ModuleProcessingInfo* info_i);
// word: the region's default language number.
unsigned int OXAGlueGetDefaultLanguage(_OXAAPI_ModuleProcessingInfo* info_i);

// ---------------------------------------------------------------------------
// Server log ('MTag' and 'MAct'; during 'MTag' the host appends the page path)

bool OXAGlueAddFailureToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i);
bool OXAGlueAddErrorToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i);
bool OXAGlueAddWarningToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i);
bool OXAGlueAddNoteToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i);
// default: the rotation letter ("N", "D", "W", "M") followed by the log's
// base path. The host writes the log's event flags through eventFlags_o when
// it is not null; the glue never writes it.
bool OXAGlueGetLogFilePath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_o, unsigned int* eventFlags_o,
                           OXAString const& default_i);

// ---------------------------------------------------------------------------
// The module file (any message)

// out: the module file's path / its folder's path ending in '/'.
bool OXAGlueGetModulePath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_o);
bool OXAGlueGetModuleParentFolderPath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_o);

// ---------------------------------------------------------------------------
// Other services

// status: has the host run proc_i(data_i) on a thread of its own ('MTSt');
// the module stays loaded until proc_i has returned, so the thread's last
// steps (destructors, its return) may run module code. 0: proc_i runs once,
// later; any other status: it never runs. Only during a module call.
OXAAPI_Status OXAGlueStartThread(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ThreadProc proc_i, void* data_i);
// The host's status, unchanged. Valid after the module call that handed out
// the record has returned (a module thread keeps a copy of the record). For
// threads a module starts itself; the host cannot tell when such a thread
// has left the module's code, so OXAGlueStartThread is the safe way.
OXAAPI_Status OXAGlueIncThreadCount(_OXAAPI_ModuleProcessingInfo* info_i);
OXAAPI_Status OXAGlueDecThreadCount(_OXAAPI_ModuleProcessingInfo* info_i);
// truth: the server's / the current domain's administrator login.
bool OXAGlueValidateServerLogin(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& user_i,
                                OXAString const& password_i);
bool OXAGlueValidateDomainLogin(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& user_i,
                                OXAString const& password_i);
// out: blanks, tabs and line ends removed, ',' and '.' made '_', upper case,
// URL-encoded.
bool OXAGlueNormalizeString(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& text_io);
// default: the example text for the PHP settings file.
bool OXAGlueGetPHPExample(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& text_o, OXAString const& default_i);

// ---------------------------------------------------------------------------
// Databases (tables), through the database-support function. Every call but
// OXAGlueDBInitialize and OXAGlueDBTerminate is answered only during 'MTag'
// and 'MAct'; during another message the host answers that message's code.
// The connection, the open databases and their cursors belong to the host's
// manager of the current call (the request's, or a private one during
// 'MIni', 'MGPr', 'MSPr' and 'MTrm' that goes when the message returns); an
// identifier stays valid until OXAGlueDBCloseDatabase or the end of that
// manager. Functions of word shape give 0 and those of text shape an empty
// text on any failure; the host's code is lost there.

// status: the connection data source + "," + user + "," + password; the host
// wants exactly three parts ('MOIn' otherwise: a comma inside one of them
// makes four). Empty parts connect to the region's own SQLite file.
OXAAPI_Status OXAGlueDBInitialize(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& source_i,
                                  OXAString const& user_i, OXAString const& password_i);
OXAAPI_Status OXAGlueDBTerminate(_OXAAPI_ModuleProcessingInfo* info_i);

// word: the driver's capability flags, cursor flags, number of data types.
unsigned int OXAGlueDBGetODBCSupportFlags(_OXAAPI_ModuleProcessingInfo* info_i);
unsigned int OXAGlueDBGetODBCCursorFlags(_OXAAPI_ModuleProcessingInfo* info_i);
unsigned int OXAGlueDBGetODBCFieldTypeCount(_OXAAPI_ModuleProcessingInfo* info_i);
// status: the driver's data type at index_i / the one kept under a type key
// (the kind in bits 16-23 as in a descriptor, bit 24 for the auto-unique
// variant); on failure the name is emptied and the descriptor 0.
OXAAPI_Status OXAGlueDBGetODBCFieldTypeInfoByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                                   OXAString& typeName_o, unsigned int& descriptor_o);
OXAAPI_Status OXAGlueDBGetODBCFieldTypeInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& typeKey_i,
                                            OXAString& typeName_o, unsigned int& descriptor_o);
// status: the descriptor of the named data type; 0 on failure.
OXAAPI_Status OXAGlueDBGetODBCFieldTypeInfoByName(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& typeName_i,
                                                  unsigned int& descriptor_o);

// word: the number of databases the host knows.
unsigned int OXAGlueDBGetDatabaseCount(_OXAAPI_ModuleProcessingInfo* info_i);
// status: the name at index_i; untouched on failure ('MNtF' past the end).
OXAAPI_Status OXAGlueDBGetDatabaseNameByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                              OXAString& name_o);
OXAAPI_Status OXAGlueDBCreateDatabase(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i);
OXAAPI_Status OXAGlueDBDeleteDatabase(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i);
// status: opens the database, making it when missing; on success its
// identifier goes into id_o, which otherwise keeps its value ('MInv' for an
// empty name). A non-empty uniqueIDField_i names the field whose values the
// record keys below select by.
OXAAPI_Status OXAGlueDBOpenDatabase(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                                    unsigned int const& mode_i, unsigned int& id_o,
                                    OXAString const& uniqueIDField_i = OXAString());
OXAAPI_Status OXAGlueDBCloseDatabase(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
// text: the database's name / its last error text.
OXAString OXAGlueDBGetDatabaseName(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAString OXAGlueDBGetErrorInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBSetLocking(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                  unsigned int const& mode_i);

// Fields. A descriptor word holds flags in bits 24-31, the kind in bits
// 16-23 and the length in bits 0-15; RealType gives its native kind.
unsigned int OXAGlueDBGetFieldCount(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
// status: name and descriptor of the field at index_i; both untouched on
// failure.
OXAAPI_Status OXAGlueDBGetFieldInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& index_i, OXAString& name_o, unsigned int& descriptor_o);
// status: the descriptor of the named field; 0 on failure ('MNtF': none).
OXAAPI_Status OXAGlueDBGetFieldInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& name_i, unsigned int& descriptor_o);
OXAAPI_Status OXAGlueDBAddField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                OXAString const& name_i, unsigned int const& descriptor_i);
// OXAGlueDBAddField with the native kind alone (no flags, no length); a text
// field with the low 16 bits of length_i. A number field has no shortcut:
// OXAGlueDBAddField with 0x50000.
OXAAPI_Status OXAGlueDBAddBooleanField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       OXAString const& name_i);
OXAAPI_Status OXAGlueDBAddIntegerField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       OXAString const& name_i);
OXAAPI_Status OXAGlueDBAddUIntegerField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                        OXAString const& name_i);
OXAAPI_Status OXAGlueDBAddFloatField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                     OXAString const& name_i);
OXAAPI_Status OXAGlueDBAddTextField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& name_i, unsigned int const& length_i);
OXAAPI_Status OXAGlueDBAddLongTextField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                        OXAString const& name_i);
OXAAPI_Status OXAGlueDBDeleteField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                   OXAString const& name_i);

// Records. CreateRecord starts a new, empty current record, AddRecord
// inserts it, UpdateRecord writes the changed current record back.
OXAAPI_Status OXAGlueDBCreateRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBAddRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
// With options (kOXADBAddMayLoseOnUnique): a record whose unique value
// another server may write at the same time; losing answers 'MUnq'.
OXAAPI_Status OXAGlueDBAddRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                 unsigned int const& options_i);
OXAAPI_Status OXAGlueDBUpdateRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
// With options (kOXADBUpdateMayLoseOnUnique).
OXAAPI_Status OXAGlueDBUpdateRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& options_i);
// status: deletes the record whose unique-identifier field holds the key.
OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& key_i);
OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    int const& key_i);
OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    double const& key_i);
OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& key_i);
OXAAPI_Status OXAGlueDBDeleteAllRecords(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
unsigned int OXAGlueDBGetRecordCount(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);

// Search and cursor. The found records become the current set; the moves
// answer 'MBOF' / 'MEOF' at the ends.
OXAAPI_Status OXAGlueDBExecuteSearch(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                     OXAString const& search_i);
// Before a search: its caller reads at most limit_i records from offset_i
// on (moving to the first record, jumping by offset_i, then to next records)
// and only the fields named, so the database may hand over just those. The
// records read are the same either way. A host without the service answers
// 'MUnF', which changes nothing.
OXAAPI_Status OXAGlueDBSetSearchWindow(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       unsigned int offset_i, unsigned int limit_i,
                                       const std::vector<OXAString>& fieldNames_i);
unsigned int OXAGlueDBGetResultCount(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBClearSearchResults(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBMoveFirstRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBMoveLastRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBMovePrevRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
OXAAPI_Status OXAGlueDBMoveNextRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);
// status: the record whose unique-identifier field holds the key becomes
// current.
OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& key_i);
OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    int const& key_i);
OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    double const& key_i);
OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& key_i);
OXAAPI_Status OXAGlueDBJump(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                            unsigned int const& rows_i);

// Field values of the current record; the host converts between the field's
// kind and the type asked for. Getters give 0, false, an empty text or a
// null number on failure (a missing field reads like a stored 0).
bool OXAGlueDBGetBooleanFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                   OXAString const& field_i);
unsigned int OXAGlueDBGetUIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i);
int OXAGlueDBGetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                  OXAString const& field_i);
double OXAGlueDBGetFloatFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                   OXAString const& field_i);
OXANumber OXAGlueDBGetNumberFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       OXAString const& field_i);
OXAString OXAGlueDBGetTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                     OXAString const& field_i);
OXAString OXAGlueDBGetLongTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                         OXAString const& field_i);

// The same reads of the same fields, record after record, in one host call
// per record ('MFGA'): each field answers what its getter above answers,
// without a call of its own. The request is made once; the answers' buffer
// is kept and only grows.
class OXAGlueDBFieldValueReader
{
public:
    // A field read as the getters read it: an unsigned, signed or double
    // buffer (booleans are unsigned), or a text. Gives its index.
    OXAUInt32 AddField(OXAString const& field_i, OXAUInt32 bufferType_i);
    OXAUInt32 GetFieldCount() const { return static_cast<OXAUInt32>(myAnswers.size()); }

    // Reads the current record of the database: 0, or the status of the
    // whole call ('MUnF' from a host without the service), after which no
    // answer is read.
    OXAAPI_Status Read(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i);

    // A field's value after a successful Read, as its getter gives it (0,
    // an empty text or a null number when the host refused the field).
    OXAUInt32 GetUnsigned(OXAUInt32 index_i) const;
    OXASInt32 GetSigned(OXAUInt32 index_i) const;
    OXANumber GetNumber(OXAUInt32 index_i) const;
    // The text ends at its first NUL, as the text getters end it.
    const char* GetText(OXAUInt32 index_i, OXAUInt32& length_o) const;

private:
    struct Answer
    {
        OXAUInt32 bufferType;
        OXAAPI_Status status;
        OXAUInt32 offset;
        OXAUInt32 size;
    };
    // The bytes of a numeric answer of that size, or null.
    const char* GetBytes(OXAUInt32 index_i, OXAUInt32 size_i) const;
    // One host call into the answers' buffer; size_o: the size written or
    // needed.
    OXAAPI_Status Call(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int id_i, OXAUInt32& size_o);

    std::vector<char> myRequest;
    std::vector<char> myBuffer;
    std::vector<Answer> myAnswers;
};

OXAAPI_Status OXAGlueDBSetBooleanFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, bool const& value_i);
OXAAPI_Status OXAGlueDBSetUIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                             OXAString const& field_i, unsigned int const& value_i);
// The integer setter sends a signed 32-bit value: an unsigned one with the
// same bits; a double or a number truncated toward zero, modulo 2^32 (a NaN
// or an infinity gives 0).
OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, int const& value_i);
OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, unsigned int const& value_i);
OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, double const& value_i);
OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, OXANumber const& value_i);
OXAAPI_Status OXAGlueDBSetFloatFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                          OXAString const& field_i, double const& value_i);
// Sent as the number's text.
OXAAPI_Status OXAGlueDBSetNumberFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                           OXAString const& field_i, OXANumber const& value_i);
OXAAPI_Status OXAGlueDBSetTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                         OXAString const& field_i, OXAString const& value_i);
OXAAPI_Status OXAGlueDBSetLongTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                             OXAString const& field_i, OXAString const& value_i);

// Transfer files. status: count_o is the number of records the host read or
// wrote, stored whatever the answer (0 after a refusal). The field list is
// the comma-separated field names to write.
OXAAPI_Status OXAGlueDBImport(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                              OXAString const& path_i, unsigned int& count_o);
OXAAPI_Status OXAGlueDBExport(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                              OXAString const& path_i, unsigned int& count_o, OXAString const& fieldList_i);

#endif
