// A test-only tag module that runs one personality, signature or skin
// function of the web mail client on an account's record, as the client
// does once the user is signed in:
//
//   <oxaTestWebMailLists call="ListPersonalities" username="ada"
//                        [text="..." page="..."]>
//
// It opens the region's accounts database (building it when new), makes
// the account (password "pw") when it does not exist, makes its record the
// current one and writes, inside oxaDoNotProcess and after a "|", the page a page builder
// gives, "status=" and the status a step gives, the skin the record
// selects ("Skin"), or the text parameter with its placeholders replaced,
// the page parameter standing for "Main" ("Replace").
#include "EmailClientAccounts.h"
#include "EmailClientPersonalities.h"
#include "OXAModuleAPIGlue.h"

namespace {

typedef OXAString (*PageBuilder)(OXAModuleInfo*, OXAUInt32);
typedef OXAAPI_Status (*Step)(OXAModuleInfo*, OXAUInt32);

const struct
{
    const char* name;
    PageBuilder page;
    Step step;
} kCalls[] = {
    {"ListPersonalities", EmailClient_RunClient_ListPersonalities, nullptr},
    {"AddPersonality", nullptr, EmailClient_RunClient_AddPersonality},
    {"SwitchPersonality", nullptr, EmailClient_RunClient_SwitchPersonality},
    {"ConfirmPersonalityDeletion", EmailClient_RunClient_ConfirmPersonalityDeletion, nullptr},
    {"DeletePersonality", nullptr, EmailClient_RunClient_DeletePersonality},
    {"ListSignatures", EmailClient_RunClient_ListSignatures, nullptr},
    {"AddSignature", nullptr, EmailClient_RunClient_AddSignature},
    {"EditSignature", EmailClient_RunClient_EditSignature, nullptr},
    {"SaveSignature", nullptr, EmailClient_RunClient_SaveSignature},
    {"ConfirmSignatureDeletion", EmailClient_RunClient_ConfirmSignatureDeletion, nullptr},
    {"DeleteSignature", nullptr, EmailClient_RunClient_DeleteSignature},
    {"DisplaySkinOptions", EmailClient_RunClient_DisplaySkinOptions, nullptr},
    {"SaveSkinOptions", nullptr, EmailClient_RunClient_SaveSkinOptions},
    {"EditCustomSkin", EmailClient_RunClient_EditCustomSkin, nullptr},
    {"SaveCustomSkin", nullptr, EmailClient_RunClient_SaveCustomSkin},
    {"Skin", EmailClient_RunClient_GetSkin, nullptr},
};

OXAString Parameter(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString());
    return value;
}

OXAString StatusText(OXAAPI_Status status_i)
{
    if (status_i == kOXAStatusSuccess)
        return "0";
    const char code[5] = {static_cast<char>(status_i >> 24), static_cast<char>(status_i >> 16),
                          static_cast<char>(status_i >> 8), static_cast<char>(status_i), 0};
    return code;
}

OXAString Run(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString call = Parameter(info_i, "call");
    if (call == "Replace") {
        OXAString text = Parameter(info_i, "text");
        const OXAAPI_Status status =
            EmailClient_RunClient_ReplaceSkinPlaceholders(info_i, id_i, Parameter(info_i, "page"), text);
        return status ? OXAString("status=") + StatusText(status) : text;
    }
    for (const auto& row : kCalls) {
        if (call != row.name)
            continue;
        if (row.page)
            return row.page(info_i, id_i);
        return OXAString("status=") + StatusText(row.step(info_i, id_i));
    }
    return OXAString("unknown call ") + call;
}

OXAAPI_Status ProcessTestTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io = "<oxaDoNotProcess>";
    DatabaseServices services(info_i);
    OpenedDatabase accounts(info_i);
    if (OXAModuleOpenTable(info_i, services, accounts, kEmailClientDatabaseName, kEmailClientAccountsLayout) ==
        kOXAStatusSuccess) {
        const OXAUInt32 id = accounts.ID();
        const OXAString name = Parameter(info_i, "username");
        bool found = false;
        EmailClient_FindAccount(info_i, id, name, found);
        if (!found) {
            EmailClient_AddAccount(info_i, id, name, "pw");
            EmailClient_FindAccount(info_i, id, name, found);
        }
        // A mark first: the engine drops a line break right after the
        // opening wrapper, and the skins begin with one.
        output_io << "|" << (found ? Run(info_i, id) : OXAString("no account"));
    } else {
        output_io << "no database";
    }
    output_io << "</oxaDoNotProcess>";
    return kOXAStatusSuccess;
}

const OXAModuleTag kTags[] = {
    {"oxaTestWebMailLists", kOXATagOptionProhibitClosingTag, ProcessTestTag},
};

const OXAModuleDescription kTestModule = {
    "Web Mail Lists Test Module",
    "1.0",
    "The OXA Developers",
    "http://versiontracker.oxa.example/",
    "network/tests/EmailClientListsTestModule",
    kOXAModuleUsesDatabase,
    kTags,
    {},
    kOXAModuleUnmatchedActionSucceeds,
    kOXAModuleRegionSwitch,
    {kOXAModuleCheckboxPage},
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kTestModule, info_i);
}
