/*
 * Keeps the editor's words, sentences and action names in one table and derives the rest from it.
 * EditDB_Initialize turns the name in each row into a numeric ID and stores it in that row's
 * variable; EditDB_RegisterLocalizedStrings files the texts under these IDs, and EditDB_GetText
 * fetches one in the default language. EditDB_Initialize has to run first: until then the
 * variables are all zero, and neither texts nor actions can be told apart. A new string needs a
 * variable and a row; the count follows by itself.
 */
#include "EditDB.h"

#include "DatabaseModule.h"
#include "OXALocalizationManager.h"
#include "OXAModuleAPIGlue.h"

// IDs of the texts shown on pages. They are assigned through the pointers in the table, so a
// search for the variable's name finds no direct assignment.
OXAUInt32 kEditDB_ID_Word_Databases;
OXAUInt32 kEditDB_ID_Word_No;
OXAUInt32 kEditDB_ID_Word_Yes;
OXAUInt32 kEditDB_ID_String_DatabaseAvailable;
OXAUInt32 kEditDB_ID_String_DatabasesAvailable;
OXAUInt32 kEditDB_ID_String_NoDatabasesFound;
OXAUInt32 kEditDB_ID_String_EnterNewDB;
OXAUInt32 kEditDB_ID_String_OrEnterNewDB;
OXAUInt32 kEditDB_ID_String_SelectDatabase;

// IDs of the actions. Each is computed from the name in its row, which may differ from the
// variable's: kEditDB_ID_Action_VerifyDeleteDatabase comes from "EditDB_Action_Remove". Look in
// the table to match an action's text to its variable.
OXAUInt32 kEditDB_ID_Action_ShowDatabaseList;
OXAUInt32 kEditDB_ID_Action_VerifyDeleteDatabase;
OXAUInt32 kEditDB_ID_Action_DeleteDatabase;
OXAUInt32 kEditDB_ID_Action_CheckODBC;
OXAUInt32 kEditDB_ID_Action_ManageFields;
OXAUInt32 kEditDB_ID_Action_AddField;
OXAUInt32 kEditDB_ID_Action_ModifyField;
// Its row says "Delete Field" and the next one "DeleteField"; the space is all that distinguishes
// the two names.
OXAUInt32 kEditDB_ID_Action_VerifyDeleteField;
OXAUInt32 kEditDB_ID_Action_DeleteField;
OXAUInt32 kEditDB_ID_Action_ManageRecords;
OXAUInt32 kEditDB_ID_Action_ShowRecordSearch;
OXAUInt32 kEditDB_ID_Action_SearchRecords;
OXAUInt32 kEditDB_ID_Action_AddRecord;
OXAUInt32 kEditDB_ID_Action_SubmitRecord;
OXAUInt32 kEditDB_ID_Action_ModifyRecord;
OXAUInt32 kEditDB_ID_Action_ModifyMoveNextRecord;
// Twin of the ID above: one name holds "Save &gt;&gt;" with HTML entities, the other "Save >>"
// with plain characters. The two spellings are different names with IDs of their own, so code that
// tests for one must test for both, as EditDB_RunRecordAction does.
OXAUInt32 kEditDB_ID_Action_ModifyMoveNextRecordAlt;
// "EditDB_Action_Delete" leads to the confirmation page, while "EditDB_Action_DeleteRecord", the
// name behind the next ID, leads to the deletion itself. "Delete All" and "DeleteAllRecords" are
// paired in the same way.
OXAUInt32 kEditDB_ID_Action_VerifyDeleteRecord;
OXAUInt32 kEditDB_ID_Action_DeleteRecord;
OXAUInt32 kEditDB_ID_Action_VerifyDeleteAllRecords;
OXAUInt32 kEditDB_ID_Action_DeleteAllRecords;
OXAUInt32 kEditDB_ID_Action_ViewRecord;
OXAUInt32 kEditDB_ID_Action_GetImportFilename;
OXAUInt32 kEditDB_ID_Action_ImportRecords;
OXAUInt32 kEditDB_ID_Action_GetExportFilename;
OXAUInt32 kEditDB_ID_Action_ExportRecords;
OXAUInt32 kEditDB_ID_Action_MoveFirstRecord;
OXAUInt32 kEditDB_ID_Action_MoveLastRecord;
OXAUInt32 kEditDB_ID_Action_MoveNextRecord;
// The arrows for next and previous also come in an entity spelling and a plain one, hence an Alt
// ID for each.
OXAUInt32 kEditDB_ID_Action_MoveNextRecordAlt;
OXAUInt32 kEditDB_ID_Action_MovePrevRecord;
OXAUInt32 kEditDB_ID_Action_MovePrevRecordAlt;
OXAUInt32 kEditDB_ID_Action_MoveNextPage;
OXAUInt32 kEditDB_ID_Action_MovePrevPage;
OXAUInt32 kEditDB_ID_Action_DuplicateRecord;

