// The registration, preference, log and other calls of the module glue, and
// RealType.
#include "OXAModuleAPIGlue.h"

#include "OXAGlueCall.h"
#include "OXALogFile.h"

namespace {

// These sizes count the closing NUL, so 32 bytes leave room for a text of 31.
constexpr OXAUInt32 kNameSize = 32;
constexpr OXAUInt32 kPHPExampleSize = 128;
constexpr OXAUInt32 kPathSize = 256;
constexpr OXAUInt32 kLogPathSize = 512;

// Covers the calls that carry one text and nothing else. The null second text leaves that place
// unused; calls with a second text or a number go to SendTexts directly.
bool SendText(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i, const OXAString& text_i)
{
    return OXAGlueCall::SendTexts(info_i, selector_i, &text_i, nullptr);
}

// The host takes the text up to its first NUL: folded here, as the log
// folds it, the whole text reaches the line.
bool WriteToLog(_OXAAPI_ModuleProcessingInfo* info_i, const OXAString& text_i, OXAUInt32 level_i)
{
    // Held in a named local because SendTexts gets its address, which must stay valid until the
    // call returns. The level is a by-value parameter for the same use: its address is that of a
    // private copy.
    const OXAString folded = OXALogFile::Folded(text_i);
    return OXAGlueCall::SendTexts(info_i, kOXAServerWriteToLog, &folded, nullptr, &level_i);
}

} // namespace

// ---------------------------------------------------------------------------
// Field kinds

unsigned int RealType(unsigned int descriptor_i)
{
    // Keeps the kind byte, bits 16 to 23, and drops the rest. A descriptor 0x00030007 gives
    // 0x30000, which is below 0x410000 and is returned as it is.
    const unsigned int kind = descriptor_i & 0x00FF0000u;
    if (kind < 0x410000u)
        return kind;
    // Kind bytes 0x41..0x4C name the positive ODBC types, 0x81..0x8A the
    // negative ones.
    static constexpr unsigned int kPositiveTypes[] = {
        0x60000, 0x50000, 0x40000, 0x20000, 0x20000, 0x40000, // CHAR NUMERIC DECIMAL INTEGER SMALLINT FLOAT
        0x40000, 0x40000, 0x60000, 0x60000, 0x60000, 0x60000, // REAL DOUBLE date time timestamp VARCHAR
    };
    // Indexed by the kind byte less 0x81, in the order of the ODBC codes -1 to -10. Kind byte 0x85
    // is entry 4, BIGINT, and gives 0x50000. The order of both tables is therefore fixed by the
    // codes, and a new entry belongs at the end, with the range check widened to match.
    static constexpr unsigned int kNegativeTypes[] = {
        0x70000, 0x70000, 0x70000, 0x70000, 0x50000, // LONGVARCHAR BINARY VARBINARY LONGVARBINARY BIGINT
        0x20000, 0x10000, 0x70000, 0x70000, 0x70000, // TINYINT BIT WCHAR WVARCHAR WLONGVARCHAR
    };
    // The mask has cleared the top byte, so the shift leaves 0x41 to 0xFF here. For 0x00440000 it
    // gives 0x44, entry 3 of the positive table, INTEGER, and the result is 0x20000.
    const unsigned int kindByte = kind >> 16;
    if (kindByte >= 0x41 && kindByte <= 0x4C)
        return kPositiveTypes[kindByte - 0x41];
    // Both bounds are needed: the subtraction is unsigned, and a byte outside the range would
    // index past the table.
    if (kindByte >= 0x81 && kindByte <= 0x8A)
        return kNegativeTypes[kindByte - 0x81];
    // Kind bytes 0x4D to 0x80 and 0x8B to 0xFF have no table entry and come back as the bare kind:
    // 0x00500000 stays 0x500000.
    return kind;
}

// ---------------------------------------------------------------------------
// Registration

bool OXAGlueRegisterModuleName(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i)
{
    return SendText(info_i, kOXAServerRegisterModuleName, name_i);
}

