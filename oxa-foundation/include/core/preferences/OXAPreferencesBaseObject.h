// The named node of the preference tree, and the text codec of the
// preferences file that every node's line goes through.
//
// A node's name keeps the letter case it was given (that is what the file
// shows) and is compared by its OXAStringID computed with kOXAIgnoreCase:
// lookups everywhere in the tree take identifiers made with kOXAIgnoreCase.
//
// File text codec: the file is line- and tag-based, so a name, value or
// attribute text holding LF, CR or "<" would read back as other items or
// containers. EncodeForFile turns such bytes (and a few others, see the .cpp)
// into "&#<decimal>;" and DecodeFromFile undoes it; every text without them,
// "&#" codes and the keep-alive switch text is written unchanged. An
// attribute text also gets a double quote or "=" coded where the tag would
// otherwise not end at its own ">" (a value opened after "=" that no later
// quote closes, a text ending in "="), so that it reads back as the same bytes.
//
// Change count: every change to any node of any tree (a value set, a node
// added, removed, renamed, emptied or deleted, a file read) raises one
// process-wide count, after the change. Whoever keeps answers worked out from
// the tree (the module host's tag lookups) reads the count before working one
// out and drops it once the count has moved. The module host raises it too
// for what its answers stand on besides the tree (registrations, a module's
// state, the start of the shutdown), so that the one count is all a page
// reads to know whether its kept lookups hold.
//
// Thread safety: a node is changed by one thread at a time (see
// OXAPreferencesContainer); the change count may be read from any thread.
#ifndef OXAPREFERENCESBASEOBJECT_H
#define OXAPREFERENCESBASEOBJECT_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"

#include <atomic>
#include <cstring>

class OXAPreferencesBaseObject : public OXAObject
{
public:
    // The parts of a file line a text can stand in.
    enum class FileField {
        kName,       // an item's key or a container's name
        kValue,      // an item's value
        kAttributes  // a container's normalised attribute text
    };

    explicit OXAPreferencesBaseObject(const OXAString& name_i);
    OXAPreferencesBaseObject(const OXAPreferencesBaseObject& other_i) = default;
    ~OXAPreferencesBaseObject() override;

    // Copies the name only.
    OXAPreferencesBaseObject& operator=(const OXAPreferencesBaseObject& other_i);

    bool IsNamed(const OXAStringID& name_i) const { return myName == name_i; }
    OXAString GetName() const { return myName.GetString(); }
    const OXAStringID& GetNameID() const { return myName; }

    // The node's text in the preferences file at nesting level level_i.
    virtual OXAString GetStringRepresentation(OXAUInt32 level_i) const = 0;

    // level_i TABs, at most 40.
    static OXAString GetLevelIndentionString(OXAUInt32 level_i);

    static OXAString EncodeForFile(const OXAString& text_i, FileField field_i);
    static OXAString DecodeFromFile(const OXAString& text_i);

    // An item's line: indentation, the encoded key, "=", the encoded value in
    // double quotes, LF. The keep-alive switch text PowerKey="yes" comes out
    // only for the root's own "PowerKey" item (level 1) holding exactly "yes".
    static OXAString GetItemLine(OXAUInt32 level_i, const OXAString& name_i, const OXAString& value_i);

    static constexpr OXAUInt32 kMaximumIndentionLevel = 40;

    // Read before working something out from the tree.
    static OXAUInt64 GetChangeCount() { return ourChangeCount.load(std::memory_order_acquire); }
    // Called after every change to a node.
    static void NoteChange() { ourChangeCount.fetch_add(1, std::memory_order_acq_rel); }

    // A look-up by name that a thread remembers while the tree is unchanged:
    // who asked, the name asked and the answer.
    template <class Owner, class Answer>
    struct RememberedLookup
    {
        const Owner* owner = nullptr;
        OXAUInt64 changeCount = 0;
        OXAString name;
        Answer* answer = nullptr;

        // The answer, when the same owner asked for the same name last with
        // the tree as it is now; null otherwise.
        Answer* Find(const Owner* owner_i, OXAUInt64 changeCount_i, const OXAString& name_i) const
        {
            const OXAUInt32 length = name_i.GetLength();
            if (owner != owner_i || changeCount != changeCount_i || name.GetLength() != length
                || std::memcmp(name.GetCStringAccess(), name_i.GetCStringAccess(), length) != 0)
                return nullptr;
            return answer;
        }
        Answer& Keep(const Owner* owner_i, OXAUInt64 changeCount_i, const OXAString& name_i, Answer* answer_i)
        {
            owner = owner_i;
            changeCount = changeCount_i;
            name = name_i;
            answer = answer_i;
            return *answer_i;
        }
    };

private:
    static inline std::atomic<OXAUInt64> ourChangeCount{0};

    OXAStringID myName;
};

#endif
