// The localized-string table of OXADatabaseManager: texts keyed by developer,
// language and string identifier, kept in one table beside the table list.
#include "OXADatabaseManager.h"

#include "OXADatabase.h"
#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseContext.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXAStringUtility.h"

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

constexpr OXAUInt32 kStatusNotConnected = OXA_FCC("MDNI");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");
// FindLocalizedStrings takes this as the regular end of its walk, not as a failure.
constexpr OXAUInt32 kStatusEndOfFile = OXA_FCC("MEOF");

// The search value of a number field: a column made for an unsigned field
// holds its value as a signed integer.
OXAString GetNumberText(OXADatabase& table_i, const char* field_i, OXAUInt32 value_i)
{
    // 4294967295 is searched as "-1" in a signed column and as "4294967295" in an unsigned one.
    if (Descriptor::GetKind(table_i.GetFieldInfo(field_i)) == Descriptor::kUIntegerKind)
        return OXAStringUtility::GetStringRepresentation(value_i);
    return OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(value_i));
}

// Has to write in the same form GetNumberText searches by, or a registered string would not be
// found again.
OXAUInt32 SetNumberValue(OXADatabase& table_i, const char* field_i, OXAUInt32 value_i)
{
    if (Descriptor::GetKind(table_i.GetFieldInfo(field_i)) == Descriptor::kUIntegerKind)
        return table_i.SetUIntegerFieldValue(field_i, value_i);
    return table_i.SetIntegerFieldValue(field_i, static_cast<int>(value_i));
}

} // namespace

const char* const OXADatabaseManager::kLocalizedStringStringsDB = "OXA Localized Strings";
const char* const OXADatabaseManager::kLocalizedStringDBField_DeveloperID = "DeveloperID";
const char* const OXADatabaseManager::kLocalizedStringDBField_Language = "Language";
const char* const OXADatabaseManager::kLocalizedStringDBField_StringID = "StringID";
const char* const OXADatabaseManager::kLocalizedStringDBField_String = "String";

// Opens the table on first use and keeps it in myLocalizedStringDatabase, outside the table list.
// If the table cannot be opened it is created, which gives it a key column alone; the four fields
// are then added. Later calls return at once.
OXAUInt32 OXADatabaseManager::OpenLocalizedStringDatabase()
{
    if (myLocalizedStringDatabase)
        return 0;
    OXAString folder;
    if (myContext) {
        try {
            folder = myContext->GetLocalizationFolder().GetOperatingSystemPathname();
        } catch (const OXAException&) {
            // The folder only names where the table belongs; the table is in
            // the data source all the same.
        }
    }
    auto table =
        std::make_unique<OXADatabase>(OXAStringID(OXAString(kLocalizedStringStringsDB), kOXAIgnoreCase), folder,
                                      myContext, myLogFile, mySupportFlags, myCursorFlags, myConnection, &myTypeMap);
    table->SetStatementObserver(myStatementObserver);

    OXAUInt32 status = 0;
    // CreateDatabase makes the table in the data source and also puts a table object of its own
    // into the list.
    if (table->OpenDatabase(2) != 0)
        status = CreateDatabase(kLocalizedStringStringsDB, folder);
    // This also completes a table that was made earlier but got no fields.
    if (status == 0 && table->GetFieldCount() == 0) {
        struct FieldDefinition {
            const char* name;
            OXAUInt32 flags;
        };
        const FieldDefinition kFields[] = {
            {kLocalizedStringDBField_DeveloperID,
             Descriptor::kIndexedFlag | Descriptor::MakeKindBits(Descriptor::kUIntegerKind)},
            {kLocalizedStringDBField_Language,
             Descriptor::kIndexedFlag | Descriptor::MakeKindBits(Descriptor::kUIntegerKind)},
            {kLocalizedStringDBField_StringID, Descriptor::kIndexedFlag | Descriptor::MakeKindBits(Descriptor::kTextKind) | 50},
            {kLocalizedStringDBField_String, Descriptor::MakeKindBits(Descriptor::kLongTextKind)}};
        // Fields are added with the table open in mode 3; it is then reopened in mode 2, the mode
        // used from then on.
        table->CloseDatabase();
        status = table->OpenDatabase(3);
        // After a failure the remaining fields are skipped and the first error is kept.
        for (const FieldDefinition& field : kFields)
            if (status == 0)
                status = table->AddField(field.name, field.flags);
        if (status == 0) {
            table->CloseDatabase();
            status = table->OpenDatabase(2);
        }
    }
    // A table object that could not be opened would answer every later
    // call from a closed table: it goes, and the next call tries again.
    if (status != 0)
        return status;
    myLocalizedStringDatabase = std::move(table);
    return 0;
}

// May create the table as a side effect. id_o is set only on success.
OXAUInt32 OXADatabaseManager::GetLocalizedStringDBID(OXAUInt32& id_o)
{
    if (!myConnected)
        return kStatusNotConnected;
    if (OXAUInt32 status = OpenLocalizedStringDatabase())
        return status;
    id_o = myLocalizedStringDatabase->GetID();
    return 0;
}

