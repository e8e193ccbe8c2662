// Byte strings with a shared, copy-on-write representation.
//
// An OXAString holds bytes with no encoding conversion; it is always
// NUL-terminated (so it can be handed to C calls) and may also hold NUL bytes
// inside. Copies share one reference-counted OXAStringRepresentation; a string
// unshares (copies its bytes) before it changes. A value of fewer than 32
// bytes made in a string is kept in the string object itself (no allocation);
// a copy or move of it copies those bytes, so a pointer into such a value
// (GetCStringAccess) is not carried over to the string it was moved into. Letter case follows the
// Mac OS Roman tables (ourUppercaseCharacterMap, ourLowercaseCharacterMap).
//
// Text comes in five forms and most operations take each: an OXAString, a
// NUL-terminated text (const char*), a length-prefixed byte string
// (const unsigned char*: first byte the length 0..255, then the bytes), one
// character, and an address with a byte count. Offsets, lengths and counts are
// unsigned 32-bit; kOXAToEnd as a count means "up to the end" and as an
// insertion offset "at the end".
//
// Option words (bits shared by every text operation):
//   kOXAIgnoreCase (1)        compare after mapping through the upper-case table
//   kOXASearchBackward (2)    Find and ReplaceAll search backward
//   kOXASearchReplacement (4) ReplaceAll searches again from each replacement
//
// Ownership: a string owns one reference to its representation. A raw address
// passed to Insert/Assign must not point into this string's own storage; an
// OXAString argument may be the string itself.
//
// Failures: an exhausted heap throws OXAObject::MemoryAllocationFailure out of
// the growing operation and the string keeps its previous value. Fatal
// invariant reports: an offset at or past the length in operator[], GetAt and
// SetAt; ReleaseBuffer without GetBuffer or with a length not below the
// capacity.
//
// Thread safety: one OXAString object belongs to one thread at a time (or is
// guarded by a lock). Reference counts are atomic, so copies that share one
// representation may live and die in different threads: a protected
// container's copy of a caller's string, or the copy it hands out under its
// lock. The shared empty value is not counted.
#ifndef OXASTRING_H
#define OXASTRING_H

#include "OXABuffer.h"

#include <atomic>
#include <cstring>
#include <new>

// Comparison results of CompareTo.
constexpr OXAUInt32 kOXALess = OXA_FCC("Less");
constexpr OXAUInt32 kOXAEqual = OXA_FCC("Equ ");
constexpr OXAUInt32 kOXAGreater = OXA_FCC("Grtr");

// Option bits of searches, comparisons and replacements.
constexpr OXAUInt32 kOXAIgnoreCase = 1;
constexpr OXAUInt32 kOXASearchBackward = 2;
constexpr OXAUInt32 kOXASearchReplacement = 4;

// The storage of a string value; used by OXAString only. One block from
// OXAObject::MemoryAllocator holds this header and, right after it, the
// bytes: one allocation and one release per value. A short value's header
// and bytes lie inside its OXAString instead (inline): never shared, never
// released. The capacity (GetSize) is
// always greater than the length (the byte at the length is 0).
class OXAStringRepresentation
{
public:
    OXAStringRepresentation(const OXAStringRepresentation&) = delete;
    OXAStringRepresentation& operator=(const OXAStringRepresentation&) = delete;

    // A new representation: capacity CapacityForLength(length_i), no fill,
    // count 1, not locked, terminator at length_i.
    static OXAStringRepresentation* Create(OXAUInt32 length_i);

