// oxaLoop: item, item-list and numeric modes.
//
// A numeric loop writes one instance per call and, until it is finished, a
// continuation tag: a new oxaLoop element holding the loop's whole state
// (first, step, last, indexName, iteration, totalSize) and the raw body. The
// page engine processes it where the loop stood, which writes the next
// instance, and so on. totalSize carries the body bytes of all calls so far
// and caps the loop.
#include "OXALoopBodyProcessor.h"
#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ProgrammingTags.h"

#include <cstring>

namespace {

// The numeric loop's parameters, also written into its continuation tag.
const char kIndexName[] = "indexName";
const char kFirst[] = "first";
const char kLast[] = "last";
const char kStep[] = "step";
const char kIteration[] = "iteration";
const char kTotalSize[] = "totalSize";
const OXAStringID kLoopParameter_IndexName(kIndexName, kOXAIgnoreCase);
const OXAStringID kLoopParameter_First(kFirst, kOXAIgnoreCase);
const OXAStringID kLoopParameter_Last(kLast, kOXAIgnoreCase);
const OXAStringID kLoopParameter_Step(kStep, kOXAIgnoreCase);
const OXAStringID kLoopParameter_Iteration(kIteration, kOXAIgnoreCase);
const OXAStringID kLoopParameter_TotalSize(kTotalSize, kOXAIgnoreCase);
const OXAStringID kLoopParameter_Item("item", kOXAIgnoreCase);
const OXAStringID kLoopParameter_ItemList("itemList", kOXAIgnoreCase);
const OXAStringID kLoopParameter_ListDelimiter("listDelimiter", kOXAIgnoreCase);

// The cap on the body bytes of all calls of one loop.
const char kLoopMaxBodySize[] = "5120000";
const char kBytesPerMegabyte[] = "1024000";
constexpr int kTotalSizePrecision = 25;

// The loop's own status for a loop past the cap.
constexpr OXAAPI_Status kLoopStatusTooMuchData = OXA_FCC("MVEB");

// The continuation tag's pieces.
const char kContinuationStart[] = "<oxaLoop ";
const char kValueStart[] = "=\"";
const char kValueEnd[] = "\" ";
const char kLastValueEnd[] = "\">";
const char kContinuationEnd[] = "</oxaLoop>";
// Room for the continuation tag's names, values and marks.
constexpr OXAUInt32 kContinuationRoom = 256;

OXAAPI_Status Refuse(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* error_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, suggestion_i);
    return status_i;
}

// Names, marks and numbers of the continuation tag gathered on the stack, so
// that the tag takes a few appends instead of one per piece.
class TagPiece
{
public:
    TagPiece& Text(const char* text_i)
    {
        const std::size_t length = std::strlen(text_i);
        std::memcpy(myBytes + myLength, text_i, length);
        myLength += static_cast<OXAUInt32>(length);
        return *this;
    }
    TagPiece& Number(OXANumber const& value_i)
    {
        myLength += static_cast<OXAUInt32>(value_i.WriteText(myBytes + myLength));
        return *this;
    }
    TagPiece& Parameter(const char* name_i, OXANumber const& value_i, const char* end_i)
    {
        return Text(name_i).Text(kValueStart).Number(value_i).Text(end_i);
    }
    void AppendTo(OXAString& text_io) const { text_io.Append(myBytes, myLength); }

private:
    // At most three numbers with their names and marks.
    char myBytes[3 * OXANumber::kTextRoom + 128];
    OXAUInt32 myLength = 0;
};