// Must stay an array: its length is taken with sizeof, which for a pointer would give the size of
// the pointer.
const char kEditDB_ActionPrefix[] = "EditDB_Action_";

namespace {

// Texts are ISO-8859-1 bytes, written as the pages show them. A null French
// or Spanish text is not registered (the English one shows instead).
struct EditDBString
{
    // Points to one of the globals above, which lets a loop over the constant table still write
    // the ID.
    OXAUInt32* variable;
    // The ID is calculated from this text. In an action row the part after the prefix is also the
    // label, so rewording a label changes the ID as well.
    const char* name;
    // Null marks an action row, whose name must then begin with the prefix; nothing checks this.
    const char* english;
    // Literals such as "donn\xE9" "es" must stay split. A hex escape takes in every hex digit that
    // follows, so in one piece the "e" would become part of the number. Before a space or another
    // escape no split is needed.
    const char* french;
    const char* spanish;
};

// In the order of registration: words and sentences, then the actions,
// whose text is their name without the prefix.
const EditDBString kEditDBStrings[] = {
    {&kEditDB_ID_Word_Databases, "EditDB_Word_Databases", "Databases", "Bases de donn\xE9" "es", "Bases de datos"},
    {&kEditDB_ID_Word_No, "EditDB_Word_No", "No", "Non", "No"},
    {&kEditDB_ID_Word_Yes, "EditDB_Word_Yes", "Yes", "Oui", "Si"},
    {&kEditDB_ID_String_DatabaseAvailable, "EditDB_String_DatabaseAvailable", "Database Available",
     "Base de donn\xE9" "es Disponible", "Base de datos Disponibles"},
    {&kEditDB_ID_String_DatabasesAvailable, "EditDB_String_DatabasesAvailable", "Databases Available",
     "Bases de donn\xE9" "es Disponibles", "Bases de datos Disponibles"},
    {&kEditDB_ID_String_NoDatabasesFound, "EditDB_String_NoDatabasesFound", "No databases were found.", nullptr,
     nullptr},
    {&kEditDB_ID_String_EnterNewDB, "EditDB_String_EnterNewDB",
     "<strong>Enter the name for a new database</strong> (if it does not exist, it will be created):",
     "<strong>Entrez au nom pour une nouvelle base de donn\xE9" "es</strong> (s'il n'existe pas, il sera cr\xE9\xE9):",
     "<strong>Entre en nombre para una base de datos nueva</strong> (si esto no existe, esto ser\xE1 creado):"},
    {&kEditDB_ID_String_OrEnterNewDB, "EditDB_String_OrEnterNewDB",
     "<strong>Or, enter the name for a new database</strong> (if it does not exist, it will be created):",
     "<strong>Ou, entrez au nom pour une nouvelle base de donn\xE9" "es</strong> (s'il n'existe pas, il sera "
     "cr\xE9\xE9):",
     "<strong>O, entre en nombre para una base de datos nueva</strong> (si esto no existe, esto ser\xE1 creado):"},
    {&kEditDB_ID_String_SelectDatabase, "EditDB_String_SelectDatabase", "Select a database:",
     "Choisissez une base de donn\xE9" "es:", "Seleccione una base de datos:"},

    {&kEditDB_ID_Action_ShowDatabaseList, "EditDB_Action_ShowDatabaseList", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_VerifyDeleteDatabase, "EditDB_Action_Remove", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_DeleteDatabase, "EditDB_Action_DeleteDatabase", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_CheckODBC, "EditDB_Action_ODBC", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ManageFields, "EditDB_Action_Fields", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_AddField, "EditDB_Action_Add Field", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ModifyField, "EditDB_Action_Modify Field", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_VerifyDeleteField, "EditDB_Action_Delete Field", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_DeleteField, "EditDB_Action_DeleteField", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ManageRecords, "EditDB_Action_Records", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ShowRecordSearch, "EditDB_Action_Search", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_SearchRecords, "EditDB_Action_Search Now", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_AddRecord, "EditDB_Action_New", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_SubmitRecord, "EditDB_Action_Submit Record", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ModifyRecord, "EditDB_Action_Save", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ModifyMoveNextRecord, "EditDB_Action_Save &gt;&gt;", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ModifyMoveNextRecordAlt, "EditDB_Action_Save >>", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_VerifyDeleteRecord, "EditDB_Action_Delete", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_DeleteRecord, "EditDB_Action_DeleteRecord", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_VerifyDeleteAllRecords, "EditDB_Action_Delete All", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_DeleteAllRecords, "EditDB_Action_DeleteAllRecords", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ViewRecord, "EditDB_Action_View", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_GetImportFilename, "EditDB_Action_Import", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ImportRecords, "EditDB_Action_Import Now", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_GetExportFilename, "EditDB_Action_Export", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_ExportRecords, "EditDB_Action_Export Now", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MoveFirstRecord, "EditDB_Action_First", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MoveLastRecord, "EditDB_Action_Last", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MoveNextRecord, "EditDB_Action_&gt;&gt;", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MoveNextRecordAlt, "EditDB_Action_>>", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MovePrevRecord, "EditDB_Action_&lt;&lt;", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MovePrevRecordAlt, "EditDB_Action_<<", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MoveNextPage, "EditDB_Action_Next", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_MovePrevPage, "EditDB_Action_Prev", nullptr, nullptr, nullptr},
    {&kEditDB_ID_Action_DuplicateRecord, "EditDB_Action_Duplicate", nullptr, nullptr, nullptr},
};

// Used for every row, so all IDs are calculated alike. Code that calculates an ID from one of
// these names should pass the same setting to get a matching value.
constexpr OXAUInt32 kCaseSignificant = 0;

} // namespace

