// The MIME multipart parsers on any body: the whole-message parser (form
// posts, and mail with its body part) and the streamed one, fed in pieces of
// sizes the input chooses. Uploads are saved into a folder of the run's own;
// nothing may be written anywhere else, and the folder is emptied after each
// input.
#include "OXAFuzzSupport.h"

#include "OXAStringID.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "TOXANameValuePairList.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

struct Feed
{
    const OXAString* body;
    OXAUInt32 offset;
    OXAUInt32 pieceSize;
};

bool ReadPiece(void* buffer_o, unsigned int& count_io, void* context_i)
{
    Feed& feed = *static_cast<Feed*>(context_i);
    const OXAUInt32 left = feed.body->GetLength() - feed.offset;
    const OXAUInt32 count = std::min({left, feed.pieceSize, static_cast<OXAUInt32>(count_io)});
    if (count == 0)
        return false;
    std::memcpy(buffer_o, feed.body->GetCStringAccess() + feed.offset, count);
    feed.offset += count;
    count_io = count;
    return true;
}

// What the parsers may touch: the upload folder's own entries, nothing below
// or beside it.
void CheckAndEmpty(const std::filesystem::path& uploads_i)
{
    const std::filesystem::path parent = uploads_i.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(parent))
        OXA_FUZZ_CHECK(entry.path().filename() == "uploads");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(uploads_i, ignored)) {
        OXA_FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink());
        std::filesystem::remove(entry.path(), ignored);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    static const std::filesystem::path uploads = [] {
        const std::filesystem::path folder = std::filesystem::path(OXAFuzzTemporaryFolder()) / "target" / "uploads";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    static const OXAString uploadFolder(uploads.c_str());
    static const OXATokenizedString patterns(OXAString(".*"), OXAString("\n"));

    OXAFuzzInput input(data_i, size_i);
    const OXAUInt8 choice = input.TakeByte();
    const OXAUInt32 sizeLimit = choice & 3;  // kilobytes; 0 is no limit
    const OXAString boundary = input.TakePiece('\n');
    const OXAString body = input.TakeRest();

    OXAStringUtility::MultipartEntryList entries;
    if (choice & 4) {
        OXAString mailBody;
        OXAStringUtility::ParseMultipartMessage_ReturnBody(body, boundary, 0, body.GetLength(), uploadFolder,
                                                           patterns, sizeLimit, mailBody, &entries);
    } else {
        OXAStringUtility::ParseMultipartMessage(body, boundary, 0, body.GetLength(), uploadFolder, patterns,
                                                sizeLimit, &entries);
    }
    CheckAndEmpty(uploads);

    Feed feed{&body, 0, 1u + (choice >> 3) * 97u};
    OXAString pending;
    OXAStringUtility::MultipartEntryList streamed;
    const OXASInt32 consumed = OXAStringUtility::ParseMultipartMessageStream(
        ReadPiece, &feed, body.GetLength(), pending, boundary, uploadFolder, patterns, sizeLimit, &streamed);
    OXA_FUZZ_CHECK(consumed <= static_cast<OXASInt32>(body.GetLength()));
    CheckAndEmpty(uploads);
    return 0;
}
