/*
 * Holds byte strings with an explicit length and a closing zero byte, stored in a
 * reference-counted heap block, a small buffer inside the string object or one permanent empty
 * value. Copying a string shares a heap block but copies an inline one. Before bytes are changed,
 * the string is given storage of its own with enough room, which may replace the block, so byte
 * pointers taken earlier must be fetched again. The overloads for C strings, Pascal strings,
 * characters and other strings reduce to a pointer-and-length form that does the work.
 */
#include "OXAString.h"

#include "OXAByteWords.h"

#include "OXADebug.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Never-null invariants whose report names the reference parameter.
#define OXA_ASSERT_REPRESENTATION_REFERENCE(pointer_i) \
    ((pointer_i) ? (void)0                             \
                 : OXAReportInvariant(__FILE__, "NULL POINTER ASSERTION: ", "__stringRepresentation_io", true))

// ---------------------------------------------------------------------------
// OXAStringRepresentation

OXAUInt32 OXAStringRepresentation::CapacityForLength(OXAUInt32 length_i)
{
    // Lengths within 32 of 2^32 have no capacity.
    if (length_i > kOXAToEnd - 32)
        throw OXAObject::MemoryAllocationFailure();
    // Rounds to a multiple of 32 that is strictly greater than the length, which leaves room for
    // the closing zero: 0 and 31 both give 32, while 32 gives 64.
    return (length_i + 32) & ~static_cast<OXAUInt32>(31);
}

// Doubles the old size when that exceeds what the length needs, so repeated appends do not
// reallocate each time. Size 64 with length 64 gives 128 rather than 96; size 64 with length 200
// gives 224. The check against half of kOXAToEnd keeps the doubling from wrapping.
OXAUInt32 OXAStringRepresentation::GrownCapacity(OXAUInt32 size_i, OXAUInt32 length_i)
{
    OXAUInt32 capacity = CapacityForLength(length_i);
    if (size_i < kOXAToEnd / 2 && size_i * 2 > capacity)
        capacity = size_i * 2;
    return capacity;
}

namespace {

// The allocator's blocks carry no alignment promise: room to align the header.
constexpr OXAUInt32 kBlockOverhead =
    static_cast<OXAUInt32>(sizeof(OXAStringRepresentation) + alignof(OXAStringRepresentation) - 1);

}  // namespace

OXAStringRepresentation* OXAStringRepresentation::Allocate(OXAUInt32 capacity_i)
{
    static_assert(sizeof(OXAStringRepresentation) + 32 == sizeof(PermanentStorage),
                  "the empty value's bytes follow its header");
    // MemoryAllocator refuses kOXAToEnd itself.
    if (capacity_i >= kOXAToEnd - kBlockOverhead)
        throw OXAObject::MemoryAllocationFailure();
    void* block = OXAObject::MemoryAllocator(capacity_i + kBlockOverhead);
    OXA_ASSERT_POINTER(block);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    // Rounds the address up to the header's alignment. With an alignment of 8, a block at 0x1003
    // gets its header at 0x1008 and an offset of 5. The shift is at most the alignment minus 1,
    // which kBlockOverhead has set aside.
    const std::uintptr_t aligned =
        (start + alignof(OXAStringRepresentation) - 1) & ~static_cast<std::uintptr_t>(alignof(OXAStringRepresentation) - 1);
    // The offset is stored in the header because Release needs it to find the address the
    // allocator handed out.
    return ::new (static_cast<char*>(block) + (aligned - start))
        OXAStringRepresentation(capacity_i, static_cast<OXAUInt8>(aligned - start));
}

void OXAStringRepresentation::Release()
{
    // The block's start has to be worked out before the destructor runs, as the offset is a member
    // of the object being destroyed.
    char* block = reinterpret_cast<char*>(this) - myBlockOffset;
    this->~OXAStringRepresentation();
    OXAObject::MemoryDeallocator(block);
}

// Sets the length and the closing zero; the bytes before it are left for the caller to fill.
OXAStringRepresentation* OXAStringRepresentation::Create(OXAUInt32 length_i)
{
    OXAStringRepresentation* representation = Allocate(CapacityForLength(length_i));
    representation->myLength = length_i;
    representation->GetBaseAddress()[length_i] = 0;
    return representation;
}

// Constant-initialised: the empty value is ready before any dynamic
// initialisation, and it has no destructor to run at exit.
OXAStringRepresentation::PermanentStorage OXAStringRepresentation::ourEmptyStringStorage;

// Gives the caller a value it alone holds, with length length_i and a closing zero. Bytes up to
// the shorter of the old and new lengths are kept. When the length grows, the bytes in between are
// not initialised here, so the caller must write them. The pointer passed in may change.
void OXAStringRepresentation::MakeUniqueCopy(OXAStringRepresentation*& stringRepresentation_io,
                                             OXAUInt32 length_i, void* inline_i)
{
    OXA_ASSERT_REPRESENTATION_REFERENCE(stringRepresentation_io);
    OXAStringRepresentation* representation = stringRepresentation_io;
    const bool unique = representation->IsUnique();
    // The size must exceed the length, not just equal it, because the closing zero needs a byte as
    // well.
    if (unique && length_i < representation->GetSize()) {
        representation->SetLength(length_i);
    } else {
        // The new block is complete before the old one goes: an exhausted
        // heap leaves the value as it was.
        OXAStringRepresentation* newStringRepresentation =
            Allocate(unique ? GrownCapacity(representation->GetSize(), length_i) : CapacityForLength(length_i),
                     inline_i);
        const OXAUInt32 kept = representation->GetLength() < length_i ? representation->GetLength() : length_i;
        std::memcpy(newStringRepresentation->GetBaseAddress(), representation->GetBaseAddress(), kept);
        newStringRepresentation->myLength = length_i;
        // A lock moves along only when this string was the sole holder; a copy split off from a
        // shared value starts unlocked.
        newStringRepresentation->myIsLocked = unique && representation->myIsLocked;
        representation->DecrementReferenceCount();
        stringRepresentation_io = representation = newStringRepresentation;
    }
    representation->GetBaseAddress()[length_i] = 0;
}

