/*
 * Feeds typed key buffers to OXADatabaseRecordKey::Decode and checks the class, the value and the
 * identifier it decodes, or the status and text of its refusal. TextKey and NumberKey build the
 * buffers, the local Decode unpacks them into the call, and Describe turns a decoded key into one
 * string a table of cases can hold. One test walks the accepted combinations of buffer form and
 * field class, the other the refused ones. The cases share no state, since each round starts from
 * a fresh key.
 */
#include "OXADatabaseRecordKey.h"

#include "OXADatabase.h"
#include "OXADatabaseBufferTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The status is the same for both kinds of refusal tested here, so the refusal text is what tells
// a bad buffer from an unusable field class.
constexpr OXAUInt32 kWrongType = OXA_FCC("MITp");

typedef OXADatabaseField Field;

// A buffer of one of the forms MoveToRecord takes.
struct Buffer {
    // Nothing ties the form to the number of bytes, which lets the refusal cases pair a numeric
    // form with too few bytes.
    OXAUInt32 type;
    std::vector<char> bytes;
};

// No terminating zero is added, so the decoder has only the byte count to find the end by. An
// empty string gives a count of 0.
Buffer TextKey(const std::string& text_i)
{
    return {kOXABufferTypeText, std::vector<char>(text_i.begin(), text_i.end())};
}

template <class TValue>
Buffer NumberKey(OXAUInt32 type_i, TValue value_i)
{
    // The width of the argument's type sets the buffer length. Callers therefore cast, as in
    // OXAUInt32(40), so that the length fits the form they name.
    Buffer buffer{type_i, std::vector<char>(sizeof value_i)};
    std::memcpy(buffer.bytes.data(), &value_i, sizeof value_i);
    return buffer;
}

std::string Text(const OXAString& text_i)
{
    // Copies by length, so a zero byte inside the text would show up in a comparison instead of
    // cutting it short.
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// The decoded key in the form of its class.
std::string Describe(const OXADatabaseRecordKey& key_i)
{
    // The class name in front keeps equal values of different classes apart: "integer 12" and
    // "text 12" do not compare equal.
    switch (key_i.GetFieldClass()) {
    // std::to_string prints a double with six decimals, so 30.5 is expected as "30.500000".
    case Field::kFloatFieldClass: return "float " + std::to_string(key_i.GetFloatValue());
    case Field::kNumberFieldClass: return "number " + Text(key_i.GetNumberValue().GetStringRepresentation());
    case Field::kIntegerFieldClass: return "integer " + std::to_string(key_i.GetIntegerValue());
    case Field::kBooleanFieldClass: return key_i.GetBooleanValue() ? "boolean true" : "boolean false";
    // Both text classes give the same prefix; the test compares GetFieldClass separately to tell
    // them apart.
    case Field::kTextFieldClass:
    case Field::kLongTextFieldClass: return "text " + Text(key_i.GetTextValue());
    default: return "?";
    }
}

OXAUInt32 Decode(const Buffer& buffer_i, Field::FieldClass class_i, OXADatabaseRecordKey& key_o,
                 const char*& refusal_o)
{
    return OXADatabaseRecordKey::Decode(buffer_i.bytes.data(), static_cast<OXAUInt32>(buffer_i.bytes.size()),
                                        buffer_i.type, class_i, key_o, refusal_o);
}

} // namespace

TEST(OXADatabaseRecordKey, DecodesEachBufferFormIntoTheFieldsClass)
{
    // A double meant for an integer field loses its fraction towards zero: 12.7 gives 12 and -12.7
    // gives -12. Text is trimmed of blanks, as " -7 " shows. Empty text is a valid key for text
    // fields and means false for a boolean one.
    const struct {
        Buffer buffer;
        Field::FieldClass fieldClass;
        const char* expected;
        // What AsIdentifier gives: the value itself for a positive whole number that fits 32
        // unsigned bits, such as 8.0 or 4000000000, and 0 for the others here, among them -7,
        // 30.5, 123456789012 and the text and boolean keys.
        OXAUInt32 identifier;
    } cases[] = {
        {TextKey("12"), Field::kIntegerFieldClass, "integer 12", 12},
        {TextKey(" -7 "), Field::kIntegerFieldClass, "integer -7", 0},
        {NumberKey(kOXABufferTypeUnsigned, OXAUInt32(40)), Field::kIntegerFieldClass, "integer 40", 40},
        {NumberKey(kOXABufferTypeSigned, OXASInt32(-3)), Field::kIntegerFieldClass, "integer -3", 0},
        {NumberKey(kOXABufferTypeDouble, 12.7), Field::kIntegerFieldClass, "integer 12", 12},
        {NumberKey(kOXABufferTypeDouble, -12.7), Field::kIntegerFieldClass, "integer -12", 0},
        {TextKey("30.5"), Field::kFloatFieldClass, "float 30.500000", 0},
        {NumberKey(kOXABufferTypeSigned, OXASInt32(8)), Field::kFloatFieldClass, "float 8.000000", 8},
        {NumberKey(kOXABufferTypeDouble, 20.5), Field::kFloatFieldClass, "float 20.500000", 0},
        {TextKey("123456789012"), Field::kNumberFieldClass, "number 123456789012", 0},
        {NumberKey(kOXABufferTypeUnsigned, OXAUInt32(4000000000u)), Field::kNumberFieldClass, "number 4000000000",
         4000000000u},
        {NumberKey(kOXABufferTypeSigned, OXASInt32(-5)), Field::kNumberFieldClass, "number -5", 0},
        {TextKey("Row 9"), Field::kTextFieldClass, "text Row 9", 0},
        {TextKey(""), Field::kLongTextFieldClass, "text ", 0},
        {NumberKey(kOXABufferTypeUnsigned, OXAUInt32(12)), Field::kTextFieldClass, "text 12", 0},
        {NumberKey(kOXABufferTypeSigned, OXASInt32(-3)), Field::kLongTextFieldClass, "text -3", 0},
        {TextKey("Yes"), Field::kBooleanFieldClass, "boolean true", 0},
        {TextKey("no"), Field::kBooleanFieldClass, "boolean false", 0},
        {TextKey(""), Field::kBooleanFieldClass, "boolean false", 0},
        {NumberKey(kOXABufferTypeDouble, 0.0), Field::kBooleanFieldClass, "boolean false", 0},
        {NumberKey(kOXABufferTypeSigned, OXASInt32(-1)), Field::kBooleanFieldClass, "boolean true", 0},
    };
    for (const auto& c : cases) {
        OXADatabaseRecordKey key;
        // Starts as something other than null, so the check for null below proves that a
        // successful Decode resets it.
        const char* refusal = "unset";
        // A failure ends the whole test here, because the key read below would hold no decoded
        // value.
        ASSERT_EQ(0u, Decode(c.buffer, c.fieldClass, key, refusal)) << c.expected << ": " << refusal;
        EXPECT_EQ(nullptr, refusal) << c.expected;
        EXPECT_EQ(c.fieldClass, key.GetFieldClass()) << c.expected;
        EXPECT_EQ(c.expected, Describe(key));
        EXPECT_EQ(c.identifier, key.AsIdentifier()) << c.expected;
    }
}

