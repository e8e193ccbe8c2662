// The credit bank behind <oxaCreditBank>: per-user credit accounts in
// groups, kept in the module table "__OXADB__Credit_Bank__" of the region's
// database (or of the ODBC data source the tag names).
//
// Each group has one group record ("Group Identifier" true, "Username" a
// creation stamp that keeps the unique column free for account names); an
// account record holds its group, its user name (unique over all groups)
// and its credits. Credits are whole numbers from 0 to 2147483647.
//
// Names are matched byte for byte: the engine's text equality ignores
// letter case and reads "*" at either end of a value as a wildcard, so every
// search here keeps only the records that hold exactly the name. Every
// read-test-write of credits, and every insertion that must first see what
// is there (a group's record, a taken user name), runs under the credit
// bank's lock (CreditBankLock), which holds across the server's processes;
// servers that share one data source hold no common lock, so credits are
// written only while the account still holds what was read, and read again
// otherwise.
//
// Everything here runs during one tag call on its thread; nothing is kept
// between calls.
#ifndef CREDITBANK_H
#define CREDITBANK_H

#include "OXAModuleDatabase.h"


extern const char kCreditBankDatabase_Name[];
extern const char kCreditBankDatabaseField_OXAID[];
extern const char kCreditBankDatabaseField_Group[];
extern const char kCreditBankDatabaseField_Username[];
extern const char kCreditBankDatabaseField_Credits[];
extern const char kCreditBankDatabaseField_GroupIdentifier[];

constexpr OXASInt64 kCreditBankMostCredits = 2147483647;

// The credit bank table of the tag's call, opened by the module table rule
// (built with its four fields on first use); closed, and the services ended,
// with the object.
class CreditBankTable : public OXAModuleOpenedTable
{
public:
    explicit CreditBankTable(OXAModuleInfo* info_i);
};

// The region's credit bank lock, "__OXADB__Credit_Bank__.lock" in its data
// folder "DB", held for the life of the object.
class CreditBankLock : public OXAModuleRegionLock
{
public:
    explicit CreditBankLock(OXAModuleInfo* info_i);

    // For a lock that is not held: the error page's texts, 'MGen'.
    static OXAAPI_Status ReportFailure(OXAModuleInfo* info_i);
};

// A number of credits typed or given: blanks at both ends ignored, then 1 to
// 10 decimal digits of a value up to kCreditBankMostCredits; false for
// anything else (a sign, a point, a letter, an empty text).
bool CreditBank_ReadCredits(const OXAString& text_i, OXASInt32& credits_o);

// The account record of the user name (never a group record), current when
// found. A failed search answers its status.
OXAAPI_Status CreditBank_FindAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i,
                                     bool& found_o);
// Whether any record (account or group record) holds the user name.
OXAAPI_Status CreditBank_IsUsernameTaken(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i,
                                         bool& taken_o);
// Adds the group's record unless it has one; its stamp is made distinct
// when another record holds it (two groups made in one second). The
// failing status, else 0.
OXAAPI_Status CreditBank_AddGroupRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i);
// Adds an account record; 'MUnq' when the user name is taken.
OXAAPI_Status CreditBank_AddAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i,
                                    const OXAString& username_i, OXASInt32 credits_i);

enum CreditBankChange { kCreditBankSet, kCreditBankRaise, kCreditBankLower };
enum CreditBankChangeResult {
    kCreditBankChanged,
    kCreditBankRefused,     // below 0 or past the most: nothing written
    kCreditBankWriteFailed, // the error page's texts are set
};
// Changes the credits of the current account record by the amount and
// writes the record back.
CreditBankChangeResult CreditBank_ChangeCredits(OXAModuleInfo* info_i, OXAUInt32 id_i, CreditBankChange change_i,
                                                OXASInt32 amount_i, OXAAPI_Status& status_o);

// Mode "admin": the administrator's gate, then the posted action and its
// page (CreditBankAdmin.cpp).
OXAAPI_Status CreditBank_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io);

#endif