// Replaces the whole value, so unlike MakeUniqueCopy it carries no old bytes over. The storage is
// reused when this string alone holds it and it has room for count_i bytes plus the closing zero.
void OXAStringRepresentation::AssignBytes(OXAStringRepresentation*& stringRepresentation_io, const void* address_i,
                                          OXAUInt32 count_i, void* inline_i)
{
    OXA_ASSERT_REPRESENTATION_REFERENCE(stringRepresentation_io);
    OXAStringRepresentation* representation = stringRepresentation_io;
    const bool unique = representation->IsUnique();
    if (unique && count_i < representation->GetSize()) {
        // memmove: a shrinking assignment from this string's own bytes keeps its block.
        std::memmove(representation->GetBaseAddress(), address_i, count_i);
    } else {
        OXAStringRepresentation* newStringRepresentation =
            Allocate(unique ? GrownCapacity(representation->GetSize(), count_i) : CapacityForLength(count_i),
                     inline_i);
        // The source may lie in the old block, so the bytes are copied before that block's
        // reference is dropped.
        std::memcpy(newStringRepresentation->GetBaseAddress(), address_i, count_i);
        newStringRepresentation->myIsLocked = unique && representation->myIsLocked;
        representation->DecrementReferenceCount();
        stringRepresentation_io = representation = newStringRepresentation;
    }
    representation->SetLength(count_i);
    representation->GetBaseAddress()[count_i] = 0;
}

// Makes room for size_i bytes plus the closing zero without changing the length or contents. It
// does not shrink: a size below the current length is raised to that length. A shared value gets a
// block of its own even if the shared one is large enough.
void OXAStringRepresentation::ReserveSize(OXAStringRepresentation*& stringRepresentation_io, OXAUInt32 size_i,
                                          void* inline_i)
{
    OXA_ASSERT_REPRESENTATION_REFERENCE(stringRepresentation_io);
    OXAStringRepresentation* representation = stringRepresentation_io;
    const OXAUInt32 length = representation->GetLength();
    const bool unique = representation->IsUnique();
    if (unique && representation->GetSize() > size_i)
        return;
    OXAStringRepresentation* newStringRepresentation =
        Allocate(CapacityForLength(size_i > length ? size_i : length), inline_i);
    std::memcpy(newStringRepresentation->GetBaseAddress(), representation->GetBaseAddress(), length);
    newStringRepresentation->myLength = length;
    newStringRepresentation->myIsLocked = unique && representation->myIsLocked;
    newStringRepresentation->GetBaseAddress()[length] = 0;
    representation->DecrementReferenceCount();
    stringRepresentation_io = newStringRepresentation;
}

// The buffer holds exactly the string's bytes, without the closing zero.
OXABuffer OXAStringRepresentation::GetValueBuffer() const
{
    OXABuffer buffer(myLength, 0);
    if (myLength)
        std::memcpy(buffer.GetAddress(), GetBaseAddress(), myLength);
    return buffer;
}

// ---------------------------------------------------------------------------
// OXAString: construction and assignment

namespace {

const char kYes[] = "yes";
const char kNo[] = "no";

// A null text counts as empty. The length stops at the first zero byte, so data with embedded
// zeros has to use the pointer-and-length overloads.
OXAUInt32 TextLength(const char* text_i)
{
    return text_i ? static_cast<OXAUInt32>(std::strlen(text_i)) : 0;
}

}  // namespace

OXAString::OXAString(const char* text_i) : OXAString()
{
    Assign(text_i);
}

OXAString::OXAString(const unsigned char* pascalString_i) : OXAString()
{
    Assign(pascalString_i);
}

OXAString::OXAString(const void* address_i, OXAUInt32 count_i) : OXAString()
{
    Assign(address_i, count_i);
}

OXAString::OXAString(char character_i) : OXAString()
{
    Assign(&character_i, 1);
}

// MakeUniqueCopy sets the length and the closing zero but leaves the new bytes unset, and memset
// then fills them. A count of 0 keeps the empty value from the delegated constructor.
OXAString::OXAString(char character_i, OXAUInt32 count_i) : OXAString()
{
    if (count_i == 0)
        return;
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, count_i, myInlineStorage);
    std::memset(myStringRepresentation->GetBaseAddress(), character_i, count_i);
}

OXAString::OXAString(bool value_i) : OXAString()
{
    Assign(value_i);
}

OXAString& OXAString::Assign(const OXAString& other_i)
{
    // Inline bytes live inside the other string object, so sharing a pointer to them would leave
    // this string dangling once that object goes. They are copied instead.
    if (other_i.myStringRepresentation->IsInline()) {
        // Inline into inline (or the empty value): a straight copy of the
        // bytes; a heap value keeps its block and takes the bytes there.
        const OXAStringRepresentation* mine = myStringRepresentation;
        if (&other_i != this && !mine->IsLocked() &&
            (mine->IsInline() || mine == OXAStringRepresentation::GetEmptyStringRepresentation())) {
            CopyInline(*other_i.myStringRepresentation);
            return *this;
        }
        return Assign(other_i.GetCStringAccess(), other_i.GetLength());
    }
    if (other_i.myStringRepresentation != myStringRepresentation) {
        // The new reference is taken before the old one is dropped. Strings that already share one
        // block skip both steps, which also covers assigning a heap string to itself.
        other_i.myStringRepresentation->IncrementReferenceCount();
        myStringRepresentation->DecrementReferenceCount();
        myStringRepresentation = other_i.myStringRepresentation;
    }
    return *this;
}

OXAString& OXAString::TradeValues(OXAString& other_i) noexcept
{
    if (&other_i == this)
        return *this;
    // Neither value lives inside its string object here, so swapping the pointers is enough. Each
    // representation keeps the same number of holders and no count changes.
    if (!myStringRepresentation->IsInline() && !other_i.myStringRepresentation->IsInline()) {
        std::swap(myStringRepresentation, other_i.myStringRepresentation);
        return *this;
    }
    // An inline value is copied, not swapped by pointer; the strings still
    // trade values (identifiers that move their names count on it).
    OXAString mine;
    mine.TakeValue(*this);
    TakeValue(other_i);
    other_i.TakeValue(mine);
    return *this;
}

OXAString& OXAString::Assign(const char* text_i)
{
    if (!text_i)
        return Empty();
    return Assign(text_i, TextLength(text_i));
}

// The first byte of a Pascal string is its length, so at most 255 bytes follow and no terminator
// is needed.
OXAString& OXAString::Assign(const unsigned char* pascalString_i)
{
    if (!pascalString_i)
        return Empty();
    return Assign(pascalString_i + 1, pascalString_i[0]);
}