    void IncrementReferenceCount()
    {
        if (!IsPermanent())
            myReferenceCount.fetch_add(1, std::memory_order_relaxed);
    }
    // The decrement that reaches 0 releases the representation. The empty
    // value is told by its address, so that wherever the compiler knows a
    // string holds it, the release is provably never reached. A sole owner
    // needs no atomic decrement: nobody else can take a reference to it.
    void DecrementReferenceCount()
    {
        if (IsPermanent() || IsInline())
            return;
        if (myReferenceCount.load(std::memory_order_acquire) == 1 ||
            myReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Release();
    }
    // The permanent empty value is never unique: nobody writes into it.
    bool IsUnique() const { return !IsPermanent() && myReferenceCount.load(std::memory_order_acquire) == 1; }

    char* GetBaseAddress() const
    {
        return reinterpret_cast<char*>(const_cast<OXAStringRepresentation*>(this) + 1);
    }
    OXAUInt32 GetLength() const { return myLength; }
    // The capacity: bytes of storage, terminator included.
    OXAUInt32 GetSize() const { return myCapacity; }
    // Writes no terminator.
    void SetLength(OXAUInt32 length_i) { myLength = length_i; }
    // Lies inside its string object (the string copies it rather than share).
    bool IsInline() const { return myBlockOffset == kInlineMark; }
    void Lock(bool locked_i) { myIsLocked = locked_i; }
    bool IsLocked() const { return myIsLocked; }

    // The bytes an inline representation holds: the capacity a short value
    // would get from the allocator, so capacities read the same either way.
    static constexpr OXAUInt32 kInlineCapacity = 32;
    // Where the string's inline representation goes (kInlineStorageSize bytes
    // aligned as this class); its value starts empty.
    static OXAStringRepresentation* MakeInline(void* storage_i)
    {
        return ::new (storage_i) OXAStringRepresentation(kInlineCapacity, kInlineMark);
    }

    // The functions below take the owning string's inline storage
    // (inline_i): a new value that fits goes there instead of to the heap.
    // Leaves the referenced representation unique, of length length_i, with its
    // terminator at length_i; the first min(old length, length_i) bytes survive.
    static void MakeUniqueCopy(OXAStringRepresentation*& stringRepresentation_io, OXAUInt32 length_i,
                               void* inline_i);
    // Leaves the referenced representation unique, holding a copy of count_i
    // bytes from address_i (which may lie in its own storage) and its
    // terminator; the old bytes are not copied first.
    static void AssignBytes(OXAStringRepresentation*& stringRepresentation_io, const void* address_i,
                            OXAUInt32 count_i, void* inline_i);
    // Room for size_i bytes plus the terminator; value and length unchanged.
    static void ReserveSize(OXAStringRepresentation*& stringRepresentation_io, OXAUInt32 size_i, void* inline_i);
    // The shared empty value. It and its bytes are in static storage and never
    // destroyed (its count is not kept), so strings in other statics may refer
    // to it while the process ends, and unloading a module's copy of the
    // foundation leaves nothing of it on the heap.
    static inline OXAStringRepresentation* GetEmptyStringRepresentation();

    // A new buffer of exactly the length holding the bytes (no terminator).
    OXABuffer GetValueBuffer() const;

    // The capacity for a value of length_i bytes: (length_i + 32) & ~31.
    static OXAUInt32 CapacityForLength(OXAUInt32 length_i);
    // The capacity when a unique value of capacity size_i must hold length_i
    // bytes: at least doubled, so that a string appended to piece by piece is
    // copied a bounded number of times per byte.
    static OXAUInt32 GrownCapacity(OXAUInt32 size_i, OXAUInt32 length_i);

private:
    // myBlockOffset of an inline representation (a heap block's offset is
    // below the header's alignment).
    static constexpr OXAUInt8 kInlineMark = 0xFF;

    // Storage of the shared empty value: header and bytes, constant-initialised.
    struct PermanentStorage;
    static PermanentStorage ourEmptyStringStorage;

    struct PermanentTag {};
    constexpr explicit OXAStringRepresentation(PermanentTag) : myCapacity(32) {}
    OXAStringRepresentation(OXAUInt32 capacity_i, OXAUInt8 blockOffset_i)
        : myCapacity(capacity_i), myBlockOffset(blockOffset_i)
    {
    }
    // A block for a representation of this capacity; length 0, no terminator.
    static OXAStringRepresentation* Allocate(OXAUInt32 capacity_i);
    // The inline storage when given and the capacity is the inline one,
    // otherwise a block.
    static OXAStringRepresentation* Allocate(OXAUInt32 capacity_i, void* inline_i)
    {
        return inline_i && capacity_i == kInlineCapacity ? MakeInline(inline_i) : Allocate(capacity_i);
    }
    // Gives the block back to the allocator.
    void Release();

    bool IsPermanent() const { return this == GetEmptyStringRepresentation(); }

    OXAUInt32 myLength = 0;
    OXAUInt32 myCapacity;
    std::atomic<OXAUInt32> myReferenceCount{1};
    bool myIsLocked = false;
    // How far the header lies past the start of its block (alignment).
    OXAUInt8 myBlockOffset = 0;
};

struct OXAStringRepresentation::PermanentStorage
{
    constexpr PermanentStorage() : myRepresentation(PermanentTag()) {}