// Uses the same selector as the overload above; the difference is the number sent along with the
// name.
bool OXAGlueRegisterModuleName(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                               OXAUInt32 capabilities_i)
{
    return OXAGlueCall::SendTexts(info_i, kOXAServerRegisterModuleName, &name_i, nullptr, &capabilities_i);
}

bool OXAGlueRegisterModuleVersion(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& version_i)
{
    return SendText(info_i, kOXAServerRegisterModuleVersion, version_i);
}

bool OXAGlueRegisterModuleAuthor(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& author_i)
{
    return SendText(info_i, kOXAServerRegisterModuleAuthor, author_i);
}

bool OXAGlueRegisterModuleDeveloperID(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& developerID_i)
{
    return SendText(info_i, kOXAServerRegisterModuleDeveloperID, developerID_i);
}

bool OXAGlueRegisterModuleVersionTrackerURL(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& url_i)
{
    return SendText(info_i, kOXAServerRegisterModuleVersionTrackerURL, url_i);
}

bool OXAGlueRegisterForTag(_OXAAPI_ModuleProcessingInfo* info_i, OXATag const& tag_i, unsigned int const& options_i)
{
    const OXAString name = tag_i.GetName();
    // A local copy, so that the pointer given to the call does not lead to the caller's own
    // variable.
    OXAUInt32 options = options_i;
    return OXAGlueCall::SendTexts(info_i, kOXAServerRegisterForTag, &name, nullptr, &options);
}

bool OXAGlueUnregisterForTag(_OXAAPI_ModuleProcessingInfo* info_i, OXATag const& tag_i)
{
    return SendText(info_i, kOXAServerUnregisterForTag, tag_i.GetName());
}

bool OXAGlueRegisterForAction(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                              OXAStringID& registeredName_o)
{
    // Room for a registered name of up to 31 bytes at once, also for an
    // empty name.
    OXAGlueCall call(info_i, kOXAServerRegisterForAction);
    // The same buffer carries the wanted name in and the registered name out.
    call.SetInOutBuffer(1, name_i, kNameSize);
    if (call.Run() != kOXAStatusSuccess)
        return false;
    // The identifier is made from the host's answer, not from name_i, so callers should go on with
    // registeredName_o. On failure it keeps its former value.
    registeredName_o = OXAStringID(call.GetText(1), kOXAIgnoreCase);
    return true;
}

bool OXAGlueUnregisterForAction(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i)
{
    return SendText(info_i, kOXAServerUnregisterForAction, name_i);
}

// ---------------------------------------------------------------------------
// Private preferences

bool OXAGlueGetPreference(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& key_i, OXAString& value_o,
                          OXAString const& default_i)
{
    if (OXAGlueCall::GetNamedAnswer(info_i, kOXAServerGetPreference, key_i, nullptr, kNameSize, value_o))
        return true;
    // The default is stored after the lookup has failed, so value_o is set on both paths and the
    // return value tells which one it was.
    value_o = default_i;
    return false;
}

bool OXAGlueSetPreference(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& key_i, OXAString const& value_i)
{
    return OXAGlueCall::SendTexts(info_i, kOXAServerSetPreference, &key_i, &value_i);
}

bool OXAGlueRemovePreference(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& key_i)
{
    return SendText(info_i, kOXAServerRemovePreference, key_i);
}

// ---------------------------------------------------------------------------
// Region and domain

OXAString OXAGlueGetAdminRegionPath(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // The caller gets the text alone, with no status to tell a failed call by.
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetAdminRegionPath, kNameSize);
}

OXAString OXAGlueGetAdminDomainName(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetAdminDomainName, kNameSize);
}

unsigned int OXAGlueGetDefaultLanguage(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetWord(info_i, kOXAServerGetDefaultLanguage);
}

// ---------------------------------------------------------------------------
// Server log

bool OXAGlueAddFailureToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i)
{
    return WriteToLog(info_i, text_i, kOXALogLevelFailure);
}