// The form the other value-setting overloads end in. A null address or a count of 0 empties the
// string, whatever the other argument says.
OXAString& OXAString::Assign(const void* address_i, OXAUInt32 count_i)
{
    if (count_i == 0 || !address_i)
        return Empty();
    // A short value into the empty value or an inline one (most page
    // values): straight into the inline storage, no unsharing to decide.
    const OXAStringRepresentation* mine = myStringRepresentation;
    // Strictly less than the inline capacity, so that the closing zero fits too. A locked value is
    // excluded because a caller may still hold a pointer from GetBuffer.
    if (count_i < OXAStringRepresentation::kInlineCapacity && !mine->IsLocked() &&
        (mine->IsInline() || mine == OXAStringRepresentation::GetEmptyStringRepresentation())) {
        OXAStringRepresentation* representation = OXAStringRepresentation::MakeInline(myInlineStorage);
        char* bytes = representation->GetBaseAddress();
        // The bytes may be this inline value's own: the run copy allows it.
        OXAByteWords::CopyShortRun(bytes, static_cast<const char*>(address_i), count_i);
        bytes[count_i] = 0;
        representation->SetLength(count_i);
        // No reference is dropped for the previous representation: it was either this same inline
        // storage or the permanent empty value.
        myStringRepresentation = representation;
        return *this;
    }
    OXAStringRepresentation::AssignBytes(myStringRepresentation, address_i, count_i, myInlineStorage);
    return *this;
}

OXAString& OXAString::Assign(char character_i)
{
    return Assign(&character_i, 1);
}

OXAString& OXAString::Assign(bool value_i)
{
    // The counts leave out the terminators. The "yes" stored for true is among the words operator
    // bool accepts, so a value set from a bool reads back the same.
    return value_i ? Assign(kYes, 3) : Assign(kNo, 2);
}

void OXAString::ReleaseValue()
{
    myStringRepresentation->DecrementReferenceCount();
}

// ---------------------------------------------------------------------------
// Concatenation and insertion

OXAString& OXAString::Insert(const void* address_i, OXAUInt32 count_i, OXAUInt32 offset_i)
{
    // Nothing to insert leaves the string untouched and still shared.
    if (count_i == 0 || !address_i)
        return *this;
    OXAUInt32 length = GetLength();
    // Checked by subtraction, as the sum itself could wrap. The additions below rely on this test.
    if (count_i > kOXAToEnd - length)
        throw OXAObject::MemoryAllocationFailure();
    OXAStringRepresentation* representation = myStringRepresentation;
    if (offset_i >= length && representation->IsUnique() && length + count_i < representation->GetSize()) {
        // Appending into room the value has already.
        char* bytes = representation->GetBaseAddress();
        std::memcpy(bytes + length, address_i, count_i);
        representation->SetLength(length + count_i);
        bytes[length + count_i] = 0;
        return *this;
    }
    // An offset past the end means append, so kOXAToEnd or any other large offset will do.
    if (offset_i > length)
        offset_i = length;
    // This sets the new total length and closing zero first, so only the tail and the inserted
    // bytes remain to be placed.
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length + count_i, myInlineStorage);
    char* bytes = myStringRepresentation->GetBaseAddress();
    // Opens the gap before filling it. Inserting "XY" at offset 1 of "abcd" moves "bcd" from
    // offset 1 to 3, then writes at 1 to give "aXYbcd". The ranges can overlap, hence memmove.
    if (offset_i < length)
        std::memmove(bytes + offset_i + count_i, bytes + offset_i, length - offset_i);
    std::memcpy(bytes + offset_i, address_i, count_i);
    return *this;
}

OXAString& OXAString::Insert(const OXAString& other_i, OXAUInt32 offset_i)
{
    // A second reference keeps the source intact while this string unshares
    // or grows, when the source is this string's own value.
    if (other_i.myStringRepresentation == myStringRepresentation) {
        OXAString source(other_i);
        return Insert(source.GetCStringAccess(), source.GetLength(), offset_i);
    }
    // The sources differ, so changing this string's storage cannot disturb the bytes being
    // inserted.
    return Insert(other_i.GetCStringAccess(), other_i.GetLength(), offset_i);
}

OXAString& OXAString::Insert(const char* text_i, OXAUInt32 offset_i)
{
    return Insert(text_i, TextLength(text_i), offset_i);
}

OXAString& OXAString::Insert(const unsigned char* pascalString_i, OXAUInt32 offset_i)
{
    if (!pascalString_i)
        return *this;
    return Insert(pascalString_i + 1, pascalString_i[0], offset_i);
}

OXAString& OXAString::Insert(char character_i, OXAUInt32 offset_i)
{
    return Insert(&character_i, 1, offset_i);
}

OXAString OXAString::operator+(const OXAString& other_i) const
{
    OXAString result;
    // Reserving the total up front lets both appends write into one block instead of growing it on
    // the way.
    result.Reserve(GetLength() + other_i.GetLength());
    result.Append(*this);
    result.Append(other_i);
    return result;
}

OXAString OXAString::operator+(const char* text_i) const
{
    OXAUInt32 textLength = TextLength(text_i);
    OXAString result;
    result.Reserve(GetLength() + textLength);
    result.Append(*this);
    result.Append(text_i, textLength);
    return result;
}

OXAString operator+(const char* text_i, const OXAString& string_i)
{
    OXAString result(text_i);
    result.Append(string_i);
    return result;
}

// ---------------------------------------------------------------------------
// Elements and raw access

void OXAString::ReportOffsetPastLength()
{
    OXAReportInvariant(__FILE__, "STATE ASSERTION FAILURE: ", "offset_i < GetLength()", true);
    // Stops the process even if the report returns, so the caller does not go on with an offset
    // outside the value.
    std::abort();
}

void OXAString::SetAt(OXAUInt32 offset_i, char character_i)
{
    OXA_ASSERT_STATE(offset_i < GetLength());
    // Must come before the write: other strings may share the block and would see the change.
    MakeUnique();
    myStringRepresentation->GetBaseAddress()[offset_i] = character_i;
}

// Copies as much as fits and always closes the copy with a zero when there is a destination with
// room. "abcdefg" into a size of 5 gives "abcd" and returns 4. The result is the number of bytes
// copied, not the full length.
OXAUInt32 OXAString::GetCString(char* destination_o, OXAUInt32 size_i) const
{
    if (!destination_o || size_i == 0)
        return 0;
    // A size of 0 has been turned away above, so size_i - 1 cannot wrap.
    OXAUInt32 count = GetLength() < size_i - 1 ? GetLength() : size_i - 1;
    std::memcpy(destination_o, GetCStringAccess(), count);
    destination_o[count] = 0;
    return count;
}

