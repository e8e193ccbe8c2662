// A node of the preference tree that holds others: a name, an attribute list,
// ordered items and ordered child containers. The typed preference classes
// (global, module manager, domains, regions, modules) are containers with
// named accessors.
//
// Attribute list: the attribute text is split at TABs; empty pieces are
// dropped, a piece whose identifier (letter case ignored) repeats an earlier
// one is dropped, and the rest are joined in ascending identifier order, each
// behind one space: name="Default Domain" is held as ' name="Default Domain"'.
// Lists are compared as wholes, by the identifier of that text.
//
// Ownership: a container owns every item and child in its arrays; removing,
// emptying, assigning or deleting it deletes them (a child's whole subtree).
// Item and container pointers handed out stay valid until then.
//
// Lookups by name take identifiers made with kOXAIgnoreCase and find the first
// match in insertion order, among the container's own items or children only.
// Adding never checks for an existing node of that name. Failures: lookups
// give null or false and change nothing; an exhausted heap throws
// OXAObject::MemoryAllocationFailure, and nodes made before it stay.
//
// Thread safety: each array takes its own lock around single operations, but
// the tree takes none of its own and compound operations (GetItem: find, then
// add; a deep copy) are not atomic. Callers serialise changes: the
// administration pages under their process-wide critical section, reloads in
// the request's thread before it reads the tree, modules only on their private
// containers during a call from the core.
#ifndef OXAPREFERENCESCONTAINER_H
#define OXAPREFERENCESCONTAINER_H

#include "OXAPreferencesBaseObject.h"
#include "OXAPreferencesItem.h"
#include "TOXAProtectedArray.h"

class OXAPreferencesContainer : public OXAPreferencesBaseObject
{
public:
    // The separator of attributes in an attribute text: one TAB.
    static constexpr char kAttributesListDelimiter[] = "\t";

    OXAPreferencesContainer(const OXAString& name_i, const OXAString& attributes_i);
    OXAPreferencesContainer(const OXAPreferencesContainer&) = delete;
    ~OXAPreferencesContainer() override;

    // Deep copy: the target keeps its name, attribute list and memory-only
    // text, and gets copies of the source's items and children. The copied
    // children are plain containers, whatever the source's classes were.
    OXAPreferencesContainer& operator=(const OXAPreferencesContainer& other_i);

    // True when neither the container nor any container below it holds an
    // item: exactly the containers that the file writer leaves out, so that
    // a tree read back from its file writes the same bytes again.
    bool IsEmpty() const;
    // Deletes every item, then every child.
    void Empty();

    // Items.
    OXAPreferencesItem* AddItem(const OXAString& name_i, const OXAString& default_i);
    OXAPreferencesItem* AddItem(const OXAString& name_i, const char* default_i);
    OXAPreferencesItem* AddItem(const OXAString& name_i, bool default_i);
    OXAPreferencesItem* FindItem(const OXAStringID& name_i) const;
    // FindItem, else AddItem under the identifier's text; never null.
    OXAPreferencesItem* GetItem(const OXAStringID& name_i, const OXAString& default_i);
    OXAPreferencesItem* GetItem(const OXAStringID& name_i, const char* default_i);
    OXAPreferencesItem* GetItem(const OXAStringID& name_i, bool default_i);
    OXAPreferencesItem* GetItem(const OXAStringID& name_i, OXAUInt32 default_i);
    // Deletes the item when it is one of this container's own (same pointer)
    // and nulls item_io; otherwise false and item_io unchanged.
    bool RemoveItem(OXAPreferencesItem*& item_io);
    OXAUInt32 GetItemCount() const { return myItems.GetElementCount(); }
    // Null at or past the count.
    OXAPreferencesItem* GetItemAt(OXAUInt32 index_i) const;

    // Children. FindContainer normalises attributes_i and compares name and
    // whole attribute list.
    OXAPreferencesContainer* FindContainer(const OXAStringID& name_i, const OXAString& attributes_i) const;
    // The same with the attribute list normalised already (what
    // ProcessAttributesList gives), for lookups repeated per request.
    OXAPreferencesContainer* FindContainerWithAttributesList(const OXAStringID& name_i,
                                                             const OXAStringID& attributesList_i) const;
    // Appends a new plain container.
    OXAPreferencesContainer* AddContainer(const OXAString& name_i, const OXAString& attributes_i);
    // Adopts container_io and nulls it; false (pointer kept) for null, this
    // container itself, or one that is already a child.
    bool AddContainer(OXAPreferencesContainer*& container_io);
    // As RemoveItem; this container itself is refused.
    bool RemoveContainer(OXAPreferencesContainer*& container_io);
    OXAUInt32 GetContainerCount() const { return myContainers.GetElementCount(); }
    OXAPreferencesContainer* GetContainerAt(OXAUInt32 index_i) const;

    // Attributes. The value of an attribute must be wrapped in double quotes
    // with nothing around it; every quote at its two ends is removed. A
    // missing attribute or a malformed value gives false and leaves value_o.
    // index_i picks the (index_i + 1)-th attribute of that name.
    bool GetAttribute(const OXAString& name_i, OXAUInt32 index_i, OXAString& value_o) const;
    bool GetAttribute(const OXAString& name_i, OXAString& value_o) const { return GetAttribute(name_i, 0, value_o); }
    // By position among the TAB-separated pieces of the held list.
    bool GetAttribute(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt32 GetAttributeCount() const;
    // The normalised attribute text (leading space included) and its identifier.
    const OXAStringID& GetAttributesList() const { return myAttributesList; }
    static OXAStringID ProcessAttributesList(const OXAString& attributes_i);

    // A text held in memory only: never written, never copied by assignment.
    const OXAString& GetMemoryOnlyText() const { return myMemoryOnlyText; }
    void SetMemoryOnlyText(const OXAString& text_i) { myMemoryOnlyText = text_i; }

    // Called by the file reader after it has read this container's contents;
    // containers with lookup maps rebuild them here. Does nothing here.
    virtual void DoPostLoadProcessing();

    // The container's block of the preferences file at level_i, or an empty
    // text when IsEmpty.
    OXAString GetStringRepresentation(OXAUInt32 level_i) const override;

private:
    OXAStringID myAttributesList;
    TOXAProtectedArray<OXAPreferencesItem*> myItems;
    TOXAProtectedArray<OXAPreferencesContainer*> myContainers;
    OXAString myMemoryOnlyText;
};

#endif