    OXAStringRepresentation myRepresentation;
    char myBytes[32] = {};
};

inline OXAStringRepresentation* OXAStringRepresentation::GetEmptyStringRepresentation()
{
    return &ourEmptyStringStorage.myRepresentation;
}

class OXAString : public OXAObject
{
public:
    // Construction. A null text gives the empty string.
    OXAString() : myStringRepresentation(OXAStringRepresentation::GetEmptyStringRepresentation()) {}
    OXAString(const char* text_i);
    explicit OXAString(const unsigned char* pascalString_i);
    OXAString(const void* address_i, OXAUInt32 count_i);
    explicit OXAString(char character_i);
    OXAString(char character_i, OXAUInt32 count_i);
    // "yes" or "no".
    explicit OXAString(bool value_i);
    OXAString(const OXAString& other_i) : OXAObject(other_i), myStringRepresentation(other_i.myStringRepresentation)
    {
        if (myStringRepresentation->IsInline())
            CopyInline(*other_i.myStringRepresentation);
        else
            myStringRepresentation->IncrementReferenceCount();
    }
    OXAString(OXAString&& other_i) noexcept
        : OXAObject(other_i), myStringRepresentation(OXAStringRepresentation::GetEmptyStringRepresentation())
    {
        TakeValue(other_i);
    }
    ~OXAString() override { myStringRepresentation->DecrementReferenceCount(); }

    // Assignment; each gives the string itself.
    OXAString& Assign(const OXAString& other_i);
    OXAString& Assign(const char* text_i);
    OXAString& Assign(const unsigned char* pascalString_i);
    OXAString& Assign(const void* address_i, OXAUInt32 count_i);
    OXAString& Assign(char character_i);
    OXAString& Assign(bool value_i);
    OXAString& operator=(const OXAString& other_i) { return Assign(other_i); }
    OXAString& operator=(OXAString&& other_i) noexcept
    {
        // Into the empty value (a result handed on) the other's value is
        // only taken: the other gets the empty value, as a trade would give it.
        if (myStringRepresentation == OXAStringRepresentation::GetEmptyStringRepresentation()) {
            TakeValue(other_i);
            return *this;
        }
        return TradeValues(other_i);
    }
    OXAString& operator=(const char* text_i) { return Assign(text_i); }
    OXAString& operator=(char character_i) { return Assign(character_i); }
    OXAString& operator=(bool value_i) { return Assign(value_i); }
    // Any other pointer would silently pick the boolean form.
    OXAString& operator=(const void*) = delete;
    // Shares the empty value again; only a value on the heap costs a call.
    OXAString& Empty()
    {
        OXAStringRepresentation* const empty = OXAStringRepresentation::GetEmptyStringRepresentation();
        if (myStringRepresentation != empty && !IsValueInline())
            ReleaseValue();
        myStringRepresentation = empty;
        return *this;
    }

    // Insertion; an offset past the length (kOXAToEnd) appends.
    OXAString& Insert(const void* address_i, OXAUInt32 count_i, OXAUInt32 offset_i);
    OXAString& Insert(const OXAString& other_i, OXAUInt32 offset_i);
    OXAString& Insert(const char* text_i, OXAUInt32 offset_i);
    OXAString& Insert(const unsigned char* pascalString_i, OXAUInt32 offset_i);
    OXAString& Insert(char character_i, OXAUInt32 offset_i);
    OXAString& Append(const OXAString& other_i) { return Insert(other_i, kOXAToEnd); }
    OXAString& Append(const char* text_i) { return Insert(text_i, kOXAToEnd); }
    OXAString& Append(char character_i) { return Insert(character_i, kOXAToEnd); }
    OXAString& Append(const void* address_i, OXAUInt32 count_i) { return Insert(address_i, count_i, kOXAToEnd); }
    OXAString& Prepend(const OXAString& other_i) { return Insert(other_i, 0); }
    OXAString& Prepend(const char* text_i) { return Insert(text_i, 0); }
    OXAString& Prepend(char character_i) { return Insert(character_i, 0); }
    OXAString& operator+=(const OXAString& other_i) { return Insert(other_i, kOXAToEnd); }
    OXAString& operator+=(const char* text_i) { return Insert(text_i, kOXAToEnd); }
    OXAString& operator+=(char character_i) { return Insert(character_i, kOXAToEnd); }
    OXAString& operator<<(const OXAString& other_i) { return Insert(other_i, kOXAToEnd); }
    // A new string: this one followed by the other; this one is unchanged.
    OXAString operator+(const OXAString& other_i) const;
    OXAString operator+(const char* text_i) const;