// The destination needs maximum_i + 1 bytes, one of them for the length. As maximum_i is an 8-bit
// value, the count fits the length byte; longer strings are cut.
OXAUInt32 OXAString::GetPascalString(unsigned char* destination_o, OXAUInt8 maximum_i) const
{
    if (!destination_o)
        return 0;
    OXAUInt32 count = GetLength() < maximum_i ? GetLength() : maximum_i;
    destination_o[0] = static_cast<unsigned char>(count);
    std::memcpy(destination_o + 1, GetCStringAccess(), count);
    return count;
}

OXAString::operator OXABuffer() const
{
    return myStringRepresentation->GetValueBuffer();
}

// Hands out writable bytes with room for length_i plus a closing zero and locks the value until
// ReleaseBuffer is called. A second call while locked returns null. Existing bytes are kept up to
// length_i; any beyond the old length are not set.
char* OXAString::GetBuffer(OXAUInt32 length_i)
{
    if (myStringRepresentation->IsLocked())
        return nullptr;
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length_i, myInlineStorage);
    // Locking follows the unsharing, so the lock is placed on this string's own representation and
    // not on one other strings share.
    myStringRepresentation->Lock(true);
    return myStringRepresentation->GetBaseAddress();
}

// Ends the access begun by GetBuffer and fixes the final length. Passing -1 takes the length up to
// the first zero byte, so contents with embedded zeros need an explicit length.
void OXAString::ReleaseBuffer(OXASInt32 length_i)
{
    OXA_ASSERT_STATE(myStringRepresentation->IsLocked());
    OXASInt32 stringLength = length_i;
    if (stringLength == -1) {
        // The caller may have written up to the last byte of the storage.
        const char* bytes = myStringRepresentation->GetBaseAddress();
        const void* terminator = std::memchr(bytes, 0, myStringRepresentation->GetSize());
        stringLength = terminator ? static_cast<OXASInt32>(static_cast<const char*>(terminator) - bytes)
                                  : static_cast<OXASInt32>(myStringRepresentation->GetSize());
    }
    // The closing zero is written at this index, so it must lie inside the storage. When the
    // search above finds no zero, the length equals the size and fails this test.
    OXA_ASSERT_STATE_TEXT(stringLength >= 0 && stringLength < (OXASInt32)myStringRepresentation->GetSize(),
                          "(stringLength < (OXASInt32) myStringRepresentation->GetSize())");
    myStringRepresentation->SetLength(static_cast<OXAUInt32>(stringLength));
    myStringRepresentation->GetBaseAddress()[stringLength] = 0;
    myStringRepresentation->Lock(false);
}

// Sets the length at once and, unlike GetBuffer, takes no lock. The caller must fill any bytes
// beyond the old length, and the pointer holds only until the storage is next replaced.
char* OXAString::ReserveLength(OXAUInt32 length_i)
{
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length_i, myInlineStorage);
    return myStringRepresentation->GetBaseAddress();
}

// Changes the room and not the length, in contrast to ReserveLength.
void OXAString::Reserve(OXAUInt32 size_i)
{
    OXAStringRepresentation::ReserveSize(myStringRepresentation, size_i, myInlineStorage);
}

void OXAString::MakeUnique()
{
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, GetLength(), myInlineStorage);
}

// Also changes the length: a shorter length_i cuts the value, and a longer one leaves new bytes
// for the caller to write.
void OXAString::MakeUnique(OXAUInt32 length_i)
{
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length_i, myInlineStorage);
}

// ---------------------------------------------------------------------------
// Letter case (Mac OS Roman)

