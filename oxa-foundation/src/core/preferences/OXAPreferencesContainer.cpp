/*
 * Holds one node of the preferences tree: a name, a normalised attribute list, and the items and
 * child containers it owns. Raw attribute text passes through ProcessAttributesList on
 * construction and before a search, so that lists can be compared as identifiers. Lookups give the
 * first match, whereas adding by name appends without looking for an equal one. Changes to the two
 * arrays are reported through NoteChange, and a pointer handed out is good only until its element
 * is removed or the container is emptied or destroyed. GetStringRepresentation turns the tree back
 * into file text.
 */
#include "OXAPreferencesContainer.h"

#include "OXATokenizedString.h"
#include "TOXADictionary.h"

namespace {

const char kBlanks[] = " \t\r\n";

void MyOXAPreferencesItemElementDisposalProc(OXAPreferencesItem*& item_io)
{
    delete item_io;
    item_io = nullptr;
}

void MyOXAPreferencesContainerElementDisposalProc(OXAPreferencesContainer*& container_io)
{
    delete container_io;
    container_io = nullptr;
}

// An attribute's value as the list holds it: wrapped in double quotes, with
// nothing around them; gives it without its quotes.
bool TakeQuotedValue(const OXAString& text_i, OXAString& value_o)
{
    if (text_i.IsEmpty())
        return false;
    const char first = text_i[0];
    const char last = text_i[text_i.GetLength() - 1];
    for (const char* blank = kBlanks; *blank; ++blank)
        if (first == *blank || last == *blank)
            return false;
    if (first != '"' || last != '"')
        return false;
    OXAString value(text_i);
    // Takes off every quote at the ends, not just one pair; a text that is a single quote
    // character passes the test above and gives an empty value.
    value.Trim('"', kOXAToEnd);
    value_o = value;
    return true;
}

// The position of that very pointer in the array.
template <class T>
bool FindPointer(const TOXAProtectedArray<T*>& array_i, const T* element_i, OXAUInt32& position_o)
{
    T* element = nullptr;
    for (OXAUInt32 i = 0; array_i.GetElement(i, element); ++i) {
        if (element == element_i) {
            position_o = i;
            return true;
        }
    }
    return false;
}

// Deletes the element (through the array's disposal) when the array holds
// that very pointer, and nulls the caller's pointer.
template <class T>
bool RemovePointer(TOXAProtectedArray<T*>& array_io, T*& element_io)
{
    OXAUInt32 position = 0;
    if (!element_io || !FindPointer(array_io, element_io, position))
        return false;
    element_io = nullptr;
    const bool removed = array_io.Remove(position);
    OXAPreferencesBaseObject::NoteChange();
    return removed;
}

template <class T>
T* GetPointerAt(const TOXAProtectedArray<T*>& array_i, OXAUInt32 index_i)
{
    // Relies on a failing GetElement leaving its output alone, so that an index past the end gives
    // null.
    T* element = nullptr;
    array_i.GetElement(index_i, element);
    return element;
}

} // namespace

// The disposal procedures handed to the arrays make this container the owner: removing an element
// or emptying an array deletes the objects.
OXAPreferencesContainer::OXAPreferencesContainer(const OXAString& name_i, const OXAString& attributes_i)
    : OXAPreferencesBaseObject(name_i),
      myAttributesList(ProcessAttributesList(attributes_i)),
      myItems(MyOXAPreferencesItemElementDisposalProc),
      myContainers(MyOXAPreferencesContainerElementDisposalProc)
{
}

OXAPreferencesContainer::~OXAPreferencesContainer()
{
    Empty();
}

// Attributes do not count as content, and neither do children that are themselves empty at every
// depth. GetStringRepresentation applies the same rule when it leaves a container out.
bool OXAPreferencesContainer::IsEmpty() const
{
    if (!myItems.IsEmpty())
        return false;
    for (OXAUInt32 i = 0; i < GetContainerCount(); ++i) {
        const OXAPreferencesContainer* child = GetContainerAt(i);
        if (child && !child->IsEmpty())
            return false;
    }
    return true;
}

// Deletes the items and the whole subtree, but keeps the name and attribute list, so the container
// can be filled again in place.
void OXAPreferencesContainer::Empty()
{
    myItems.Empty();
    myContainers.Empty();
    NoteChange();
}

OXAPreferencesItem* OXAPreferencesContainer::AddItem(const OXAString& name_i, const OXAString& default_i)
{
    OXAPreferencesItem* item = new OXAPreferencesItem(name_i, default_i);
    myItems.Append(item);
    NoteChange();
    return item;
}

// Needed because a string literal would otherwise pick the bool overload: the language prefers the
// built-in pointer-to-bool conversion over one that constructs an OXAString.
OXAPreferencesItem* OXAPreferencesContainer::AddItem(const OXAString& name_i, const char* default_i)
{
    return AddItem(name_i, OXAString(default_i));
}

OXAPreferencesItem* OXAPreferencesContainer::AddItem(const OXAString& name_i, bool default_i)
{
    return AddItem(name_i, OXAPreferencesItem::GetText(default_i));
}

