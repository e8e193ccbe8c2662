#include "OXAModuleDatabase.h"

#include "OXAInterProcessLock.h"

namespace {

const char kWebmasterAdvice[] = "Please contact the webmaster to report this problem.";

OXAString GetParameter(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString());
    return value;
}

// The lock file of a table's build: a plain file name whatever the table's
// name holds.
OXAString BuildLockPath(OXAModuleInfo* info_i, const OXAString& name_i)
{
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, "DB");
    if (folder.IsEmpty())
        return folder;
    OXAString file;
    for (OXAUInt32 i = 0; i < name_i.GetLength() && i < 64; ++i) {
        const char c = name_i[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        file += plain ? c : '_';
    }
    return folder + (folder.EndsWith('/') ? "" : "/") + file + ".build.lock";
}

// Adds the layout's fields the table lacks; true when all are there. added_o
// tells whether one was added (the table then held no records). Another
// server on the same database may add the same field at the same moment: a
// refused field that the table, read again, holds counts as there.
bool AddFields(OXAModuleInfo* info_i, OpenedDatabase& database_io, const OXAString& name_i,
               const OXAModuleTableLayout& layout_i, bool& added_o)
{
    for (const OXAModuleField& field : layout_i.fields) {
        OXAUInt32 descriptor = 0;
        if (OXAGlueDBGetFieldInfo(info_i, database_io.ID(), OXAString(field.name), descriptor) == kOXAStatusSuccess)
            continue;
        if (OXAGlueDBAddField(info_i, database_io.ID(), field.name, field.descriptor) == kOXAStatusSuccess) {
            added_o = true;
            continue;
        }
        if (database_io.Open(name_i, kOXAModuleTableBuildMode) != kOXAStatusSuccess ||
            OXAGlueDBGetFieldInfo(info_i, database_io.ID(), OXAString(field.name), descriptor) != kOXAStatusSuccess)
            return false;
    }
    return true;
}

// With the table open in the build mode: fields and seed. A failed build
// that changed the table drops it. Only the build that finds the table
// empty seeds it (another server may have built and seeded it meanwhile).
bool Build(OXAModuleInfo* info_i, OpenedDatabase& database_io, const OXAString& name_i,
           const OXAModuleTableLayout& layout_i)
{
    bool added = false;
    bool built = AddFields(info_i, database_io, name_i, layout_i, added);
    if (built && added && layout_i.seed && OXAGlueDBGetRecordCount(info_i, database_io.ID()) == 0)
        built = layout_i.seed(info_i, database_io.ID()) == kOXAStatusSuccess;
    if (!built && added) {
        database_io.Close();
        OXAGlueDBDeleteDatabase(info_i, name_i);
    }
    return built;
}

// Whether the open table is to be built: short of one of the layout's
// fields and empty, as a table the open just made (the unique ID alone) or
// one another server on the database is building at this moment. A table
// that holds records is used as it is.
bool NeedsBuild(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAModuleTableLayout& layout_i)
{
    return OXAModuleTableLacksAField(info_i, id_i, layout_i.fields) && OXAGlueDBGetRecordCount(info_i, id_i) == 0;
}

} // namespace

DatabaseServices::DatabaseServices(OXAModuleInfo* info_i) : myInfo(info_i)
{
    myStatus = OXAGlueDBInitialize(info_i, GetParameter(info_i, "odbcDataSource"),
                                   GetParameter(info_i, "odbcUsername"), GetParameter(info_i, "odbcPassword"));
}

bool OXAModuleTableLacksAField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                               const OXAModuleTable<OXAModuleField>& fields_i)
{
    for (const OXAModuleField& field : fields_i) {
        OXAUInt32 descriptor = 0;
        if (OXAGlueDBGetFieldInfo(info_i, databaseID_i, OXAString(field.name), descriptor) != kOXAStatusSuccess)
            return true;
    }
    return false;
}

const char* OXAModuleDatabaseFailureText(OXAModuleDatabaseFailure failure_i)
{
    return failure_i == kOXAModuleDatabaseNotInitialized ? "The database system could not be initialized."
           : failure_i == kOXAModuleDatabaseNotOpened    ? "The database could not be opened."
                                                         : "The database could not be created.";
}

OXAAPI_Status OXAModuleReportDatabaseFailure(OXAModuleInfo* info_i, OXAModuleDatabaseFailure failure_i)
{
    OXAGlueSetErrorInformation(info_i, OXAModuleDatabaseFailureText(failure_i), kWebmasterAdvice);
    return kOXAStatusGeneralError;
}

OXAAPI_Status OXAModuleOpenTable(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                 OpenedDatabase& database_io, const OXAString& name_i,
                                 const OXAModuleTableLayout& layout_i, OXAUInt32 useMode_i,
                                 OXAModuleDatabaseFailure* failure_o)
{
    const auto fail = [&](OXAModuleDatabaseFailure failure_i) {
        database_io.Close();
        if (!failure_o)
            return OXAModuleReportDatabaseFailure(info_i, failure_i);
        *failure_o = failure_i;
        return kOXAStatusGeneralError;
    };
    if (services_i.Status() != kOXAStatusSuccess)
        return fail(kOXAModuleDatabaseNotInitialized);
    if (database_io.Open(name_i, useMode_i) != kOXAStatusSuccess)
        return fail(kOXAModuleDatabaseNotOpened);
    if (!NeedsBuild(info_i, database_io.ID(), layout_i)) {
        // Short of a field yet holding records: perhaps its fields were read
        // while another server was still adding them, and counted after its
        // first record. Read again.
        if (OXAModuleTableLacksAField(info_i, database_io.ID(), layout_i.fields) &&
            database_io.Open(name_i, useMode_i) != kOXAStatusSuccess)
            return fail(kOXAModuleDatabaseNotOpened);
        return kOXAStatusSuccess;
    }

    database_io.Close();
    const OXAString lockPath = BuildLockPath(info_i, name_i);
    if (lockPath.IsEmpty())
        return fail(kOXAModuleDatabaseNotCreated);
    OXAInterProcessLock lock(lockPath);
    if (!lock.IsHeld())
        return fail(kOXAModuleDatabaseNotCreated);
    if (database_io.Open(name_i, kOXAModuleTableBuildMode) != kOXAStatusSuccess)
        return fail(kOXAModuleDatabaseNotOpened);
    // Another process may have built it while this one waited for the lock.
    if (NeedsBuild(info_i, database_io.ID(), layout_i) && !Build(info_i, database_io, name_i, layout_i))
        return fail(kOXAModuleDatabaseNotCreated);
    if (layout_i.reopenAfterBuild && database_io.Open(name_i, useMode_i) != kOXAStatusSuccess)
        return fail(kOXAModuleDatabaseNotOpened);
    return kOXAStatusSuccess;
}

OXAModuleRegionLock::OXAModuleRegionLock(OXAModuleInfo* info_i, const char* folderName_i, const OXAString& fileName_i)
{
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, folderName_i);
    if (folder.IsNotEmpty())
        myLock = std::make_unique<OXAInterProcessLock>(folder + (folder.EndsWith('/') ? "" : "/") + fileName_i);
}

OXAModuleRegionLock::~OXAModuleRegionLock() = default;

bool OXAModuleRegionLock::IsHeld() const
{
    return myLock && myLock->IsHeld();
}
