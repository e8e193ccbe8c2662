// OXADatabaseContext: what the database engine needs from the engine around
// it, which the layer above supplies (the core does). A manager without a
// context uses its own driver settings (SetODBCDriverSettings), finds the
// localized-string table without a folder and announces nothing.
//
// The folders are asked for only when a connection or the localized-string
// table needs them, and are made when missing; a folder that cannot be made
// throws (OXAException), which the engine catches.
//
// OXADatabaseRequestLabel names the request that runs an import in its
// progress lines; the module host sets one on the table for the import's
// length.
//
// The context is borrowed by the managers and tables it is given to and must
// outlive them. Thread safety: called by the request's thread only.
#ifndef OXADATABASECONTEXT_H
#define OXADATABASECONTEXT_H

#include "OXAFolderSpecification.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXADatabaseContext
{
public:
    // The configured ODBC driver string; empty for the SQLite driver in the
    // Modules folder.
    virtual OXAString GetODBCDriverString() const = 0;
    // The folder of the SQLite driver's link "libsqlite3odbc.dylib".
    virtual OXAFolderSpecification GetODBCDriverFolder() = 0;
    // The folder the localized-string table belongs to.
    virtual OXAFolderSpecification GetLocalizationFolder() = 0;
    // Shows one progress line of a long operation (an import).
    virtual void DisplayDatabaseProgress(const OXAString& message_i) const = 0;

protected:
    ~OXADatabaseContext() = default;
};

// The request an import runs for: its page number, the tag or action name,
// the host and the script name (page 0 and empty texts outside a request).
struct OXADatabaseRequestLabel
{
    OXAUInt32 pageID = 0;
    OXAString name;
    OXAString host;
    OXAString scriptName;
};

#endif