    // Length and elements.
    OXAUInt32 GetLength() const { return myStringRepresentation->GetLength(); }
    bool IsEmpty() const { return GetLength() == 0; }
    bool IsNotEmpty() const { return GetLength() != 0; }
    // The byte at offset_i; an offset at or past the length is fatal.
    char GetAt(OXAUInt32 offset_i) const
    {
        if (offset_i >= GetLength())
            ReportOffsetPastLength();
        return myStringRepresentation->GetBaseAddress()[offset_i];
    }
    char operator[](OXAUInt32 offset_i) const { return GetAt(offset_i); }
    // Unshares, then writes the byte; an offset at or past the length is fatal.
    void SetAt(OXAUInt32 offset_i, char character_i);
    // The capacity of the storage (bytes, terminator included).
    OXAUInt32 GetCapacity() const { return myStringRepresentation->GetSize(); }

    // Raw access.
    // Whether the value lies in the string object itself: then
    // OXAStringRepresentation::kInlineCapacity bytes are readable from
    // GetCStringAccess(), whatever the length.
    bool IsValueInline() const { return myStringRepresentation == static_cast<const void*>(myInlineStorage); }
    // NUL-terminated bytes; valid until the string next changes or dies.
    const char* GetCStringAccess() const { return myStringRepresentation->GetBaseAddress(); }
    // Copies at most size_i - 1 bytes and a 0; a null destination copies
    // nothing. Gives the number of bytes copied (terminator not counted).
    OXAUInt32 GetCString(char* destination_o, OXAUInt32 size_i) const;
    // Writes the count (min(length, maximum)) and then that many bytes; no
    // terminator. Gives the count.
    OXAUInt32 GetPascalString(unsigned char* destination_o, OXAUInt8 maximum_i) const;
    // A new buffer of exactly the length holding the bytes.
    operator OXABuffer() const;
    // Unshares to length_i bytes and locks the storage; the caller may write
    // up to GetCapacity() - 1 bytes, then calls ReleaseBuffer. Null while
    // already locked.
    char* GetBuffer(OXAUInt32 length_i);
    // Ends GetBuffer: the length becomes length_i, or with -1 the number of
    // bytes before the first 0 byte.
    void ReleaseBuffer(OXASInt32 length_i = -1);
    // Unshares and sets the length (first bytes kept, terminator written).
    char* ReserveLength(OXAUInt32 length_i);
    // Room for size_i bytes plus the terminator; value and length unchanged.
    void Reserve(OXAUInt32 size_i);
    void MakeUnique();
    void MakeUnique(OXAUInt32 length_i);

    // Searching. Gives true and found_o (offset from the start of the string)
    // when the pattern occurs inside the region of searchLength_i bytes from
    // start_i (forward), or inside the region of searchLength_i bytes ending
    // at start_i, the match ending at or before start_i (kOXASearchBackward).
    // found_o is unchanged when nothing is found.
    bool Find(const void* pattern_i, OXAUInt32 patternLength_i, OXAUInt32 start_i, OXAUInt32 searchLength_i,
              OXAUInt32 options_i, OXAUInt32& found_o) const;
    bool Find(const OXAString& pattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i, OXAUInt32 options_i,
              OXAUInt32& found_o) const;
    bool Find(const char* pattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i, OXAUInt32 options_i,
              OXAUInt32& found_o) const;
    bool Find(const unsigned char* pascalPattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i,
              OXAUInt32 options_i, OXAUInt32& found_o) const;
    bool Find(char pattern_i, OXAUInt32 start_i, OXAUInt32 searchLength_i, OXAUInt32 options_i,
              OXAUInt32& found_o) const;
    bool Contains(const void* pattern_i, OXAUInt32 patternLength_i, OXAUInt32 options_i) const;
    bool Contains(const OXAString& pattern_i, OXAUInt32 options_i = 0) const;
    bool Contains(const char* pattern_i, OXAUInt32 options_i = 0) const;
    bool Contains(const unsigned char* pascalPattern_i, OXAUInt32 options_i = 0) const;
    bool Contains(char pattern_i, OXAUInt32 options_i = 0) const;

