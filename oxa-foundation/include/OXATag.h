// OXATag: the name of a tag (or of anything looked up by a case-insensitive
// name), held as a case-insensitive OXAStringID.
//
// Tags written in any letter case compare equal and are registered and found
// by their identifier, while GetName gives the name as it was written. The
// default tag has the empty name (identifier 0xFFFFFFFF). A value type.
#ifndef OXATAG_H
#define OXATAG_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"

class OXATag : public OXAObject
{
public:
    OXATag() = default;
    explicit OXATag(const char* name_i);
    explicit OXATag(const OXAString& name_i);
    OXATag(const OXATag& other_i);
    OXATag& operator=(const OXATag& other_i);
    ~OXATag() override = default;

    OXAString GetName() const { return myName.GetString(); }
    operator OXAString() const { return GetName(); }
    OXAUInt32 GetID() const { return myName.GetID(); }

    bool operator==(const OXATag& other_i) const { return myName == other_i.myName; }
    bool operator!=(const OXATag& other_i) const { return myName != other_i.myName; }

private:
    OXAStringID myName;
};

#endif
