/*
 * Fills a page template once per database record, putting field values where placeholders that
 * start with "&oxaDBField" and end at a semicolon stand. The constructor tokenizes the body; the
 * first RunTemplate call has Prepare cut the tokens into pieces, each some literal text followed
 * by one field, and later calls replay those pieces. Values come from one read of the whole record
 * where the host offers it, otherwise from one getter call per field. A template that Prepare
 * turns down is scanned again for every record, and that slower route is the one that sets the
 * page's error texts.
 */
#include "SearchDBTemplateProcessor.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"
#include "core/database/OXADatabaseFieldDescriptor.h"

typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

// Matched without regard to letter case. The field name is whatever lies between this prefix and
// the next semicolon, so "&oxaDBFieldPrice;" names the field "Price".
const char kPlaceholderPrefix[] = "&oxaDBField";
constexpr OXAUInt32 kPlaceholderPrefixLength = sizeof kPlaceholderPrefix - 1;

const char kUnsupportedFieldType[] = "(Unsupported field type)";

// The fraction digits asked for a field, if any.
bool FindPrecision(const OXASearchDBPrecisionTable& precision_i, const OXAString& name_i, unsigned int& digits_o)
{
    // Lowercasing a copy lets "Price" and "PRICE" reach the same entry, "price"; the caller's name
    // keeps its case for the database calls.
    OXAString key = name_i;
    key.ConvertToLowercase();
    return precision_i.Find(key, digits_o);
}

// The value class a placeholder's field is read as.
Descriptor::ValueClass GetValueClass(OXAUInt32 descriptor_i)
{
    return Descriptor::GetValueClass(Descriptor::GetKind(descriptor_i));
}

// Reads one field of the current record with its own getter call. Both RunTemplate's fallback for
// prepared pieces and its scanning route use it, so its texts must stay in step with those of
// AppendFieldText, or a record would look different depending on the route taken.
OXAString GetFieldText(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& name_i,
                       Descriptor::ValueClass class_i, bool hasPrecision_i, unsigned int digits_i)
{
    switch (class_i) {
    case Descriptor::kBooleanValueClass:
        return OXAGlueDBGetBooleanFieldValue(info_i, databaseID_i, name_i) ? "True" : "False";
    case Descriptor::kIntegerValueClass:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, databaseID_i, name_i)));
    case Descriptor::kUIntegerValueClass:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXAUInt32>(OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, name_i)));
    case Descriptor::kFloatValueClass:
    case Descriptor::kNumberValueClass: {
        const OXANumber value = OXAGlueDBGetNumberFieldValue(info_i, databaseID_i, name_i);
        // The separate flag keeps a request for 0 digits apart from no request at all.
        if (hasPrecision_i)
            return value.GetStringRepresentation(digits_i, true);
        return value.GetStringRepresentation();
    }
    case Descriptor::kTextValueClass:
        return OXAGlueDBGetTextFieldValue(info_i, databaseID_i, name_i);
    case Descriptor::kLongTextValueClass:
        return OXAGlueDBGetLongTextFieldValue(info_i, databaseID_i, name_i);
    case Descriptor::kNoValueClass:
        break;
    }
    return kUnsupportedFieldType;
}

// The buffer type the field's getter reads, or 0 for a kind shown as
// unsupported.
OXAUInt32 GetBufferType(Descriptor::ValueClass class_i)
{
    // The type chosen here decides which reader getter is valid in AppendFieldText: a boolean is
    // buffered as unsigned and read with GetUnsigned, a float or number is buffered as double and
    // read with GetNumber. Change the two switches together.
    switch (class_i) {
    case Descriptor::kBooleanValueClass:
    case Descriptor::kUIntegerValueClass:
        return kOXABufferTypeUnsigned;
    case Descriptor::kIntegerValueClass:
        return kOXABufferTypeSigned;
    case Descriptor::kFloatValueClass:
    case Descriptor::kNumberValueClass:
        return kOXABufferTypeDouble;
    case Descriptor::kTextValueClass:
    case Descriptor::kLongTextValueClass:
        return kOXABufferTypeText;
    case Descriptor::kNoValueClass:
        break;
    }
    return 0;
}

// The field's text from the reader's answer, as GetFieldText gives it.
void AppendFieldText(const OXAGlueDBFieldValueReader& reader_i, OXAUInt32 index_i, Descriptor::ValueClass class_i,
                     bool hasPrecision_i, unsigned int digits_i, OXAString& value_o)
{
    // Every case replaces value_o entirely, so RunTemplate can pass the same string for field
    // after field without the previous value showing through.
    switch (class_i) {
    case Descriptor::kBooleanValueClass:
        value_o = reader_i.GetUnsigned(index_i) != 0 ? "True" : "False";
        return;
    case Descriptor::kUIntegerValueClass:
        value_o = OXAStringUtility::GetStringRepresentation(reader_i.GetUnsigned(index_i));
        return;
    case Descriptor::kIntegerValueClass:
        value_o = OXAStringUtility::GetStringRepresentation(reader_i.GetSigned(index_i));
        return;
    case Descriptor::kTextValueClass:
    case Descriptor::kLongTextValueClass: {
        OXAUInt32 length = 0;
        const char* text = reader_i.GetText(index_i, length);
        // The length comes from the reader, so the copy does not depend on a terminating zero.
        value_o.Assign(text, length);
        return;
    }
    // Floats and numbers arrive here. A field without a value class does not, because RunTemplate
    // writes the unsupported text itself when a piece has no reader field.
    default: {
        const OXANumber value = reader_i.GetNumber(index_i);
        value_o = hasPrecision_i ? value.GetStringRepresentation(digits_i, true) : value.GetStringRepresentation();
        return;
    }
    }
}

} // namespace

