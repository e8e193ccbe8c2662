#include "OXAString.h"

#include "OXADebug.h"

#include <cstdlib>
#include <cstring>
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
    return (length_i + 32) & ~static_cast<OXAUInt32>(31);
}

OXAStringRepresentation::OXAStringRepresentation(OXAUInt32 length_i)
    : OXABuffer(CapacityForLength(length_i), 0), myLength(length_i)
{
    GetBaseAddress()[length_i] = 0;
}

OXAStringRepresentation::OXAStringRepresentation(PermanentTag) : OXABuffer(32, kZeroFill), myIsPermanent(true)
{
}

OXAStringRepresentation::~OXAStringRepresentation() = default;

OXAStringRepresentation* OXAStringRepresentation::GetEmptyStringRepresentation()
{
    // Made once (thread-safe static initialisation) and never destroyed, so
    // strings in other statics may still refer to it at exit.
    static OXAStringRepresentation* const ourEmptyStringRepresentation =
        new OXAStringRepresentation(PermanentTag());
    OXA_ASSERT_POINTER(ourEmptyStringRepresentation);
    return ourEmptyStringRepresentation;
}

void OXAStringRepresentation::MakeUniqueCopy(OXAStringRepresentation*& stringRepresentation_io,
                                             OXAUInt32 length_i)
{
    OXA_ASSERT_REPRESENTATION_REFERENCE(stringRepresentation_io);
    OXAStringRepresentation* representation = stringRepresentation_io;
    if (representation->IsUnique()) {
        if (representation->GetSize() <= length_i)
            representation->SetSize(CapacityForLength(length_i), kPreserve);
        representation->SetLength(length_i);
    } else {
        OXAStringRepresentation* newStringRepresentation = new OXAStringRepresentation(length_i);
        OXA_ASSERT_POINTER(newStringRepresentation);
        OXAUInt32 kept = representation->GetLength() < length_i ? representation->GetLength() : length_i;
        std::memcpy(newStringRepresentation->GetBaseAddress(), representation->GetBaseAddress(), kept);
        representation->DecrementReferenceCount();
        stringRepresentation_io = representation = newStringRepresentation;
    }
    representation->GetBaseAddress()[length_i] = 0;
}

void OXAStringRepresentation::ReserveSize(OXAStringRepresentation*& stringRepresentation_io, OXAUInt32 size_i)
{
    OXA_ASSERT_REPRESENTATION_REFERENCE(stringRepresentation_io);
    OXAStringRepresentation* representation = stringRepresentation_io;
    OXAUInt32 length = representation->GetLength();
    if (representation->IsUnique()) {
        if (representation->GetSize() <= size_i)
            representation->SetSize(CapacityForLength(size_i), kPreserve);
        return;
    }
    OXAStringRepresentation* newStringRepresentation =
        new OXAStringRepresentation(size_i > length ? size_i : length);
    OXA_ASSERT_POINTER(newStringRepresentation);
    std::memcpy(newStringRepresentation->GetBaseAddress(), representation->GetBaseAddress(), length);
    newStringRepresentation->SetLength(length);
    newStringRepresentation->GetBaseAddress()[length] = 0;
    representation->DecrementReferenceCount();
    stringRepresentation_io = newStringRepresentation;
}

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

OXAUInt32 TextLength(const char* text_i)
{
    return text_i ? static_cast<OXAUInt32>(std::strlen(text_i)) : 0;
}

}  // namespace

OXAString::OXAString() : myStringRepresentation(OXAStringRepresentation::GetEmptyStringRepresentation())
{
}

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

OXAString::OXAString(char character_i, OXAUInt32 count_i) : OXAString()
{
    if (count_i == 0)
        return;
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, count_i);
    std::memset(myStringRepresentation->GetBaseAddress(), character_i, count_i);
}

OXAString::OXAString(bool value_i) : OXAString()
{
    Assign(value_i);
}

OXAString::OXAString(const OXAString& other_i)
    : OXAObject(other_i), myStringRepresentation(other_i.myStringRepresentation)
{
    myStringRepresentation->IncrementReferenceCount();
}

OXAString::OXAString(OXAString&& other_i) noexcept
    : OXAObject(other_i), myStringRepresentation(other_i.myStringRepresentation)
{
    other_i.myStringRepresentation = OXAStringRepresentation::GetEmptyStringRepresentation();
}

OXAString::~OXAString()
{
    myStringRepresentation->DecrementReferenceCount();
}