OXAUInt32 OXADatabaseManager::FindLocalizedStrings(OXAUInt32 developer_i, OXAUInt32 language_i,
                                                   const OXAString& stringID_i, std::vector<OXAUInt32>& ids_o,
                                                   OXAString* firstText_o)
{
    // Developer 7, language 1 and identifier "It's" give DeveloperID='7' AND Language='1' AND
    // StringID='It''s' ORDER BY OXAIDFIELD. The order makes firstText_o come from the first
    // matching record by ID. An empty ids_o with status 0 means that nothing matched; firstText_o
    // is then untouched.
    ids_o.clear();
    if (!myConnected)
        return kStatusNotConnected;
    if (OXAUInt32 status = OpenLocalizedStringDatabase())
        return status;
    OXADatabase& table = *myLocalizedStringDatabase;

    // The identifier is a quoted value of the search language; a "*" at its
    // ends would make it a pattern, so every match is compared once more.
    OXAString quoted(stringID_i);
    quoted.ReplaceAll('\'', OXAString("''"));
    OXAString search(kLocalizedStringDBField_DeveloperID);
    search += "='" + GetNumberText(table, kLocalizedStringDBField_DeveloperID, developer_i) + "' AND ";
    search += kLocalizedStringDBField_Language;
    search += "='" + GetNumberText(table, kLocalizedStringDBField_Language, language_i) + "' AND ";
    search += kLocalizedStringDBField_StringID;
    search += "='" + quoted + "' ORDER BY " + kOXADatabaseIDFieldName;

    // What an earlier search left must not mix with this one.
    table.ClearSearchResults();
    if (OXAUInt32 status = table.ExecuteSearch(search))
        return status;
    OXAUInt32 status = table.MoveFirstRecord();
    for (; status == 0; status = table.MoveNextRecord()) {
        // Letter case is ignored, so "Title" and "title" are one identifier.
        if (table.GetTextFieldValue(kLocalizedStringDBField_StringID).CompareTo(stringID_i, kOXAIgnoreCase) !=
            kOXAEqual)
            continue;
        if (ids_o.empty() && firstText_o)
            *firstText_o = table.GetLongTextFieldValue(kLocalizedStringDBField_String);
        ids_o.push_back(static_cast<OXAUInt32>(table.GetIntegerFieldValue(kOXADatabaseIDFieldName)));
    }
    // Cleared again at the end, so that no result is left in the table between calls.
    table.ClearSearchResults();
    return status == kStatusEndOfFile ? 0 : status;
}

OXAUInt32 OXADatabaseManager::GetLocalizedString(OXAUInt32 developer_i, OXAUInt32 language_i,
                                                 const OXAString& stringID_i, OXAString& text_o)
{
    // Reads into a local text first, so text_o keeps its value on any failure.
    std::vector<OXAUInt32> ids;
    OXAString text;
    if (OXAUInt32 status = FindLocalizedStrings(developer_i, language_i, stringID_i, ids, &text))
        return status;
    if (ids.empty())
        return kStatusNotFound;
    text_o = text;
    return 0;
}

OXAUInt32 OXADatabaseManager::RegisterLocalizedString(OXAUInt32 developer_i, OXAUInt32 language_i,
                                                      const OXAString& stringID_i, const OXAString& text_i)
{
    // An existing string is left as it is and counts as success; changing a text takes
    // UnregisterLocalizedString first.
    std::vector<OXAUInt32> ids;
    if (OXAUInt32 status = FindLocalizedStrings(developer_i, language_i, stringID_i, ids, nullptr))
        return status;
    if (!ids.empty())
        return 0;
    // FindLocalizedStrings has succeeded, so the table is open and the pointer is set.
    OXADatabase& table = *myLocalizedStringDatabase;
    // The record is filled in step by step and added by AddNewRecord at the end; a failed step
    // skips the rest, so no half-filled record is added.
    OXAUInt32 status = table.CreateBlankRecord();
    if (status == 0)
        status = SetNumberValue(table, kLocalizedStringDBField_DeveloperID, developer_i);
    if (status == 0)
        status = SetNumberValue(table, kLocalizedStringDBField_Language, language_i);
    if (status == 0)
        status = table.SetTextFieldValue(kLocalizedStringDBField_StringID, stringID_i);
    if (status == 0)
        status = table.SetLongTextFieldValue(kLocalizedStringDBField_String, text_i);
    if (status == 0)
        status = table.AddNewRecord();
    return status;
}

OXAUInt32 OXADatabaseManager::UnregisterLocalizedString(OXAUInt32 developer_i, OXAUInt32 language_i,
                                                        const OXAString& stringID_i)
{
    // The IDs are collected before the first delete, so deleting does not disturb the walk. If one
    // delete fails, the records before it are already gone and the rest stay.
    std::vector<OXAUInt32> ids;
    if (OXAUInt32 status = FindLocalizedStrings(developer_i, language_i, stringID_i, ids, nullptr))
        return status;
    if (ids.empty())
        return kStatusNotFound;
    // Records written twice by other means go together: the text is gone.
    for (OXAUInt32 id : ids)
        if (OXAUInt32 status = myLocalizedStringDatabase->DeleteRecordByID(&id, sizeof id, kOXABufferTypeUnsigned))
            return status;
    return 0;
}