OXAPreferencesItem* OXAPreferencesContainer::FindItem(const OXAStringID& name_i) const
{
    OXAPreferencesItem* item = nullptr;
    for (OXAUInt32 i = 0; myItems.GetElement(i, item); ++i)
        if (item && item->IsNamed(name_i))
            return item;
    return nullptr;
}

// The default matters only when the item is missing and gets added; an existing item keeps both
// its value and its own default. Use FindItem where a lookup must not change the tree.
OXAPreferencesItem* OXAPreferencesContainer::GetItem(const OXAStringID& name_i, const OXAString& default_i)
{
    OXAPreferencesItem* item = FindItem(name_i);
    return item ? item : AddItem(name_i.GetString(), default_i);
}

OXAPreferencesItem* OXAPreferencesContainer::GetItem(const OXAStringID& name_i, const char* default_i)
{
    return GetItem(name_i, OXAString(default_i));
}

OXAPreferencesItem* OXAPreferencesContainer::GetItem(const OXAStringID& name_i, bool default_i)
{
    return GetItem(name_i, OXAPreferencesItem::GetText(default_i));
}

OXAPreferencesItem* OXAPreferencesContainer::GetItem(const OXAStringID& name_i, OXAUInt32 default_i)
{
    return GetItem(name_i, OXAPreferencesItem::GetText(default_i));
}

bool OXAPreferencesContainer::RemoveItem(OXAPreferencesItem*& item_io)
{
    return RemovePointer(myItems, item_io);
}

OXAPreferencesItem* OXAPreferencesContainer::GetItemAt(OXAUInt32 index_i) const
{
    return GetPointerAt(myItems, index_i);
}

OXAPreferencesContainer* OXAPreferencesContainer::FindContainer(const OXAStringID& name_i,
                                                                const OXAString& attributes_i) const
{
    return FindContainerWithAttributesList(name_i, ProcessAttributesList(attributes_i));
}

// Expects a list that ProcessAttributesList has already normalised; raw text belongs in
// FindContainer, which normalises it first.
OXAPreferencesContainer* OXAPreferencesContainer::FindContainerWithAttributesList(
    const OXAStringID& name_i, const OXAStringID& attributesList_i) const
{
    OXAPreferencesContainer* container = nullptr;
    for (OXAUInt32 i = 0; myContainers.GetElement(i, container); ++i)
        if (container && container->IsNamed(name_i) && container->myAttributesList == attributesList_i)
            return container;
    return nullptr;
}

OXAPreferencesContainer* OXAPreferencesContainer::AddContainer(const OXAString& name_i, const OXAString& attributes_i)
{
    OXAPreferencesContainer* container = new OXAPreferencesContainer(name_i, attributes_i);
    myContainers.Append(container);
    NoteChange();
    return container;
}

// On success the container is owned here and the caller's pointer is null; on refusal the caller
// still owns it. A pointer already held is refused because two entries for one object would delete
// it twice.
bool OXAPreferencesContainer::AddContainer(OXAPreferencesContainer*& container_io)
{
    OXAUInt32 position = 0;
    if (!container_io || container_io == this || FindPointer(myContainers, container_io, position))
        return false;
    myContainers.Append(container_io);
    NoteChange();
    container_io = nullptr;
    return true;
}

bool OXAPreferencesContainer::RemoveContainer(OXAPreferencesContainer*& container_io)
{
    return container_io != this && RemovePointer(myContainers, container_io);
}

OXAPreferencesContainer* OXAPreferencesContainer::GetContainerAt(OXAUInt32 index_i) const
{
    return GetPointerAt(myContainers, index_i);
}

// Names match regardless of case. A name can occur more than once, because normalising drops a
// piece only when its whole text repeats, so a="1" and a="2" both stay. value_o is written only on
// success.
bool OXAPreferencesContainer::GetAttribute(const OXAString& name_i, OXAUInt32 index_i, OXAString& value_o) const
{
    const OXAStringID wanted(name_i, kOXAIgnoreCase);
    const OXATokenizedString pieces(myAttributesList.GetString(), kAttributesListDelimiter);
    for (OXAUInt32 i = 0; i < pieces.GetTokenCount(); ++i) {
        OXAString piece = pieces[i];
        piece.Trim(kBlanks, kOXAToEnd);
        OXAUInt32 equals = 0;
        if (!piece.Find('=', 0, kOXAToEnd, 0, equals))
            continue;
        if (OXAStringID(piece.GetSubstring(0, equals), kOXAIgnoreCase) != wanted)
            continue;
        // Counts down over the matches: with index_i at 1, the first match lowers it to 0 and the
        // second one is read.
        if (index_i > 0) {
            --index_i;
            continue;
        }
        // In name="x" the equals sign is at 4, so the text from 5 on is the quoted value; a blank
        // after the equals sign makes the read fail.
        return TakeQuotedValue(piece.GetSubstring(equals + 1, kOXAToEnd), value_o);
    }
    return false;
}

