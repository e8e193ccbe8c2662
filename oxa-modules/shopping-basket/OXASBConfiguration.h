// OXASBConfiguration: one basket's configuration, 74 text options with the
// IDs 7000 to 7073 (7000 is the handle). An option without a stored row is
// empty, and each reader gives the empty text its default meaning.
//
// The options live as rows ("SB Handle", "Name" = the ID, "Value") of the
// configuration table. The loaders below read them in this server; the
// action "ShoppingBasketConfigs" exports one basket's options as text (each
// value followed by a TAB) for checkout pages elsewhere, which read it back
// with LoadConfigs. Option 7070, the order passphrase, is stored and
// exported enciphered under the module key and deciphered only by
// LoadConfigs.
//
// Each user builds one on its stack for one request; nothing is cached, so
// an edit made anywhere is seen by the next request.
#ifndef OXASBCONFIGURATION_H
#define OXASBCONFIGURATION_H

#include "OXAModuleDatabase.h"
#include "OXAObject.h"
#include "OXAString.h"

#include <map>
#include <string>

constexpr OXAUInt32 kSBConfigFirstID = 7000;
constexpr OXAUInt32 kSBConfigLastID = 7073;
constexpr OXAUInt32 kSBConfigCount = kSBConfigLastID - kSBConfigFirstID + 1;

// The options their readers name.
constexpr OXAUInt32 kSBConfig_Handle = 7000;
constexpr OXAUInt32 kSBConfig_TokenStorageMethod = 7001; // "Token", "Cookie", "Both"
constexpr OXAUInt32 kSBConfig_Description = 7002;
constexpr OXAUInt32 kSBConfig_PostArgumentSet = 7003;
constexpr OXAUInt32 kSBConfig_CustomerInfoMethod = 7012;
constexpr OXAUInt32 kSBConfig_Inventory = 7067;
constexpr OXAUInt32 kSBConfig_InventoryRedirectURL = 7068;
constexpr OXAUInt32 kSBConfig_EncryptOrder = 7069;
constexpr OXAUInt32 kSBConfig_PGPPassphrase = 7070;
constexpr OXAUInt32 kSBConfig_WriteOrderFile = 7071;
constexpr OXAUInt32 kSBConfig_OrderFileNaming = 7072;
constexpr OXAUInt32 kSBConfig_OrderFileFolder = 7073;

class OXASBConfiguration : public OXAObject
{
public:
    OXASBConfiguration() = default;
    ~OXASBConfiguration() override = default;

    // Sets the option when 7000 <= id_i <= 7073; any other ID is ignored.
    void LoadSingleConfig(OXAUInt32 id_i, const OXAString& value_i);
    // Fills every option from an export: token i of the text split at each
    // TAB is option 7000+i (missing tokens empty, tokens past 74 ignored); an
    // empty 7001 becomes "Both"; 7070 is deciphered under the module key
    // (stored text: an older installation's published value is tried too),
    // empty when it does not open. Never fails.
    void LoadConfigs(OXAModuleInfo* info_i, const OXAString& export_i);

    // The option's text; empty for an ID outside 7000-7073.
    const OXAString& Get(OXAUInt32 id_i) const;
    // After LoadConfigs: 7070 held a text that did not decipher (another
    // key, or the key is unusable). An order must then not be sent
    // unenciphered.
    bool IsPassphraseUnreadable() const { return myPassphraseUnreadable; }

private:
    OXAString myOptions[kSBConfigCount];
    bool myPassphraseUnreadable = false;
};

// The basket tag's loader: opens the configuration table by the module's
// rule (built on its first use), loads the rows of the handle and closes it.
// 'MGen' with the error texts when the table cannot be opened or built;
// otherwise the search's status. An unknown handle loads nothing and
// answers 0.
OXAAPI_Status SB_LoadConfigs_ProcessMode(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                         const OXAString& handle_i, OXASBConfiguration& configuration_o);
// The administration's loader, on the table the caller opened (it stays
// open): 'MNtF' with the error texts for an empty handle, else the search's
// status.
OXAAPI_Status SB_LoadConfigs_AdminMode(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i,
                                       OXASBConfiguration& configuration_o);
// Every basket of the open table: the lower-cased handle to the handle as
// first stored (handles differing only in letter case are one basket).
OXAAPI_Status SB_LoadConfigs_HandlesOnly(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                         std::map<std::string, OXAString>& handles_o);

#endif