    // Comparison: kOXALess, kOXAEqual or kOXAGreater; bytes compare as signed
    // 8-bit numbers, a proper prefix orders first.
    OXAUInt32 CompareTo(const void* other_i, OXAUInt32 otherLength_i, OXAUInt32 options_i) const;
    OXAUInt32 CompareTo(const OXAString& other_i, OXAUInt32 options_i = 0) const;
    OXAUInt32 CompareTo(const char* other_i, OXAUInt32 options_i = 0) const;
    OXAUInt32 CompareTo(const unsigned char* pascalOther_i, OXAUInt32 options_i = 0) const;
    OXAUInt32 CompareTo(char other_i, OXAUInt32 options_i = 0) const;
    bool operator==(const OXAString& other_i) const { return CompareTo(other_i) == kOXAEqual; }
    bool operator!=(const OXAString& other_i) const { return CompareTo(other_i) != kOXAEqual; }
    bool operator<(const OXAString& other_i) const { return CompareTo(other_i) == kOXALess; }
    bool operator>(const OXAString& other_i) const { return CompareTo(other_i) == kOXAGreater; }
    bool operator==(const char* other_i) const { return CompareTo(other_i) == kOXAEqual; }
    bool operator!=(const char* other_i) const { return CompareTo(other_i) != kOXAEqual; }
    bool operator<(const char* other_i) const { return CompareTo(other_i) == kOXALess; }
    bool operator>(const char* other_i) const { return CompareTo(other_i) == kOXAGreater; }

    // Prefix and suffix tests; an empty other, or one longer than the string,
    // gives false.
    bool BeginsWith(const void* other_i, OXAUInt32 otherLength_i, OXAUInt32 options_i) const;
    bool BeginsWith(const OXAString& other_i, OXAUInt32 options_i = 0) const;
    bool BeginsWith(const char* other_i, OXAUInt32 options_i = 0) const;
    bool BeginsWith(const unsigned char* pascalOther_i, OXAUInt32 options_i = 0) const;
    bool BeginsWith(char other_i, OXAUInt32 options_i = 0) const;
    bool EndsWith(const void* other_i, OXAUInt32 otherLength_i, OXAUInt32 options_i) const;
    bool EndsWith(const OXAString& other_i, OXAUInt32 options_i = 0) const;
    bool EndsWith(const char* other_i, OXAUInt32 options_i = 0) const;
    bool EndsWith(const unsigned char* pascalOther_i, OXAUInt32 options_i = 0) const;
    bool EndsWith(char other_i, OXAUInt32 options_i = 0) const;

    // Letter case of a range (a start past the length does nothing; the count
    // is cut to the end) or of the whole string.
    OXAString& ConvertToLowercase(OXAUInt32 start_i, OXAUInt32 count_i);
    OXAString& ConvertToLowercase() { return ConvertToLowercase(0, kOXAToEnd); }
    OXAString& ConvertToUppercase(OXAUInt32 start_i, OXAUInt32 count_i);
    OXAString& ConvertToUppercase() { return ConvertToUppercase(0, kOXAToEnd); }

    // Truth value: the whole text is "true", "t", "yes", "y", "on" or "1" in
    // any letter case.
    explicit operator bool() const;

    // Trimming; each gives the number of bytes removed.
    OXAUInt32 TrimLeft(OXAUInt32 count_i);
    OXAUInt32 TrimRight(OXAUInt32 count_i);
    // The run of character_i, at most maximum_i bytes.
    OXAUInt32 TrimLeft(char character_i, OXAUInt32 maximum_i);
    OXAUInt32 TrimRight(char character_i, OXAUInt32 maximum_i);
    // The run of bytes found in the NUL-terminated set, at most maximum_i bytes.
    OXAUInt32 TrimLeft(const char* set_i, OXAUInt32 maximum_i);
    OXAUInt32 TrimRight(const char* set_i, OXAUInt32 maximum_i);
    // TrimRight then TrimLeft; the sum.
    OXAUInt32 Trim(char character_i, OXAUInt32 maximum_i);
    OXAUInt32 Trim(const char* set_i, OXAUInt32 maximum_i);