OXASearchDBTemplateProcessor::OXASearchDBTemplateProcessor(const OXAString& body_i) : OXATagTokenizer(false)
{
    // The tokens stay in the base class's list and are only read afterwards, so one processor can
    // serve any number of records.
    Process(OXAStringStream(body_i));
}

OXASearchDBTemplateProcessor::~OXASearchDBTemplateProcessor() = default;

// Builds myPieces and registers their fields with myReader. On false the pieces may be half built,
// and RunTemplate clears them; fields already registered do no harm, since the reader is used only
// after a successful preparation.
bool OXASearchDBTemplateProcessor::Prepare(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                           const OXASearchDBPrecisionTable& precision_i)
{
    // Literal text not yet owned by a piece; it carries over from token to token. If Z is no field
    // but Name is, "A &oxaDBFieldZ; B &oxaDBFieldName;!" in one token gives the piece "A
    // &oxaDBFieldZ; B " with Name, then the closing piece "!".
    OXAString pending;
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry) {
        const OXAString& text = entry->token.text;
        OXAUInt32 scan = 0;
        OXAUInt32 prefix = 0;
        while (scan < text.GetLength() && text.Find(kPlaceholderPrefix, scan, kOXAToEnd, kOXAIgnoreCase, prefix)) {
            const OXAUInt32 nameStart = prefix + kPlaceholderPrefixLength;
            // The semicolon must lie in the same token as the prefix, since only this token's text
            // is searched.
            OXAUInt32 semicolon = 0;
            // A failure is left to the long way, which reports it.
            if (!text.Find(';', nameStart, kOXAToEnd, 0, semicolon))
                return false;
            const OXAString name = text.GetSubstring(nameStart, semicolon - nameStart);
            if (name.IsEmpty())
                return false;
            OXAUInt32 descriptor = 0;
            const OXAAPI_Status status = OXAGlueDBGetFieldInfo(info_i, databaseID_i, name, descriptor);
            if (status == kOXAStatusNotFound) {
                // Copies from scan through the semicolon, so the unknown placeholder stays in the
                // output together with the text before it.
                pending << text.GetSubstring(scan, semicolon + 1 - scan);
                scan = semicolon + 1;
                continue;
            }
            if (status != kOXAStatusSuccess)
                return false;
            Piece piece{pending + text.GetSubstring(scan, prefix - scan), name, GetValueClass(descriptor), false, 0,
                        kNoField};
            piece.hasPrecision = FindPrecision(precision_i, name, piece.digits);
            // A kind with buffer type 0 is never registered and keeps kNoField, which later yields
            // the unsupported text.
            if (const OXAUInt32 bufferType = GetBufferType(piece.valueClass))
                piece.field = myReader.AddField(name, bufferType);
            myPieces.push_back(std::move(piece));
            pending.Empty();
            scan = semicolon + 1;
        }
        if (scan < text.GetLength())
            pending << text.GetSubstring(scan, kOXAToEnd);
    }
    // The closing piece holds the text after the last field. Its empty name tells the loops in
    // RunTemplate that no value follows; a real placeholder cannot look like this, because an
    // empty name has already returned false.
    myPieces.push_back(Piece{pending, OXAString(), Descriptor::kNoValueClass, false, 0, kNoField});
    return true;
}

// Needs neither a database nor a prior Prepare, so names that are not fields are listed too, and
// repeated ones appear repeatedly. A malformed placeholder ends the scan with the names found up
// to there.
std::vector<OXAString> OXASearchDBTemplateProcessor::GetPlaceholderNames() const
{
    std::vector<OXAString> names;
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry) {
        const OXAString& text = entry->token.text;
        OXAUInt32 scan = 0;
        OXAUInt32 prefix = 0;
        while (scan < text.GetLength() && text.Find(kPlaceholderPrefix, scan, kOXAToEnd, kOXAIgnoreCase, prefix)) {
            const OXAUInt32 nameStart = prefix + kPlaceholderPrefixLength;
            OXAUInt32 semicolon = 0;
            if (!text.Find(';', nameStart, kOXAToEnd, 0, semicolon) || semicolon == nameStart)
                return names;
            names.push_back(text.GetSubstring(nameStart, semicolon - nameStart));
            scan = semicolon + 1;
        }
    }
    return names;
}

