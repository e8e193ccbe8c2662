// OXATagParameterInfo: where one parameter of a tag stands in the tag's text.
//
// Four offsets and lengths into the one copy of the complete tag text that
// the tag's processing information holds: the parameter's name, and its
// value without the two delimiters (double quotes, or the 0x01 bytes that
// enclose an embedded tag's output). A value type; no ownership, no locking.
#ifndef OXATAGPARAMETERINFO_H
#define OXATAGPARAMETERINFO_H

#include "OXAObject.h"
#include "OXATypes.h"

class OXATagParameterInfo : public OXAObject
{
public:
    OXATagParameterInfo() = default;
    OXATagParameterInfo(OXAUInt32 nameOffset_i, OXAUInt32 nameLength_i, OXAUInt32 valueOffset_i,
                        OXAUInt32 valueLength_i)
        : myNameOffset(nameOffset_i), myNameLength(nameLength_i), myValueOffset(valueOffset_i),
          myValueLength(valueLength_i)
    {
    }
    OXATagParameterInfo(const OXATagParameterInfo& other_i) = default;
    OXATagParameterInfo& operator=(const OXATagParameterInfo& other_i) = default;
    ~OXATagParameterInfo() override = default;

    // All four back to 0.
    void Empty() { myNameOffset = myNameLength = myValueOffset = myValueLength = 0; }

    OXAUInt32 myNameOffset = 0;
    OXAUInt32 myNameLength = 0;
    OXAUInt32 myValueOffset = 0;
    OXAUInt32 myValueLength = 0;
};

#endif