// Fills in every ID variable named in the table. It needs no localization manager, so the action
// IDs can be compared even if no text is ever registered.
void EditDB_Initialize()
{
    for (const EditDBString& row : kEditDBStrings)
        *row.variable = OXAStringID::CalculateID(row.name, kCaseSignificant);
}

void EditDB_RegisterLocalizedStrings()
{
    // Without a localization manager nothing is registered and no error is raised; EditDB_GetText
    // makes the same test.
    if (!databaseLocalization)
        return;
    // sizeof counts the closing null character, so this is 15 - 1 = 14. "EditDB_Action_Save" from
    // position 14 on is "Save".
    const OXAUInt32 prefixLength = sizeof(kEditDB_ActionPrefix) - 1;
    for (const EditDBString& row : kEditDBStrings) {
        if (!row.english) {
            // An action: its label is its name without the prefix.
            databaseLocalization->RegisterString(*row.variable, kOXALanguageEnglish, row.name + prefixLength);
            // Actions get an English label only; the tests for French and Spanish are skipped.
            continue;
        }
        databaseLocalization->RegisterString(*row.variable, kOXALanguageEnglish, row.english);
        if (row.french)
            databaseLocalization->RegisterString(*row.variable, kOXALanguageFrench, row.french);
        if (row.spanish)
            databaseLocalization->RegisterString(*row.variable, kOXALanguageSpanish, row.spanish);
    }
}

// Worked out from the table at compile time, so added rows are counted without further change.
OXAUInt32 EditDB_GetIdentifierCount()
{
    return sizeof(kEditDBStrings) / sizeof(kEditDBStrings[0]);
}

// Indexes follow the order of the table, so a row inserted in the middle shifts those after it.
// With the present 44 rows, index 43 gives "EditDB_Action_Duplicate" and 44 gives an empty text.
// The answer is never null, and the pointer refers to a literal the caller must not free.
const char* EditDB_GetIdentifierName(OXAUInt32 index_i)
{
    return index_i < EditDB_GetIdentifierCount() ? kEditDBStrings[index_i].name : "";
}

// The language is asked for at each call, so the same ID can give a different text when the
// default language changes. Without a localization manager the answer is an empty string.
OXAString EditDB_GetText(OXAModuleInfo* info_i, OXAUInt32 stringID_i)
{
    if (!databaseLocalization)
        return OXAString();
    return databaseLocalization->GetString(stringID_i, OXAGlueGetDefaultLanguage(info_i), true);
}