// Appends one filled copy of the template to record_io for the current record. The descriptors and
// precisions found by the first successful preparation are kept in the pieces, so a later call
// with another database or precision table would still use the first ones. In the scanning route
// an error leaves the tokens already appended in record_io.
OXAAPI_Status OXASearchDBTemplateProcessor::RunTemplate(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                                        OXAString& record_io,
                                                        const OXASearchDBPrecisionTable& precision_i)
{
    if (!myPrepareTried) {
        // Set before the attempt, so a template that fails is not prepared again for each record.
        myPrepareTried = true;
        myPrepared = Prepare(info_i, databaseID_i, precision_i);
        if (!myPrepared)
            myPieces.clear();
    }
    if (myPrepared && myReadsRecords) {
        // The whole record in one call; a host without it is read field by
        // field from then on, a failed call for this record.
        const OXAAPI_Status status = myReader.Read(info_i, databaseID_i);
        // Nothing has been appended before this test, so falling through to the field getters
        // cannot write any text twice.
        if (status == kOXAStatusSuccess) {
            for (const Piece& piece : myPieces) {
                record_io << piece.text;
                if (piece.name.IsEmpty())
                    continue;
                if (piece.field == kNoField)
                    myValue = kUnsupportedFieldType;
                else
                    AppendFieldText(myReader, piece.field, piece.valueClass, piece.hasPrecision, piece.digits,
                                    myValue);
                // Applied to the value alone, before it is appended; run over record_io it would
                // also reach the template's own text.
                OXAStringUtility::NeutralizeEngineTags(myValue);
                record_io << myValue;
            }
            return kOXAStatusSuccess;
        }
        if (status == kOXAStatusUnknownFunction)
            myReadsRecords = false;
    }
    if (myPrepared) {
        for (const Piece& piece : myPieces) {
            record_io << piece.text;
            if (piece.name.IsEmpty())
                continue;
            OXAString value =
                GetFieldText(info_i, databaseID_i, piece.name, piece.valueClass, piece.hasPrecision, piece.digits);
            OXAStringUtility::NeutralizeEngineTags(value);
            record_io << value;
        }
        return kOXAStatusSuccess;
    }
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry) {
        // A copy, because the replacements below would otherwise destroy the placeholders that the
        // next record needs.
        OXAString text = entry->token.text;
        OXAUInt32 scan = 0;
        OXAUInt32 prefix = 0;
        while (scan < text.GetLength() &&
               text.Find(kPlaceholderPrefix, scan, kOXAToEnd, kOXAIgnoreCase, prefix)) {
            const OXAUInt32 nameStart = prefix + kPlaceholderPrefixLength;
            OXAUInt32 semicolon = 0;
            if (!text.Find(';', nameStart, kOXAToEnd, 0, semicolon)) {
                OXAGlueSetErrorInformation(
                    info_i, "An OXA database field placeholder was found but was missing its closing semicolon.",
                    "Make sure that all database field placeholders are formatted using the "
                    "&oxaDBField(FieldName); syntax.");
                return kOXAStatusInvalidFormat;
            }
            const OXAString name = text.GetSubstring(nameStart, semicolon - nameStart);
            if (name.IsEmpty()) {
                OXAGlueSetErrorInformation(info_i,
                                           "An empty fieldname was found in the following text: \r\n<p>\r\n" +
                                               OXAStringUtility::GetHTMLEncodedString(text),
                                           "Check your code for improper field placeholders.");
                // This status leaves the method only for an empty name; an unknown field is
                // skipped further down instead.
                return kOXAStatusNotFound;
            }
            OXAUInt32 descriptor = 0;
            const OXAAPI_Status status = OXAGlueDBGetFieldInfo(info_i, databaseID_i, name, descriptor);
            if (status == kOXAStatusNotFound) {
                // Not a field of this database: left as written.
                scan = semicolon + 1;
                continue;
            }
            if (status != kOXAStatusSuccess) {
                OXAGlueSetErrorInformation(info_i,
                                           "The database system was unable to retrieve information about the &quot;" +
                                               OXAStringUtility::GetHTMLEncodedString(name) + "&quot; field.",
                                           "Check the database for improper field structure.");
                return status;
            }
            unsigned int digits = 0;
            const bool hasPrecision = FindPrecision(precision_i, name, digits);
            OXAString value =
                GetFieldText(info_i, databaseID_i, name, GetValueClass(descriptor), hasPrecision, digits);
            OXAStringUtility::NeutralizeEngineTags(value);
            text.ReplaceSubstring(prefix, semicolon + 1 - prefix, value);
            // Resumes behind the inserted value, so a placeholder inside stored data is not
            // expanded. In "A&oxaDBFieldX;B" the prefix is at 1 and the semicolon at 13; 13
            // characters give way to "42", and scan becomes 3, the "B".
            scan = prefix + value.GetLength();
        }
        record_io << text;
    }
    return kOXAStatusSuccess;
}