const OXAUInt8 OXAString::ourUppercaseCharacterMap[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0xE7, 0xCB, 0xE5, 0x80, 0xCC, 0x81, 0x82, 0x83, 0xE9,
    0xE6, 0xE8, 0xEA, 0xED, 0xEB, 0xEC, 0x84, 0xEE, 0xF1, 0xEF, 0x85, 0xCD, 0xF2, 0xF4, 0xF3, 0x86,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xAE, 0xAF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCE,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD9, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Indexed by the byte as an unsigned value, which is why callers cast to OXAUInt8 first; a
// negative char would read in front of the table.
const OXAUInt8 OXAString::ourLowercaseCharacterMap[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x8A, 0x8C, 0x8D, 0x8E, 0x96, 0x9A, 0x9F, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xBE, 0xBF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0x88, 0x8B, 0x9B, 0xCF, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD8, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0x89, 0x90, 0x87, 0x91, 0x8F, 0x92, 0x94, 0x95, 0x93, 0x97, 0x99,
    0xF0, 0x98, 0x9C, 0x9E, 0x9D, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

namespace {

OXAUInt32 PascalLength(const unsigned char* pascalString_i)
{
    return pascalString_i ? pascalString_i[0] : 0;
}

// Paired with PascalLength: a null string becomes a null pointer with length 0, which the
// pointer-and-length methods take as nothing.
const unsigned char* PascalBytes(const unsigned char* pascalString_i)
{
    return pascalString_i ? pascalString_i + 1 : nullptr;
}

// Byte comparison after the optional upper-case mapping.
bool BytesEqual(const OXAUInt8* first_i, const OXAUInt8* second_i, OXAUInt32 count_i, OXAUInt32 options_i)
{
    // memcmp compares the bytes as they are, so embedded zeros count like any other byte.
    if (!(options_i & kOXAIgnoreCase))
        return std::memcmp(first_i, second_i, count_i) == 0;
    const OXAUInt8* map = OXAString::ourUppercaseCharacterMap;
    for (OXAUInt32 i = 0; i < count_i; ++i)
        if (map[first_i[i]] != map[second_i[i]])
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Searching

namespace {

// Maps each byte to itself, so that Find can run one search loop for both exact and case-blind
// matching. The table is filled on the first call and shared afterwards.
const OXAUInt8* IdentityMap()
{
    static const struct Identity {
        OXAUInt8 map[256];
        Identity()
        {
            for (int b = 0; b < 256; ++b)
                map[b] = static_cast<OXAUInt8>(b);
        }
    } ourIdentity;
    return ourIdentity.map;
}

}  // namespace

// Searches with a skip table in the Boyer-Moore-Horspool manner. Forward, start_i is the first
// byte of the range; backward, it is the last byte and the range extends down from there. In both
// directions found_o is the offset of the match's first byte from the start of the string. It is
// left alone when nothing is found. An empty or null pattern does not match.
bool OXAString::Find(const void* pattern_i, OXAUInt32 patternLength_i, OXAUInt32 start_i, OXAUInt32 searchLength_i,
                     OXAUInt32 options_i, OXAUInt32& found_o) const
{
    const OXAUInt8* text = reinterpret_cast<const OXAUInt8*>(GetCStringAccess());
    const OXAUInt8* pattern = static_cast<const OXAUInt8*>(pattern_i);
    const OXAUInt32 textLength = GetLength();
    const OXAUInt32 m = patternLength_i;
    if (!pattern || textLength == 0)
        return false;
    const bool ignoreCase = (options_i & kOXAIgnoreCase) != 0;
    const OXAUInt8* map = ignoreCase ? ourUppercaseCharacterMap : IdentityMap();
    OXAUInt32 skip[256];
    OXAUInt32 s = start_i;
    OXAUInt32 n = searchLength_i;

    if (!(options_i & kOXASearchBackward)) {
        if (s >= textLength)
            return false;
        // Cuts the range to the text, so kOXAToEnd as a length means the rest. Subtracting avoids
        // the overflow that s + n could cause.
        if (n > textLength - s)
            n = textLength - s;
        if (m == 0 || n == 0 || m > n)
            return false;
        // A single exact byte needs no skip table, and memchr does the job.
        if (m == 1 && !ignoreCase) {
            const void* hit = std::memchr(text + s, pattern[0], n);
            if (!hit)
                return false;
            found_o = static_cast<OXAUInt32>(static_cast<const OXAUInt8*>(hit) - text);
            return true;
        }
        // Distance of each byte's last occurrence to the pattern's end.
        for (OXAUInt32& entry : skip)
            entry = m;
        // Runs from the pattern's end so that the last occurrence is entered first and kept; m
        // marks an entry not yet set. For "abcab" the skips are b = 0, a = 1, c = 2 and 5 for the
        // rest.
        for (OXAUInt32 j = m; j-- > 0;)
            if (skip[map[pattern[j]]] == m)
                skip[map[pattern[j]]] = m - 1 - j;
        const OXAUInt32 lastWindow = s + n - m;
        for (OXAUInt32 w = s; w <= lastWindow;) {
            // The text byte under the window's end decides the move. Seeking "abcab" in "xxabcab",
            // window 0 ends on c and skips 2; window 2 ends on b, skip 0, and the comparison finds
            // the match at 2.
            OXAUInt32 k = skip[map[text[w + m - 1]]];
            if (k == 0) {
                OXAUInt32 j = m - 1;
                while (j > 0 && map[pattern[j - 1]] == map[text[w + j - 1]])
                    --j;
                if (j == 0) {
                    found_o = w;
                    return true;
                }
                // The last byte fitted but an earlier one did not. The table holds 0 for this
                // byte, so without a step of 1 the loop would stand still.
                k = 1;
            }
            // Compared with the distance left before moving, so w can neither pass the last window
            // nor wrap.
            if (k > lastWindow - w)
                break;
            w += k;
        }
        return false;
    }

    // A start beyond the text means its last byte, so kOXAToEnd searches backward from the end.
    if (s >= textLength)
        s = textLength - 1;
    // Just s + 1 bytes lie at or before offset s.
    if (n > s + 1)
        n = s + 1;
    if (m == 0 || n == 0 || m > n)
        return false;
    if (m == 1 && !ignoreCase) {
        const void* hit = memrchr(text + s - n + 1, pattern[0], n);
        if (!hit)
            return false;
        found_o = static_cast<OXAUInt32>(static_cast<const OXAUInt8*>(hit) - text);
        return true;
    }
    // Offset of each byte's first occurrence in the pattern.
    for (OXAUInt32& entry : skip)
        entry = m;
    // The mirror of the forward table: the first occurrence is kept. For "abcab" the entries are a
    // = 0, b = 1, c = 2 and 5 for the rest.
    for (OXAUInt32 j = 0; j < m; ++j)
        if (skip[map[pattern[j]]] == m)
            skip[map[pattern[j]]] = j;
    const OXAUInt32 lowestWindow = s - n + 1;
    // The first window ends at s. Seeking "abcab" in "abcabxx" from the end, window 2 starts on c
    // and moves left by 2; window 0 starts on a and matches.
    for (OXAUInt32 w = s - m + 1; w >= lowestWindow;) {
        OXAUInt32 k = skip[map[text[w]]];
        if (k == 0) {
            OXAUInt32 j = m - 1;
            while (j > 0 && map[pattern[j]] == map[text[w + j]])
                --j;
            if (j == 0) {
                found_o = w;
                return true;
            }
            k = 1;
        }
        // The offsets are unsigned, so moving below the lowest window could wrap to a huge value
        // and keep the loop going. The test comes before the subtraction for that reason.
        if (k > w - lowestWindow)
            break;
        w -= k;
    }
    return false;
}

bool OXAString::Find(const OXAString& pattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i, OXAUInt32 options_i,
                     OXAUInt32& found_o) const
{
    return Find(pattern_i.GetCStringAccess(), pattern_i.GetLength(), start_i, searchLength_i, options_i, found_o);
}

bool OXAString::Find(const char* pattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i, OXAUInt32 options_i,
                     OXAUInt32& found_o) const
{
    return Find(pattern_i, TextLength(pattern_i), start_i, searchLength_i, options_i, found_o);
}

bool OXAString::Find(const unsigned char* pascalPattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i,
                     OXAUInt32 options_i, OXAUInt32& found_o) const
{
    return Find(PascalBytes(pascalPattern_i), PascalLength(pascalPattern_i), start_i, searchLength_i, options_i,
                found_o);
}

bool OXAString::Find(char pattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i, OXAUInt32 options_i,
                     OXAUInt32& found_o) const
{
    return Find(&pattern_i, 1, start_i, searchLength_i, options_i, found_o);
}

// Runs Find from offset 0 with no length limit and drops the offset. An empty or null pattern
// gives false.
bool OXAString::Contains(const void* pattern_i, OXAUInt32 patternLength_i, OXAUInt32 options_i) const
{
    OXAUInt32 found;
    return Find(pattern_i, patternLength_i, 0, kOXAToEnd, options_i, found);
}

bool OXAString::Contains(const OXAString& pattern_i, OXAUInt32 options_i) const
{
    return Contains(pattern_i.GetCStringAccess(), pattern_i.GetLength(), options_i);
}

bool OXAString::Contains(const char* pattern_i, OXAUInt32 options_i) const
{
    return Contains(pattern_i, TextLength(pattern_i), options_i);
}

bool OXAString::Contains(const unsigned char* pascalPattern_i, OXAUInt32 options_i) const
{
    return Contains(PascalBytes(pascalPattern_i), PascalLength(pascalPattern_i), options_i);
}

bool OXAString::Contains(char pattern_i, OXAUInt32 options_i) const
{
    return Contains(&pattern_i, 1, options_i);
}

// ---------------------------------------------------------------------------
// Comparison

OXAUInt32 OXAString::CompareTo(const void* other_i, OXAUInt32 otherLength_i, OXAUInt32 options_i) const
{
    const OXAUInt8* text = reinterpret_cast<const OXAUInt8*>(GetCStringAccess());
    const OXAUInt8* other = static_cast<const OXAUInt8*>(other_i);
    const OXAUInt32 length = GetLength();
    if (!other)
        otherLength_i = 0;
    const bool ignoreCase = (options_i & kOXAIgnoreCase) != 0;
    // Compares byte by byte until a difference or an end. A string that runs out first is the
    // lesser, so "ab" is less than "abc"; both ending together means equal. A null other string
    // has length 0.
    for (OXAUInt32 i = 0;; ++i) {
        if (i == length)
            return otherLength_i == length ? kOXAEqual : kOXALess;
        if (i == otherLength_i)
            return kOXAGreater;
        // The case mapping comes before the signed comparison, so the order is that of the
        // upper-case bytes.
        OXAUInt8 mine = ignoreCase ? ourUppercaseCharacterMap[text[i]] : text[i];
        OXAUInt8 theirs = ignoreCase ? ourUppercaseCharacterMap[other[i]] : other[i];
        // Signed bytes: 80..FF order before 00..7F.
        OXASInt8 signedMine = static_cast<OXASInt8>(mine);
        OXASInt8 signedTheirs = static_cast<OXASInt8>(theirs);
        if (signedMine < signedTheirs)
            return kOXALess;
        if (signedMine > signedTheirs)
            return kOXAGreater;
    }
}

OXAUInt32 OXAString::CompareTo(const OXAString& other_i, OXAUInt32 options_i) const
{
    // Strings that share a representation are equal under any options, so no byte has to be read.
    if (other_i.myStringRepresentation == myStringRepresentation)
        return kOXAEqual;
    return CompareTo(other_i.GetCStringAccess(), other_i.GetLength(), options_i);
}

OXAUInt32 OXAString::CompareTo(const char* other_i, OXAUInt32 options_i) const
{
    return CompareTo(other_i, TextLength(other_i), options_i);
}

OXAUInt32 OXAString::CompareTo(const unsigned char* pascalOther_i, OXAUInt32 options_i) const
{
    return CompareTo(PascalBytes(pascalOther_i), PascalLength(pascalOther_i), options_i);
}

OXAUInt32 OXAString::CompareTo(char other_i, OXAUInt32 options_i) const
{
    return CompareTo(&other_i, 1, options_i);
}

bool OXAString::BeginsWith(const void* other_i, OXAUInt32 otherLength_i, OXAUInt32 options_i) const
{
    // An empty or null prefix gives false, even for an empty string. The length test also keeps
    // the comparison inside this string's bytes.
    if (!other_i || otherLength_i == 0 || otherLength_i > GetLength())
        return false;
    return BytesEqual(reinterpret_cast<const OXAUInt8*>(GetCStringAccess()), static_cast<const OXAUInt8*>(other_i),
                      otherLength_i, options_i);
}

bool OXAString::BeginsWith(const OXAString& other_i, OXAUInt32 options_i) const
{
    return BeginsWith(other_i.GetCStringAccess(), other_i.GetLength(), options_i);
}

bool OXAString::BeginsWith(const char* other_i, OXAUInt32 options_i) const
{
    return BeginsWith(other_i, TextLength(other_i), options_i);
}

bool OXAString::BeginsWith(const unsigned char* pascalOther_i, OXAUInt32 options_i) const
{
    return BeginsWith(PascalBytes(pascalOther_i), PascalLength(pascalOther_i), options_i);
}

bool OXAString::BeginsWith(char other_i, OXAUInt32 options_i) const
{
    return BeginsWith(&other_i, 1, options_i);
}

bool OXAString::EndsWith(const void* other_i, OXAUInt32 otherLength_i, OXAUInt32 options_i) const
{
    if (!other_i || otherLength_i == 0 || otherLength_i > GetLength())
        return false;
    // The length test above ensures that this start does not fall before the first byte.
    const OXAUInt8* tail = reinterpret_cast<const OXAUInt8*>(GetCStringAccess()) + GetLength() - otherLength_i;
    return BytesEqual(tail, static_cast<const OXAUInt8*>(other_i), otherLength_i, options_i);
}

bool OXAString::EndsWith(const OXAString& other_i, OXAUInt32 options_i) const
{
    return EndsWith(other_i.GetCStringAccess(), other_i.GetLength(), options_i);
}

bool OXAString::EndsWith(const char* other_i, OXAUInt32 options_i) const
{
    return EndsWith(other_i, TextLength(other_i), options_i);
}

bool OXAString::EndsWith(const unsigned char* pascalOther_i, OXAUInt32 options_i) const
{
    return EndsWith(PascalBytes(pascalOther_i), PascalLength(pascalOther_i), options_i);
}

bool OXAString::EndsWith(char other_i, OXAUInt32 options_i) const
{
    return EndsWith(&other_i, 1, options_i);
}

// Maps a range of bytes through a 256-entry table. The range is cut at the end of the string, and
// the length does not change because one byte replaces one byte.
OXAString& OXAString::ConvertCase(OXAUInt32 start_i, OXAUInt32 count_i, const OXAUInt8* map_i)
{
    const OXAUInt32 length = GetLength();
    if (start_i >= length)
        return *this;
    if (count_i > length - start_i)
        count_i = length - start_i;
    // Unshare only when a byte really changes.
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(GetCStringAccess());
    OXAUInt32 first = start_i;
    const OXAUInt32 end = start_i + count_i;
    // Finds the first byte the map would change. If there is none, the string keeps sharing its
    // block and nothing is copied.
    while (first < end && map_i[bytes[first]] == bytes[first])
        ++first;
    if (first == end)
        return *this;
    MakeUnique();
    // Fetched again because MakeUnique may have moved the value to a new block, leaving the
    // earlier pointer out of date.
    OXAUInt8* writable = reinterpret_cast<OXAUInt8*>(myStringRepresentation->GetBaseAddress());
    for (OXAUInt32 i = first; i < end; ++i)
        writable[i] = map_i[writable[i]];
    return *this;
}

OXAString& OXAString::ConvertToLowercase(OXAUInt32 start_i, OXAUInt32 count_i)
{
    return ConvertCase(start_i, count_i, ourLowercaseCharacterMap);
}

OXAString& OXAString::ConvertToUppercase(OXAUInt32 start_i, OXAUInt32 count_i)
{
    return ConvertCase(start_i, count_i, ourUppercaseCharacterMap);
}

// The whole value must equal one of the words, ignoring case. "YES" is true, while "yes " with a
// blank, "2" and the empty string are false.
OXAString::operator bool() const
{
    static const char* const kTrueWords[] = {"true", "t", "yes", "y", "on", "1"};
    for (const char* word : kTrueWords)
        if (CompareTo(word, kOXAIgnoreCase) == kOXAEqual)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Trimming

namespace {

bool InSet(const char* set_i, OXAUInt32 setLength_i, char byte_i)
{
    // The explicit length keeps the set's terminator out of the search, so a zero byte in the
    // string is not trimmed by accident.
    return std::memchr(set_i, byte_i, setLength_i) != nullptr;
}

}  // namespace

// Returns the number of bytes really removed, which is less than count_i when the string is
// shorter.
OXAUInt32 OXAString::TrimLeft(OXAUInt32 count_i)
{
    if (count_i > GetLength())
        count_i = GetLength();
    RemoveSubstring(0, count_i);
    return count_i;
}

OXAUInt32 OXAString::TrimRight(OXAUInt32 count_i)
{
    if (count_i > GetLength())
        count_i = GetLength();
    // With a count of 0 the start equals the length, which RemoveSubstring takes as nothing to do.
    RemoveSubstring(GetLength() - count_i, count_i);
    return count_i;
}

OXAUInt32 OXAString::TrimLeft(char character_i, OXAUInt32 maximum_i)
{
    return TrimRunLeft(&character_i, 1, maximum_i);
}

OXAUInt32 OXAString::TrimRight(char character_i, OXAUInt32 maximum_i)
{
    return TrimRunRight(&character_i, 1, maximum_i);
}

OXAUInt32 OXAString::TrimLeft(const char* set_i, OXAUInt32 maximum_i)
{
    return TrimRunLeft(set_i, TextLength(set_i), maximum_i);
}

OXAUInt32 OXAString::TrimRight(const char* set_i, OXAUInt32 maximum_i)
{
    return TrimRunRight(set_i, TextLength(set_i), maximum_i);
}

// Counts the leading bytes that belong to the set, in whatever order they occur, then removes them
// in one go. Trimming "xyxa" with the set "xy" leaves "a" and returns 3.
OXAUInt32 OXAString::TrimRunLeft(const char* set_i, OXAUInt32 setLength_i, OXAUInt32 maximum_i)
{
    const char* bytes = GetCStringAccess();
    OXAUInt32 limit = maximum_i < GetLength() ? maximum_i : GetLength();
    OXAUInt32 run = 0;
    while (run < limit && InSet(set_i, setLength_i, bytes[run]))
        ++run;
    return TrimLeft(run);
}

OXAUInt32 OXAString::TrimRunRight(const char* set_i, OXAUInt32 setLength_i, OXAUInt32 maximum_i)
{
    const char* bytes = GetCStringAccess();
    const OXAUInt32 length = GetLength();
    OXAUInt32 limit = maximum_i < length ? maximum_i : length;
    OXAUInt32 run = 0;
    // run stays below the length, so the index reaches 0 at the lowest.
    while (run < limit && InSet(set_i, setLength_i, bytes[length - 1 - run]))
        ++run;
    return TrimRight(run);
}

// The maximum applies to each end separately. Three blanks with a maximum of 2 lose two on the
// right and the last one on the left, giving 3. Trimming the right end first leaves fewer bytes to
// shift when the left end goes.
OXAUInt32 OXAString::Trim(char character_i, OXAUInt32 maximum_i)
{
    OXAUInt32 removed = TrimRight(character_i, maximum_i);
    return removed + TrimLeft(character_i, maximum_i);
}

OXAUInt32 OXAString::Trim(const char* set_i, OXAUInt32 maximum_i)
{
    OXAUInt32 removed = TrimRight(set_i, maximum_i);
    return removed + TrimLeft(set_i, maximum_i);
}

// ---------------------------------------------------------------------------
// Replacing and cutting

OXASInt32 OXAString::ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const void* replacement_i,
                                      OXAUInt32 replacementLength_i)
{
    const OXAUInt32 length = GetLength();
    // A start at or past the end changes nothing, so this method cannot append; Insert does that.
    if (start_i >= length)
        return 0;
    if (count_i > length - start_i)
        count_i = length - start_i;
    if (!replacement_i)
        replacementLength_i = 0;
    // Tests the room left after the cut, before newLength is computed, since the addition could
    // otherwise wrap.
    if (replacementLength_i > kOXAToEnd - (length - count_i))
        throw OXAObject::MemoryAllocationFailure();
    const OXAUInt32 newLength = length - count_i + replacementLength_i;
    const OXAUInt32 tail = length - start_i - count_i;
    // Asks for the larger of the two lengths. With a shorter newLength the copy of a shared block
    // would lose the end of the tail before it could be moved.
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, newLength > length ? newLength : length,
                                            myInlineStorage);
    char* bytes = myStringRepresentation->GetBaseAddress();
    // The tail moves before the replacement is written, or it could be overwritten. Replacing 2
    // bytes at offset 1 of "abcdef" with "XYZ" moves "def" from 3 to 4 and gives "aXYZdef".
    std::memmove(bytes + start_i + replacementLength_i, bytes + start_i + count_i, tail);
    if (replacementLength_i)
        std::memcpy(bytes + start_i, replacement_i, replacementLength_i);
    // Sets the real length, as the value may still have the longer one requested above.
    myStringRepresentation->SetLength(newLength);
    bytes[newLength] = 0;
    // The change in length: positive when the string grew, negative when it shrank. It is 1 for
    // the "aXYZdef" case.
    return static_cast<OXASInt32>(static_cast<OXASInt64>(newLength) - static_cast<OXASInt64>(length));
}

OXASInt32 OXAString::ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const OXAString& replacement_i)
{
    if (replacement_i.myStringRepresentation == myStringRepresentation) {
        // The copy holds a second reference, so the edit has to work on a new block while the
        // replacement's bytes stay as they were.
        OXAString replacement(replacement_i);
        return ReplaceSubstring(start_i, count_i, replacement.GetCStringAccess(), replacement.GetLength());
    }
    return ReplaceSubstring(start_i, count_i, replacement_i.GetCStringAccess(), replacement_i.GetLength());
}

OXASInt32 OXAString::ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const char* replacement_i)
{
    return ReplaceSubstring(start_i, count_i, replacement_i, TextLength(replacement_i));
}

OXASInt32 OXAString::ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const unsigned char* pascalReplacement_i)
{
    return ReplaceSubstring(start_i, count_i, PascalBytes(pascalReplacement_i), PascalLength(pascalReplacement_i));
}

