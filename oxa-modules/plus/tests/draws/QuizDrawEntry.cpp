// The quiz tag in a test module of its own (oxatest-plus-quiz-draws) whose
// random numbers the test chooses: "OXA_TEST_QUIZ_DRAWS" holds numbers
// separated by commas, handed out in order from the start of every request
// (the last one again once they run out); other random bytes (tokens) come
// from a counter.
#include "PlusModule.h"
#include "Quiz.h"

#include "OXARandomNumber.h"
#include "OXATestModuleEntry.h"

#include <cstdlib>
#include <string>
#include <vector>

// The grade report links name the action; this module registers none.
OXAStringID ourQuizAction("Quiz", kOXAIgnoreCase);

namespace {

std::vector<OXAUInt32> ourDraws;
size_t ourNextDraw = 0;
unsigned char ourCounter = 0;

void FeedBytes(void* bytes_o, OXAUInt32 count_i)
{
    unsigned char* bytes = static_cast<unsigned char*>(bytes_o);
    if (count_i == 4 && !ourDraws.empty()) {
        const OXAUInt32 value = ourDraws[ourNextDraw < ourDraws.size() ? ourNextDraw++ : ourDraws.size() - 1];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
        return;
    }
    for (OXAUInt32 i = 0; i < count_i; ++i)
        bytes[i] = ++ourCounter;
}

const OXAModuleTag kTags[] = {
    {"oxaQuiz", kOXATagOptionProhibitClosingTag, ProcessQuiz},
};

const OXAModuleDescription kModule = OXATestModuleDescription("Plus Quiz Draws", "plus/QuizDrawEntry", kTags);

// Reads the draws afresh for every message.
OXAAPI_Status InjectDraws(_OXAAPI_ModuleProcessingInfo* info_i, OXATestEntry entry_i)
{
    ourDraws.clear();
    ourNextDraw = 0;
    if (const char* draws = std::getenv("OXA_TEST_QUIZ_DRAWS")) {
        const std::string text(draws);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string number = text.substr(start, end - start);
            ourDraws.push_back(static_cast<OXAUInt32>(std::strtoul(number.c_str(), nullptr, 10)));
            start = end + 1;
        }
    }
    OXARandomNumber::SetByteSourceForTesting(FeedBytes);
    return entry_i(info_i);
}

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATestModuleEntry(kModule, info_i, InjectDraws);
}
