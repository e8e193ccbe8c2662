// What the listing tags of the essentials module share (oxaGet and the
// argument tags): the list modes, the delimiter and how an item joins a
// list.
//
// Modes, any letter case: "returnAllNames" lists names, "returnAllValues"
// values, "returnAll" "name: value" pairs; any other mode reads one item by
// name. The delimiter is the tag's `delimiter` parameter with its escapes
// resolved (backslash with \, n, r, t, v, or three decimal digits), by
// default CR LF in "returnAll" and "," otherwise. An item is preceded by the
// delimiter only when the list so far is not empty.
#ifndef ESSENTIALSLISTS_H
#define ESSENTIALSLISTS_H

#include "OXAModuleSkeleton.h"
#include "OXAString.h"
#include "OXAStringID.h"

enum EssentialsListKind : OXAUInt32 {
    kEssentialsListNone = 0,   // one item by name
    kEssentialsListNames = 1,
    kEssentialsListValues = 2,
    kEssentialsListPairs = 3,
};

// Parameter names the listing tags share (any letter case).
extern const OXAModuleParameterName kEssentialsNameParameter;         // name
extern const OXAModuleParameterName kEssentialsDefaultValueParameter; // defaultValue
extern const OXAModuleParameterName kEssentialsModeParameter;         // mode
extern const OXAModuleParameterName kEssentialsDelimiterParameter;    // delimiter

EssentialsListKind EssentialsGetListKind(const OXAStringID& mode_i);

// The tag's delimiter for that mode, escapes resolved.
OXAString EssentialsGetListDelimiter(OXAModuleInfo* info_i, const OXAStringID& mode_i);

// Appends the item of that kind (the name, the value, or "name: value"),
// after the delimiter when list_io is not empty.
void EssentialsAppendListItem(OXAString& list_io, const OXAString& delimiter_i, EssentialsListKind kind_i,
                              const OXAString& name_i, const OXAString& value_i);

#endif