OXASInt32 OXAString::ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, char replacement_i)
{
    return ReplaceSubstring(start_i, count_i, &replacement_i, 1);
}

// Repeats Find and ReplaceSubstring and returns the number of replacements. pattern_i is read
// again on each round, so it must not point into this string; the overload for OXAString copies
// its pattern for this reason.
OXAUInt32 OXAString::ReplaceAll(const void* pattern_i, OXAUInt32 patternLength_i, const OXAString& replacement_i,
                                OXAUInt32 options_i)
{
    // Keeps the replacement's bytes steady even when the caller passes this same string.
    const OXAString replacement(replacement_i);
    const OXAUInt32 m = patternLength_i;
    const OXAUInt32 r = replacement.GetLength();
    const bool backward = (options_i & kOXASearchBackward) != 0;
    const bool searchReplacement = (options_i & kOXASearchReplacement) != 0;
    // Only the flags for case and direction go on to Find; kOXASearchReplacement is handled by
    // this loop.
    const OXAUInt32 findOptions = options_i & (kOXAIgnoreCase | kOXASearchBackward);
    if (!pattern_i || m == 0)
        return 0;
    // A replacement that holds the pattern would match its own bytes forever:
    // such a match is skipped. Backward, a match may also form across a
    // replacement's end; when replacements are not shorter than the pattern
    // nothing else guarantees progress, so the count is bounded by the
    // original length (every intended use stays far below it).
    const bool recreatesPattern = replacement.Contains(pattern_i, m, options_i & kOXAIgnoreCase);
    const bool bounded = backward && r >= m;
    const OXAUInt32 bound = GetLength();

    OXAUInt32 count = 0;
    OXAUInt32 position = backward ? kOXAToEnd : 0;
    OXAUInt32 found = 0;
    OXAUInt32 lastReplacement = 0;
    while (Find(pattern_i, m, position, kOXAToEnd, findOptions, found)) {
        // True when the match lies wholly inside the last replacement. recreatesPattern implies r
        // >= m, so r - m cannot wrap. Going backward, the new position makes the window start one
        // byte before the replacement: with m = 3 and a replacement at 5 it is 6, for a window of
        // 4 to 6.
        if (count > 0 && recreatesPattern && found >= lastReplacement && found - lastReplacement <= r - m) {
            // Inside the last replacement: look past it (forward) or before it.
            if (!backward)
                position = lastReplacement + r;
            else if (lastReplacement + m >= 2)
                position = lastReplacement + m - 2;
            else
                break;
            if (!Find(pattern_i, m, position, kOXAToEnd, findOptions, found))
                break;
        }
        ReplaceSubstring(found, m, replacement.GetCStringAccess(), r);
        ++count;
        lastReplacement = found;
        // Forward, found + r resumes behind the new bytes, while found lets them take part in
        // further matches. Replacing "a" with "aa" in "ba" gives "baa" and a count of 1 either
        // way, thanks to the skip above.
        position = searchReplacement ? found : found + r;
        if (bounded && count >= bound)
            break;
    }
    return count;
}

