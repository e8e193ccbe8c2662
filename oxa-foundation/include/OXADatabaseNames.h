// OXADatabaseNames: the rules that turn a table or field name into the SQL
// identifier every statement uses. The database engine names its tables and
// columns through them, and a tag module that composes a name for the
// database services can find out what the engine will make of it.
//
// A name loses surrounding blanks (space, TAB, CR, LF) and backquotes, is cut
// to 25 bytes (tables) or 63 (fields), and every byte but ASCII letters,
// digits, '-', '_', '^' and '\' becomes '_' (bytes from 0x80 up too), so no
// byte can end an identifier or a quote of any SQL dialect. A name holding
// '-', beginning with a digit or '-', or equal to a reserved word (ignoring
// letter case) is then enclosed in backquotes. A field name that is a
// reserved word takes the word list's spelling ("order" gives "`Order`").
// A name already in SQL form comes back unchanged.
//
// Stateless; any thread.
#ifndef OXADATABASENAMES_H
#define OXADATABASENAMES_H

#include "OXAString.h"

class OXADatabaseNames
{
public:
    OXADatabaseNames() = delete;

    static OXAString NormalizeDatabaseName(const OXAString& name_i);
    static OXAString NormalizeFieldName(const OXAString& name_i);
    // Encloses the name in backquotes when the rules above ask for it; true
    // when it did. An empty name or one that begins with a backquote stays.
    static bool TickReservedName(OXAString& name_io);
    // Whether the byte may stand in an identifier as it is.
    static bool LegalIDChar(const char& character_i);
};

#endif