TEST(OXADatabaseRecordKey, RefusesWhatCannotNameARow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Held as std::string so that the comparison below is by content and not by address.
    const std::string buffer = OXADatabase::kBufferTypeRefusedText;
    const std::string kind = OXADatabase::kUniqueIDKindRefusedText;
    Buffer shortSigned = NumberKey(kOXABufferTypeSigned, OXASInt32(1));
    // The form still says signed, but one byte of the number is missing.
    shortSigned.bytes.pop_back();
    Buffer shortDouble = NumberKey(kOXABufferTypeDouble, 1.0);
    // Leaves half of an eight-byte double.
    shortDouble.bytes.resize(4);
    // 2147483648.0 is one more than the largest signed 32-bit integer, 2147483647. The text "12.5"
    // is refused for an integer field although the double 12.7 is accepted and cut to 12: text has
    // to be a whole number already.
    const struct {
        const char* name;
        Buffer buffer;
        Field::FieldClass fieldClass;
        // Refers to one of the two strings above, which must outlive the table.
        const std::string& refusal;
    } cases[] = {
        {"an unknown buffer form", {0x60000000u, {'1', '2'}}, Field::kIntegerFieldClass, buffer},
        {"a short signed buffer", shortSigned, Field::kIntegerFieldClass, buffer},
        {"a short double buffer", shortDouble, Field::kFloatFieldClass, buffer},
        {"not a number", NumberKey(kOXABufferTypeDouble, nan), Field::kFloatFieldClass, buffer},
        {"infinite", NumberKey(kOXABufferTypeDouble, -infinity), Field::kTextFieldClass, buffer},
        {"a double beyond an integer", NumberKey(kOXABufferTypeDouble, 2147483648.0), Field::kIntegerFieldClass,
         buffer},
        {"SQL in a numeric key", TextKey("1 OR 1=1"), Field::kIntegerFieldClass, buffer},
        {"an empty numeric key", TextKey(""), Field::kNumberFieldClass, buffer},
        {"hexadecimal", TextKey("0x10"), Field::kFloatFieldClass, buffer},
        {"a fraction for an integer", TextKey("12.5"), Field::kIntegerFieldClass, buffer},
        {"an unsigned integer field", NumberKey(kOXABufferTypeUnsigned, OXAUInt32(1)), Field::kUIntegerFieldClass,
         kind},
        {"no field class", TextKey("1"), Field::kNoFieldClass, kind},
    };
    for (const auto& c : cases) {
        OXADatabaseRecordKey key;
        // Null beforehand, so a text found afterwards was set by this call.
        const char* refusal = nullptr;
        EXPECT_EQ(kWrongType, Decode(c.buffer, c.fieldClass, key, refusal)) << c.name;
        // Has to stop the test: comparing a std::string with a null character pointer is
        // undefined.
        ASSERT_NE(nullptr, refusal) << c.name;
        EXPECT_EQ(c.refusal, refusal) << c.name;
    }

    // Null data is judged by the length that comes with it: three bytes are refused, none are
    // accepted as an empty text.
    OXADatabaseRecordKey key;
    const char* refusal = nullptr;
    EXPECT_EQ(kWrongType, OXADatabaseRecordKey::Decode(nullptr, 3, kOXABufferTypeText, Field::kTextFieldClass, key,
                                                       refusal))
        << "a text of three bytes without its bytes";
    EXPECT_EQ(0u,
              OXADatabaseRecordKey::Decode(nullptr, 0, kOXABufferTypeCountedText, Field::kTextFieldClass, key, refusal))
        << "an empty text needs no bytes";
}