OXAUInt32 OXAString::ReplaceAll(const OXAString& pattern_i, const OXAString& replacement_i, OXAUInt32 options_i)
{
    const OXAString pattern(pattern_i);
    return ReplaceAll(pattern.GetCStringAccess(), pattern.GetLength(), replacement_i, options_i);
}

OXAUInt32 OXAString::ReplaceAll(const char* pattern_i, const OXAString& replacement_i, OXAUInt32 options_i)
{
    return ReplaceAll(pattern_i, TextLength(pattern_i), replacement_i, options_i);
}

OXAUInt32 OXAString::ReplaceAll(const unsigned char* pascalPattern_i, const OXAString& replacement_i,
                                OXAUInt32 options_i)
{
    return ReplaceAll(PascalBytes(pascalPattern_i), PascalLength(pascalPattern_i), replacement_i, options_i);
}

OXAUInt32 OXAString::ReplaceAll(char pattern_i, const OXAString& replacement_i, OXAUInt32 options_i)
{
    return ReplaceAll(&pattern_i, 1, replacement_i, options_i);
}

OXAString& OXAString::RemoveSubstring(OXAUInt32 start_i, OXAUInt32 count_i)
{
    const OXAUInt32 length = GetLength();
    // Leaves early so that removing nothing does not unshare the value.
    if (start_i >= length || count_i == 0)
        return *this;
    if (count_i > length - start_i)
        count_i = length - start_i;
    ReplaceSubstring(start_i, count_i, nullptr, 0);
    return *this;
}

// The removed bytes are saved before they are cut out. removed_o must be another string, since it
// is emptied before the substring is read.
OXAString& OXAString::RemoveSubstring(OXAUInt32 start_i, OXAUInt32 count_i, OXAString& removed_o)
{
    removed_o.Empty();
    removed_o = GetSubstring(start_i, count_i);
    return RemoveSubstring(start_i, count_i);
}

OXAString OXAString::GetSubstring(OXAUInt32 start_i, OXAUInt32 count_i) const
{
    const OXAUInt32 length = GetLength();
    if (start_i >= length)
        return OXAString();
    if (count_i > length - start_i)
        count_i = length - start_i;
    // Taking the whole string returns a copy of it, which shares a heap block instead of
    // duplicating the bytes.
    if (start_i == 0 && count_i == length)
        return *this;
    return OXAString(GetCStringAccess() + start_i, count_i);
}

OXAString& OXAString::Reverse()
{
    if (GetLength() < 2)
        return *this;
    // Reversal happens in place, so a shared block must be split off first. It works on bytes, and
    // embedded zeros move like the rest.
    MakeUnique();
    char* bytes = myStringRepresentation->GetBaseAddress();
    std::reverse(bytes, bytes + GetLength());
    return *this;
}