bool OXAGlueAddErrorToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i)
{
    return WriteToLog(info_i, text_i, kOXALogLevelError);
}

bool OXAGlueAddWarningToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i)
{
    return WriteToLog(info_i, text_i, kOXALogLevelWarning);
}

bool OXAGlueAddNoteToServerLog(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i)
{
    return WriteToLog(info_i, text_i, kOXALogLevelNote);
}

bool OXAGlueGetLogFilePath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_o, unsigned int* eventFlags_o,
                           OXAString const& default_i)
{
    OXAGlueCall call(info_i, kOXAServerGetLogFilePath);
    // The path is answered in the second data slot; the first is left unset.
    call.SetOutputBuffer(2, kLogPathSize);
    // The flags go straight through the caller's pointer. A failed call replaces the path by its
    // default, but gives the flags none.
    call.SetValuePointer(eventFlags_o);
    if (call.Run() != kOXAStatusSuccess) {
        path_o = default_i;
        return false;
    }
    path_o = call.GetText(2);
    return true;
}

// ---------------------------------------------------------------------------
// The module file

bool OXAGlueGetModulePath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_o)
{
    // Takes no default, unlike OXAGlueGetLogFilePath, so callers must look at the result before
    // using path_o.
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetModulePath, kPathSize, path_o);
}

bool OXAGlueGetModuleParentFolderPath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_o)
{
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetModuleParentFolderPath, kPathSize, path_o);
}

// ---------------------------------------------------------------------------
// Other services

OXAAPI_Status OXAGlueStartThread(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ThreadProc proc_i, void* data_i)
{
    // This record lives on the stack and ends with this function, so it is good only for the
    // length of the call. It holds data_i as a bare pointer: what that points to is not copied
    // here, and the caller has to keep it alive for as long as the thread uses it.
    _OXAAPI_ThreadStart start{proc_i, data_i};
    OXAGlueCall call(info_i, kOXAServerStartThread);
    call.SetInputBytes(1, &start, sizeof start);
    // The host's status is returned as it is, not reduced to a bool as in most calls here.
    return call.Run();
}

OXAAPI_Status OXAGlueIncThreadCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // The call needs no arguments, so a temporary is built, run and destroyed within the
    // statement.
    return OXAGlueCall(info_i, kOXAServerIncThreadCount).Run();
}

OXAAPI_Status OXAGlueDecThreadCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall(info_i, kOXAServerDecThreadCount).Run();
}

bool OXAGlueValidateServerLogin(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& user_i,
                                OXAString const& password_i)
{
    // The order matters: the user name is the first text, the password the second.
    return OXAGlueCall::SendTexts(info_i, kOXAServerValidateServerLogin, &user_i, &password_i);
}

bool OXAGlueValidateDomainLogin(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& user_i,
                                OXAString const& password_i)
{
    return OXAGlueCall::SendTexts(info_i, kOXAServerValidateDomainLogin, &user_i, &password_i);
}

bool OXAGlueNormalizeString(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& text_io)
{
    OXAGlueCall call(info_i, kOXAServerNormalizeString);
    // The text goes in and comes back through one buffer. text_io is overwritten after a success
    // only, so a failed call leaves the caller's text as it was.
    call.SetInOutBuffer(1, text_io);
    if (call.Run() != kOXAStatusSuccess)
        return false;
    text_io = call.GetText(1);
    return true;
}

bool OXAGlueGetPHPExample(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& text_o, OXAString const& default_i)
{
    OXAGlueCall call(info_i, kOXAServerGetPHPExample);
    // The first slot carries just a size word of 0 and no text; the answer arrives in the second.
    call.SetSizeWordOnly(1, 0);
    call.SetOutputBuffer(2, kPHPExampleSize);
    if (call.Run() != kOXAStatusSuccess) {
        text_o = default_i;
        return false;
    }
    text_o = call.GetText(2);
    return true;
}