OXAAPI_Status RunNumericLoop(OXAModuleInfo* info_i, OXALoopBodyProcessor const& body_i, OXAString const& rawBody_i,
                             OXAString const& indexName_i, OXANumber const& first_i, OXANumber const& totalSize_i,
                             OXAString& output_io)
{
    OXANumber iteration;
    OXAGlueGetTagParameter(info_i, kLoopParameter_Iteration, 0, iteration, first_i);
    OXANumber last;
    if (!OXAGlueGetRequiredTagParameter(info_i, kLoopParameter_Last, 0, last))
        return kOXAStatusMissingRequiredParameter;
    if (first_i.IsNull() || last.IsNull()) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag in numeric step mode requires valid numbers for first and last parameters.",
                      "Make sure that the first and last parameters are supplied with valid numbers. This problem "
                      "usually occurs when an embedded tag returns a blank value.");
    }
    // The continuation tag could carry neither of the next two: a null
    // iteration would be written empty, and a double quote would end the
    // index name's value early.
    if (iteration.IsNull()) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag in numeric step mode requires a valid number for its iteration parameter.",
                      "Make sure that the iteration parameter, when given, is a number between first and last.");
    }
    if (indexName_i.Contains('"')) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag in numeric step mode cannot use an index name that holds a double quote.",
                      "Make sure that the indexName parameter holds no double quote.");
    }

    OXANumber step("1");
    OXAGlueGetTagParameter(info_i, kLoopParameter_Step, 0, step, step);
    if (step.IsNegative())
        step.MakeAbsoluteValue();
    if (step.IsZero()) {
        output_io.Empty();
        return kOXAStatusSuccess;
    }

    // The instance and the continuation tag with its copy of the body, in one
    // block.
    output_io.Reserve(output_io.GetLength() + 2 * rawBody_i.GetLength() + kContinuationRoom);
    // The direction is decided in every call, from where the loop stands.
    char index[OXANumber::kTextRoom];
    body_i.AppendLoopInstance(index, static_cast<OXAUInt32>(iteration.WriteText(index)), output_io);
    bool finished;
    if (iteration <= last) {
        iteration += step;
        finished = iteration > last;
    } else {
        iteration -= step;
        finished = iteration < last;
    }
    if (finished)
        return kOXAStatusSuccess;

    TagPiece head;
    head.Text(kContinuationStart)
        .Parameter(kFirst, first_i, kValueEnd)
        .Parameter(kStep, step, kValueEnd)
        .Parameter(kLast, last, kValueEnd)
        .Text(kIndexName)
        .Text(kValueStart)
        .AppendTo(output_io);
    output_io << indexName_i;
    TagPiece tail;
    tail.Text(kValueEnd)
        .Parameter(kIteration, iteration, kValueEnd)
        .Parameter(kTotalSize, totalSize_i, kLastValueEnd)
        .AppendTo(output_io);
    output_io << rawBody_i << kContinuationEnd;
    return kOXAStatusSuccess;
}

} // namespace

OXAAPI_Status ProcessLoop(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXANumber totalSize(kTotalSizePrecision, 0, "0");
    OXAGlueGetTagParameter(info_i, kLoopParameter_TotalSize, 0, totalSize, totalSize);
    // Continuation state that is no number would lift the cap.
    if (totalSize.IsNull()) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag requires a valid number for its totalSize parameter.",
                      "Make sure that the totalSize parameter, when given, is a whole number of bytes.");
    }
    const OXAString body = OXAGlueGetTagBody(info_i);
    totalSize += OXANumber(static_cast<unsigned int>(body.GetLength()));
    const OXANumber cap(kLoopMaxBodySize);
    if (totalSize > cap) {
        OXANumber megabytes(cap);
        megabytes /= OXANumber(kBytesPerMegabyte);
        OXAString suggestion("Make sure that the loop cannot return more than ");
        suggestion << megabytes.GetStringRepresentation() << " megabytes of data.";
        OXAGlueSetErrorInformation(info_i, "The loop returned more than the allowed amount of data.", suggestion);
        return kLoopStatusTooMuchData;
    }

    OXAString indexName;
    OXAGlueGetTagParameter(info_i, kLoopParameter_IndexName, 0, indexName, OXAString());
    const OXALoopBodyProcessor processor(body, indexName);
    OXANumber first;
    if (OXAGlueGetTagParameter(info_i, kLoopParameter_First, 0, first, first))
        return RunNumericLoop(info_i, processor, body, indexName, first, totalSize, output_io);

    OXAString item;
    if (OXAGlueGetTagParameter(info_i, kLoopParameter_Item, 0, item, OXAString())) {
        for (unsigned int k = 1; true; ++k) {
            processor.AppendLoopInstance(item, output_io);
            if (!OXAGlueGetTagParameter(info_i, kLoopParameter_Item, k, item, OXAString()))
                break;
        }
        return kOXAStatusSuccess;
    }

    OXAString itemList;
    if (OXAGlueGetTagParameter(info_i, kLoopParameter_ItemList, 0, itemList, OXAString())) {
        OXAString delimiter;
        OXAGlueGetTagParameter(info_i, kLoopParameter_ListDelimiter, 0, delimiter, OXAString(","));
        OXAStringUtility::UnescapeString(delimiter, false);
        const OXATokenizedString items(itemList, delimiter);
        for (OXAUInt32 index = 0; index < items.GetTokenCount(); ++index)
            processor.AppendLoopInstance(items[index], output_io);
        return kOXAStatusSuccess;
    }

    return Refuse(info_i, kOXAStatusMissingRequiredParameter, "No valid parameters were provided for this loop.",
                  "Make sure that the loop has tag parameters provided.");
}