    // Replaces a range (cut to the end; a start past the length does nothing)
    // by the replacement; gives new length minus old length.
    OXASInt32 ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const void* replacement_i,
                               OXAUInt32 replacementLength_i);
    OXASInt32 ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const OXAString& replacement_i);
    OXASInt32 ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const char* replacement_i);
    OXASInt32 ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, const unsigned char* pascalReplacement_i);
    OXASInt32 ReplaceSubstring(OXAUInt32 start_i, OXAUInt32 count_i, char replacement_i);

    // Replaces every occurrence of the pattern; gives the number of
    // replacements. kOXASearchBackward works from the end; kOXASearchReplacement
    // searches again from each replacement's first byte. A match lying inside
    // a replacement that holds the pattern is skipped (it would never end),
    // and a backward replace by a text at least as long as the pattern stops
    // after as many replacements as the string had bytes.
    OXAUInt32 ReplaceAll(const void* pattern_i, OXAUInt32 patternLength_i, const OXAString& replacement_i,
                         OXAUInt32 options_i);
    OXAUInt32 ReplaceAll(const OXAString& pattern_i, const OXAString& replacement_i, OXAUInt32 options_i = 0);
    OXAUInt32 ReplaceAll(const char* pattern_i, const OXAString& replacement_i, OXAUInt32 options_i = 0);
    OXAUInt32 ReplaceAll(const unsigned char* pascalPattern_i, const OXAString& replacement_i,
                         OXAUInt32 options_i = 0);
    OXAUInt32 ReplaceAll(char pattern_i, const OXAString& replacement_i, OXAUInt32 options_i = 0);

    // Cuts a range out (cut to the end; a start past the length does nothing);
    // the second form gets the cut bytes (emptied first).
    OXAString& RemoveSubstring(OXAUInt32 start_i, OXAUInt32 count_i);
    OXAString& RemoveSubstring(OXAUInt32 start_i, OXAUInt32 count_i, OXAString& removed_o);
    // A copy of a range; this string is unchanged.
    OXAString GetSubstring(OXAUInt32 start_i, OXAUInt32 count_i) const;
    OXAString operator()(OXAUInt32 start_i, OXAUInt32 count_i) const { return GetSubstring(start_i, count_i); }
    // Reverses the bytes in place.
    OXAString& Reverse();

    // Mac OS Roman letter case, indexed by the unsigned byte value.
    static const OXAUInt8 ourUppercaseCharacterMap[256];
    static const OXAUInt8 ourLowercaseCharacterMap[256];

private:
    [[noreturn]] static void ReportOffsetPastLength();
    // Empty's release of a value on the heap.
    void ReleaseValue();
    OXAString& ConvertCase(OXAUInt32 start_i, OXAUInt32 count_i, const OXAUInt8* map_i);
    OXAUInt32 TrimRunLeft(const char* set_i, OXAUInt32 setLength_i, OXAUInt32 maximum_i);
    OXAUInt32 TrimRunRight(const char* set_i, OXAUInt32 setLength_i, OXAUInt32 maximum_i);
    // Makes the inline representation hold a copy of the source's value; the
    // one held before is not released.
    void CopyInline(const OXAStringRepresentation& source_i) noexcept
    {
        const OXAUInt32 length = source_i.GetLength();
        OXAStringRepresentation* representation = OXAStringRepresentation::MakeInline(myInlineStorage);
        // The source is another string's inline storage: all of it is there
        // to copy, and a copy of fixed size is a few moves, not a call.
        std::memcpy(representation->GetBaseAddress(), source_i.GetBaseAddress(),
                    OXAStringRepresentation::kInlineCapacity);
        representation->SetLength(length);
        myStringRepresentation = representation;
    }
    // While this string holds the empty value: takes the other's value and
    // leaves it the empty value (the other may be this string).
    void TakeValue(OXAString& other_i) noexcept
    {
        OXAStringRepresentation* const taken = other_i.myStringRepresentation;
        other_i.myStringRepresentation = OXAStringRepresentation::GetEmptyStringRepresentation();
        if (taken->IsInline())
            CopyInline(*taken);
        else
            myStringRepresentation = taken;
    }
    // The move assignment's trade of two values, neither of them the empty value.
    OXAString& TradeValues(OXAString& other_i) noexcept;

    static constexpr OXAUInt32 kInlineStorageSize =
        sizeof(OXAStringRepresentation) + OXAStringRepresentation::kInlineCapacity;

    OXAStringRepresentation* myStringRepresentation;
    // The inline representation's header and bytes, when it is the one used.
    alignas(OXAStringRepresentation) unsigned char myInlineStorage[kInlineStorageSize];
};

// A new string: the text followed by the string.
OXAString operator+(const char* text_i, const OXAString& string_i);

#endif
