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

#include <utility>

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
    // No reference count is touched. The name and its identifier move
    // together: a moved-from identifier is the empty name (construction) or
    // this one's old value (assignment), never a name with another's number.
    OXAStringID(OXAStringID&& other_i) noexcept
        : OXAObject(other_i), myName(std::move(other_i.myName)), myID(other_i.myID)
    {
        other_i.myID = kEmptyID;
    }
    OXAStringID& operator=(OXAStringID&& other_i) noexcept
    {
        myName = std::move(other_i.myName); // swaps
        std::swap(myID, other_i.myID);
        return *this;
    }

    // A key with that identifier and no name, for finding an identifier
    // computed beforehand (CalculateID) where identifiers are compared.
    static OXAStringID ForID(OXAUInt32 id_i) { return OXAStringID(id_i); }

    static OXAUInt32 CalculateID(const OXAString& name_i, OXAUInt32 options_i);
    // The identifier of a name's bytes, without making a string of them.
    static OXAUInt32 CalculateID(const char* bytes_i, OXAUInt32 length_i, OXAUInt32 options_i);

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
    static constexpr OXAUInt32 kEmptyID = 0xFFFFFFFFu;

    explicit OXAStringID(OXAUInt32 id_i) : myID(id_i) {}

    OXAString myName;
    OXAUInt32 myID;
};

#endif