OXAString& OXAString::Assign(const OXAString& other_i)
{
    if (other_i.myStringRepresentation != myStringRepresentation) {
        other_i.myStringRepresentation->IncrementReferenceCount();
        myStringRepresentation->DecrementReferenceCount();
        myStringRepresentation = other_i.myStringRepresentation;
    }
    return *this;
}

OXAString& OXAString::operator=(OXAString&& other_i) noexcept
{
    if (&other_i != this)
        std::swap(myStringRepresentation, other_i.myStringRepresentation);
    return *this;
}

OXAString& OXAString::Assign(const char* text_i)
{
    if (!text_i)
        return Empty();
    return Assign(text_i, TextLength(text_i));
}

OXAString& OXAString::Assign(const unsigned char* pascalString_i)
{
    if (!pascalString_i)
        return Empty();
    return Assign(pascalString_i + 1, pascalString_i[0]);
}

OXAString& OXAString::Assign(const void* address_i, OXAUInt32 count_i)
{
    if (count_i == 0 || !address_i)
        return Empty();
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, count_i);
    // memmove: a shrinking assignment from this string's own bytes keeps its block.
    std::memmove(myStringRepresentation->GetBaseAddress(), address_i, count_i);
    return *this;
}

OXAString& OXAString::Assign(char character_i)
{
    return Assign(&character_i, 1);
}

OXAString& OXAString::Assign(bool value_i)
{
    return value_i ? Assign(kYes, 3) : Assign(kNo, 2);
}

OXAString& OXAString::Empty()
{
    myStringRepresentation->DecrementReferenceCount();
    myStringRepresentation = OXAStringRepresentation::GetEmptyStringRepresentation();
    return *this;
}

// ---------------------------------------------------------------------------
// Concatenation and insertion

OXAString& OXAString::Insert(const void* address_i, OXAUInt32 count_i, OXAUInt32 offset_i)
{
    if (count_i == 0 || !address_i)
        return *this;
    OXAUInt32 length = GetLength();
    if (count_i > kOXAToEnd - length)
        throw OXAObject::MemoryAllocationFailure();
    if (offset_i > length)
        offset_i = length;
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length + count_i);
    char* bytes = myStringRepresentation->GetBaseAddress();
    if (offset_i < length)
        std::memmove(bytes + offset_i + count_i, bytes + offset_i, length - offset_i);
    std::memcpy(bytes + offset_i, address_i, count_i);
    return *this;
}

OXAString& OXAString::Insert(const OXAString& other_i, OXAUInt32 offset_i)
{
    // A second reference keeps the source intact while this string unshares
    // (the source may be this string itself).
    OXAString source(other_i);
    return Insert(source.GetCStringAccess(), source.GetLength(), offset_i);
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
    std::abort();
}

void OXAString::SetAt(OXAUInt32 offset_i, char character_i)
{
    OXA_ASSERT_STATE(offset_i < GetLength());
    MakeUnique();
    myStringRepresentation->GetBaseAddress()[offset_i] = character_i;
}

OXAUInt32 OXAString::GetCString(char* destination_o, OXAUInt32 size_i) const
{
    if (!destination_o || size_i == 0)
        return 0;
    OXAUInt32 count = GetLength() < size_i - 1 ? GetLength() : size_i - 1;
    std::memcpy(destination_o, GetCStringAccess(), count);
    destination_o[count] = 0;
    return count;
}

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

char* OXAString::GetBuffer(OXAUInt32 length_i)
{
    if (myStringRepresentation->IsLocked())
        return nullptr;
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length_i);
    myStringRepresentation->Lock(true);
    return myStringRepresentation->GetBaseAddress();
}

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
    OXA_ASSERT_STATE_TEXT(stringLength >= 0 && stringLength < (OXASInt32)myStringRepresentation->GetSize(),
                          "(stringLength < (OXASInt32) myStringRepresentation->GetSize())");
    myStringRepresentation->SetLength(static_cast<OXAUInt32>(stringLength));
    myStringRepresentation->GetBaseAddress()[stringLength] = 0;
    myStringRepresentation->Lock(false);
}

char* OXAString::ReserveLength(OXAUInt32 length_i)
{
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length_i);
    return myStringRepresentation->GetBaseAddress();
}

void OXAString::Reserve(OXAUInt32 size_i)
{
    OXAStringRepresentation::ReserveSize(myStringRepresentation, size_i);
}

void OXAString::MakeUnique()
{
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, GetLength());
}

void OXAString::MakeUnique(OXAUInt32 length_i)
{
    OXAStringRepresentation::MakeUniqueCopy(myStringRepresentation, length_i);
}
