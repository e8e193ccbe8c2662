// A name paired with its 32-bit identifier.
//
// The identifier is the OXACRC32 value of the name's bytes; with option bit 0
// (kOXAIgnoreCase) it is computed on the name lower-cased through the
// Mac OS Roman table, while the name keeps the letter case it was given.
// Equality and order compare the identifier only, so two names with one
// identifier count as the same name. The empty name's identifier is 0xFFFFFFFF.
//
// Thread safety: a value type; see OXAString for sharing a value between
// threads.
#ifndef OXASTRINGID_H
#define OXASTRINGID_H

#include "OXAString.h"

class OXAStringID : public OXAObject
{
public:
    // Empty name, identifier 0xFFFFFFFF.
    OXAStringID();
    OXAStringID(const char* name_i, OXAUInt32 options_i);
    OXAStringID(char name_i, OXAUInt32 options_i);
    OXAStringID(const OXAString& name_i, OXAUInt32 options_i);
    // The other's name, identifier recomputed with these options.
    OXAStringID(const OXAStringID& other_i, OXAUInt32 options_i);
    OXAStringID(const OXAStringID& other_i) = default;
    OXAStringID& operator=(const OXAStringID& other_i) = default;

    static OXAUInt32 CalculateID(const OXAString& name_i, OXAUInt32 options_i);

    OXAString GetString() const { return myName; }
    OXAUInt32 GetID() const { return myID; }
    // The name's bytes without copying it: what the module glue hands the host.
    OXAUInt32 GetStringLength() const { return myName.GetLength(); }
    // NUL-terminated; valid while this identifier lives unchanged.
    const char* GetCStringAccess() const { return myName.GetCStringAccess(); }

    bool operator==(const OXAStringID& other_i) const { return myID == other_i.myID; }
    bool operator!=(const OXAStringID& other_i) const { return myID != other_i.myID; }
    bool operator<(const OXAStringID& other_i) const { return myID < other_i.myID; }
    bool operator>(const OXAStringID& other_i) const { return myID > other_i.myID; }

private:
    OXAString myName;
    OXAUInt32 myID;
};

#endif