// Here index_i counts all pieces, including those without a readable value, for which the result
// is also false. A loop should therefore run to GetAttributeCount rather than stop at the first
// false. Both outputs stay untouched on failure.
bool OXAPreferencesContainer::GetAttribute(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const
{
    const OXATokenizedString pieces(myAttributesList.GetString(), kAttributesListDelimiter);
    if (index_i >= pieces.GetTokenCount())
        return false;
    const OXAString piece = pieces[index_i];
    OXAUInt32 equals = 0;
    if (!piece.Find('=', 0, kOXAToEnd, 0, equals))
        return false;
    OXAString value;
    if (!TakeQuotedValue(piece.GetSubstring(equals + 1, kOXAToEnd), value))
        return false;
    name_o = piece.GetSubstring(0, equals);
    name_o.Trim(kBlanks, kOXAToEnd);
    value_o = value;
    return true;
}

OXAUInt32 OXAPreferencesContainer::GetAttributeCount() const
{
    return OXATokenizedString(myAttributesList.GetString(), kAttributesListDelimiter).GetTokenCount();
}

// The identifier covers a whole piece, name and value together, ignoring case. Each piece kept
// gets a blank in front, so a list that is not empty starts with one; the writer and the
// assignment operator both count on that.
OXAStringID OXAPreferencesContainer::ProcessAttributesList(const OXAString& attributes_i)
{
    // Keyed by identifier, so the pieces come out in ascending identifier
    // order; the first piece of an identifier wins.
    TOXADictionary<OXAUInt32, OXAString> kept;
    const OXATokenizedString pieces(attributes_i, kAttributesListDelimiter);
    for (OXAUInt32 i = 0; i < pieces.GetTokenCount(); ++i) {
        const OXAString piece = pieces[i];
        if (piece.IsEmpty())
            continue;
        kept.Add(OXAStringID::CalculateID(piece, kOXAIgnoreCase), piece);
    }
    OXAString normalised;
    OXAUInt32 id = 0;
    OXAString piece;
    for (OXAUInt32 i = 0; kept.GetElement(i, id, piece); ++i)
        normalised.Append(' ').Append(piece);
    return OXAStringID(normalised, kOXAIgnoreCase);
}

// Copies items and children only: the target keeps its own name and attributes, which must be set
// when it is constructed. The source must not lie inside the target, since Empty deletes the
// target's subtree before anything is copied.
OXAPreferencesContainer& OXAPreferencesContainer::operator=(const OXAPreferencesContainer& other_i)
{
    if (&other_i == this)
        return *this;
    Empty();
    for (OXAUInt32 i = 0; i < other_i.GetItemCount(); ++i) {
        const OXAPreferencesItem* source = other_i.GetItemAt(i);
        if (!source)
            continue;
        OXAString text;
        // Default and current value are copied separately, so the copy can still tell one from the
        // other.
        source->GetDefaultValue(text);
        OXAPreferencesItem* item = AddItem(source->GetName(), text);
        source->GetValue(text);
        item->SetValue(text);
    }
    for (OXAUInt32 i = 0; i < other_i.GetContainerCount(); ++i) {
        const OXAPreferencesContainer* source = other_i.GetContainerAt(i);
        if (!source)
            continue;
        // The leading blank is taken off because the new child's constructor normalises the text
        // again and puts it back.
        OXAString attributes = source->myAttributesList.GetString();
        attributes.Trim(kBlanks, kOXAToEnd);
        *AddContainer(source->GetName(), attributes) = *source;
    }
    return *this;
}

// Does nothing at this level; it is called on a child once its contents are complete, after
// reading its block or after a conversion has copied it.
void OXAPreferencesContainer::DoPostLoadProcessing() {}

OXAString OXAPreferencesContainer::GetStringRepresentation(OXAUInt32 level_i) const
{
    // The children's blocks are made first: a container is left out when it
    // has no item and every child is left out (IsEmpty, without walking the
    // subtree twice).
    OXAString items;
    for (OXAUInt32 i = 0; i < GetItemCount(); ++i)
        if (const OXAPreferencesItem* item = GetItemAt(i))
            items.Append(item->GetStringRepresentation(level_i + 1));
    OXAString children;
    for (OXAUInt32 i = 0; i < GetContainerCount(); ++i)
        if (const OXAPreferencesContainer* child = GetContainerAt(i))
            children.Append(child->GetStringRepresentation(level_i + 1));
    if (GetItemCount() == 0 && children.IsEmpty())
        return OXAString();

    // One encoded name serves both tags, so they match. The attribute text follows the name
    // directly because it brings its own leading blank: name a with list b="1" opens as a b="1"
    // between the angle brackets.
    const OXAString indention = GetLevelIndentionString(level_i);
    const OXAString name = EncodeForFile(GetName(), FileField::kName);
    OXAString block(indention);
    block.Append('<').Append(name).Append(EncodeForFile(myAttributesList.GetString(), FileField::kAttributes));
    block.Append(">\n").Append(items).Append(children);
    block.Append(indention).Append("</").Append(name).Append(">\n");
    return block;
}
