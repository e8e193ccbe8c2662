// OXALoopBodyProcessor: makes the instances of an oxaLoop body.
//
// An instance is the raw body in which every occurrence of the loop's
// placeholder, "&oxaLoopIndex" + index name + ";" in any letter case, is
// replaced by the index value. A placeholder never spans two tokens of the
// body (tokens begin only at "<" and tag tokens end at ">"): when the
// placeholder holds neither, no occurrence in the raw body can span one, so
// the body is searched as it is, without tokenizing it; otherwise it is read
// as tokens and each is searched alone. The search goes on behind each
// inserted value, so a value that holds the placeholder itself is written
// once, as it is.
//
// Reads the body where the caller keeps it (which outlives the processor)
// and owns its token list (when it has one), which it only reads after
// construction; one thread. A numeric loop makes one per call, so the common
// case (no token list, a placeholder of a short index name) allocates
// nothing and copies no body.
#ifndef OXALOOPBODYPROCESSOR_H
#define OXALOOPBODYPROCESSOR_H

#include "OXAString.h"

#include <memory>
#include <string>

class OXALoopBodyProcessor
{
public:
    OXALoopBodyProcessor(OXAString const& body_i, OXAString const& indexName_i);
    OXALoopBodyProcessor(char const* body_i, OXAUInt32 bodyLength_i, char const* indexName_i,
                         OXAUInt32 indexNameLength_i);
    ~OXALoopBodyProcessor();

    // The placeholder: this, the index name, and the end mark.
    static constexpr char kPlaceholderStart[] = "&oxaLoopIndex";
    static constexpr char kPlaceholderEnd = ';';
    OXALoopBodyProcessor(const OXALoopBodyProcessor&) = delete;
    OXALoopBodyProcessor& operator=(const OXALoopBodyProcessor&) = delete;

    // Appends one instance to output_io; callable any number of times.
    void AppendLoopInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i, OXAString& output_io) const;
    void AppendLoopInstance(OXAString const& indexValue_i, OXAString& output_io) const;
    // The most bytes an instance can take with an index value of that length.
    unsigned long long GetInstanceBound(OXAUInt32 indexValueLength_i) const;
    // Writes one instance at instance_o, which has room for GetInstanceBound
    // bytes, and gives the end of what it wrote.
    char* WriteLoopInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i, char* instance_o) const;

private:
    class BodyTokens;

    // Hands the instance to output_io piece by piece (output_io.Put).
    template <class Output>
    void MakeInstance(char const* indexValue_i, OXAUInt32 indexValueLength_i, Output& output_io) const;

    // The placeholder: in place for the usual short index name.
    static constexpr OXAUInt32 kInPlacePlaceholder = 64;
    char myInPlace[kInPlacePlaceholder];
    std::string myLonger;
    char const* myPlaceholder;
    OXAUInt32 myPlaceholderLength;
    // The body, searched as a whole when there are no tokens.
    char const* myBody;
    OXAUInt32 myBodyLength;
    std::unique_ptr<BodyTokens> myTokens;
};

#endif
