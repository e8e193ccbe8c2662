#include "OXAPageCache.h"
#include "OXAStringStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr long long kSecond = 1000000;
// Long after every file time below.
constexpr long long kNow = 1000 * kSecond;

OXAPageCache::Image ImageOf(const std::string& text_i)
{
    struct Tokenizer : OXATagTokenizer
    {
        Tokenizer() : OXATagTokenizer(false) { myTextsAsRanges = true; }
    } tokenizer;
    OXAPageCache::Image image;
    tokenizer.Process(OXAStringStream(OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()))), image);
    EXPECT_NE(nullptr, image);
    return image;
}

OXAPageCache::FileState StateOf(const OXAPageCache::Image& image_i, long long modified_i = 10 * kSecond)
{
    OXAPageCache::FileState state;
    state.inode = 7;
    state.device = 2049;
    state.size = image_i->GetSource().GetLength();
    state.modified = modified_i;
    state.statusChanged = modified_i;
    return state;
}

} // namespace

// A page is found again only in the state it was kept in: any field that
// differs (a same-size edit moves the status-change time) drops it.
TEST(OXAPageCache, APageIsFoundOnlyInTheStateItWasKeptIn)
{
    OXAPageCache cache;
    // A page of fewer than 32 bytes is copied rather than shared, so it has no image.
    const OXAPageCache::Image image = ImageOf("<p>a page of more than 32 bytes</p><oxaA>b</oxaA>");
    const OXAPageCache::FileState state = StateOf(image);
    cache.Store("/www/a.oxa", state, image, kNow);
    EXPECT_EQ(image, cache.Find("/www/a.oxa", state));
    EXPECT_EQ(nullptr, cache.Find("/www/b.oxa", state));

    const struct
    {
        const char* what;
        void (*change)(OXAPageCache::FileState&);
    } changes[] = {
        {"inode", [](OXAPageCache::FileState& s) { ++s.inode; }},
        {"device", [](OXAPageCache::FileState& s) { ++s.device; }},
        {"size", [](OXAPageCache::FileState& s) { ++s.size; }},
        {"modified", [](OXAPageCache::FileState& s) { ++s.modified; }},
        {"status changed", [](OXAPageCache::FileState& s) { ++s.statusChanged; }},
    };
    for (const auto& change : changes) {
        cache.Store("/www/a.oxa", state, image, kNow);
        OXAPageCache::FileState changed = state;
        change.change(changed);
        EXPECT_EQ(nullptr, cache.Find("/www/a.oxa", changed)) << change.what;
        EXPECT_EQ(nullptr, cache.Find("/www/a.oxa", state)) << change.what << ": the old page is dropped";
        EXPECT_EQ(0u, cache.GetPageCount()) << change.what;
        EXPECT_EQ(0u, cache.GetByteCount()) << change.what;
    }
}

// Pages that are not kept: a file changed too recently for its times to tell
// a later write apart, a page over the size limit, no image. Each also drops
// an older page of the path.
TEST(OXAPageCache, RecentFilesAndLargePagesAreNotKept)
{
    OXAPageCache::Limits limits;
    limits.pageBytes = 100;
    OXAPageCache cache(limits);
    const OXAPageCache::Image small = ImageOf(std::string(100, 'x'));
    const OXAPageCache::Image large = ImageOf(std::string(101, 'x'));

    // Whole seconds may be all the file system keeps; a fraction tells of a
    // fine clock.
    const long long settled[] = {kNow - OXAPageCache::kSettleTime, kNow - OXAPageCache::kFineSettleTime - 1};
    const long long recent[] = {kNow - OXAPageCache::kSettleTime + kSecond, kNow - OXAPageCache::kFineSettleTime + 1};
    for (const long long time : settled) {
        cache.Store("/a", StateOf(small, time), small, kNow);
        EXPECT_EQ(small, cache.Find("/a", StateOf(small, time))) << time;
    }
    for (const long long time : recent) {
        cache.Store("/a", StateOf(small, time), small, kNow);
        EXPECT_EQ(0u, cache.GetPageCount()) << "changed within the settle time: " << time;
    }
    OXAPageCache::FileState statusChanged = StateOf(small);
    statusChanged.statusChanged = kNow;
    cache.Store("/a", statusChanged, small, kNow);
    EXPECT_EQ(0u, cache.GetPageCount()) << "status changed within the settle time";

    cache.Store("/a", StateOf(small), small, kNow);
    cache.Store("/a", StateOf(large), large, kNow);
    EXPECT_EQ(0u, cache.GetPageCount()) << "over the page limit";
    cache.Store("/a", StateOf(small), small, kNow);
    cache.Store("/a", StateOf(small), nullptr, kNow);
    EXPECT_EQ(0u, cache.GetPageCount()) << "no image";
}

// Bounded by pages and by bytes: the least recently used (kept or found)
// go first, and Clear drops everything. A page dropped stays valid for whoever
// holds it.
TEST(OXAPageCache, TheLeastRecentlyUsedPagesMakeRoom)
{
    const OXAPageCache::Image image = ImageOf(std::string(1000, 'x') + "<oxaA>");
    OXAPageCache::Limits limits;
    limits.pages = 3;
    OXAPageCache byPages(limits);
    limits.pages = 100;
    limits.bytes = 3 * (image->GetByteCount() + 2 + 128) + 10;
    OXAPageCache byBytes(limits);
    for (OXAPageCache* cache : {&byPages, &byBytes}) {
        const OXAPageCache::FileState state = StateOf(image);
        cache->Store("/a", state, image, kNow);
        cache->Store("/b", state, image, kNow);
        cache->Store("/c", state, image, kNow);
        EXPECT_EQ(image, cache->Find("/a", state));
        cache->Store("/d", state, image, kNow);
        EXPECT_EQ(3u, cache->GetPageCount());
        EXPECT_EQ(nullptr, cache->Find("/b", state)) << "the least recently used";
        EXPECT_EQ(image, cache->Find("/a", state));
        EXPECT_EQ(image, cache->Find("/c", state));
        EXPECT_EQ(image, cache->Find("/d", state));
        EXPECT_LE(cache->GetByteCount(), limits.bytes);

        const OXAPageCache::Image held = cache->Find("/a", state);
        cache->Clear();
        EXPECT_EQ(0u, cache->GetPageCount());
        EXPECT_EQ(0u, cache->GetByteCount());
        EXPECT_EQ(nullptr, cache->Find("/a", state));
        EXPECT_EQ(std::string(1000, 'x') + "<oxaA>",
                  std::string(held->GetSource().GetCStringAccess(), held->GetSource().GetLength()));
    }
}
