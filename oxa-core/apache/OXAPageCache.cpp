/*
 * Keeps tokenized pages in a list ordered by use, with an index from path to list node and a
 * running byte total. Find moves a hit to the front; Store adds there and evicts from the back.
 * Both remove pages through Drop, which keeps list, index and total in step.
 */
#include "OXAPageCache.h"

#include <iterator>

namespace {

// What a kept page costs beyond its image and path: the list node and the
// index entry.
constexpr std::size_t kPageOverhead = 128;

} // namespace

OXAPageCache::OXAPageCache() : myLimits(Limits()) {}

OXAPageCache::OXAPageCache(const Limits& limits_i) : myLimits(limits_i) {}

OXAPageCache::Image OXAPageCache::Find(std::string_view path_i, const FileState& state_i)
{
    const std::lock_guard<std::mutex> lock(myLock);
    const auto found = myIndex.find(path_i);
    if (found == myIndex.end())
        return Image();
    const PageList::iterator page = found->second;
    if (!(page->state == state_i)) {
        Drop(page);
        return Image();
    }
    // Relinks the node without copying it, so the index's iterator and key stay valid.
    myPages.splice(myPages.begin(), myPages, page);
    return page->image;
}

void OXAPageCache::Store(std::string_view path_i, const FileState& state_i, const Image& image_i, long long now_i)
{
    const std::lock_guard<std::mutex> lock(myLock);
    const auto found = myIndex.find(path_i);
    if (found != myIndex.end())
        Drop(found->second);
    if (!image_i || image_i->GetSource().GetLength() > myLimits.pageBytes)
        return;
    constexpr long long second = 1000000;
    // A fraction in either time selects the short wait. With both times at 5000000 and now at
    // 6500000, the wait is 2000000 and the page is refused; had one been 5000001, the wait would
    // be 100000 and the page kept.
    const long long settle = state_i.modified % second != 0 || state_i.statusChanged % second != 0 ? kFineSettleTime
                                                                                                   : kSettleTime;
    if (state_i.modified > now_i - settle || state_i.statusChanged > now_i - settle)
        return;
    const std::size_t bytes = image_i->GetByteCount() + path_i.size() + kPageOverhead;
    // Without this check, the loop below would empty the cache for a page that can never fit.
    if (bytes > myLimits.bytes || myLimits.pages == 0)
        return;
    while (!myPages.empty() && (myPages.size() >= myLimits.pages || myBytes + bytes > myLimits.bytes))
        Drop(std::prev(myPages.end()));
    myPages.push_front(Page{std::string(path_i), state_i, image_i, bytes});
    // The key must view the node's own path, since path_i's characters belong to the caller.
    myIndex.emplace(std::string_view(myPages.front().path), myPages.begin());
    myBytes += bytes;
}

void OXAPageCache::Clear()
{
    const std::lock_guard<std::mutex> lock(myLock);
    myIndex.clear();
    myPages.clear();
    myBytes = 0;
}

std::size_t OXAPageCache::GetPageCount() const
{
    const std::lock_guard<std::mutex> lock(myLock);
    return myPages.size();
}

std::size_t OXAPageCache::GetByteCount() const
{
    const std::lock_guard<std::mutex> lock(myLock);
    return myBytes;
}

OXAPageCache& OXAPageCache::OfProcess()
{
    // Never destroyed: a module's cleanup may still clear it at exit.
    static OXAPageCache* const cache = new OXAPageCache();
    return *cache;
}

// The caller must hold myLock, which is not recursive. The node goes last, because its byte count
// and path are still read before that.
void OXAPageCache::Drop(PageList::iterator page_i)
{
    myBytes -= page_i->bytes;
    myIndex.erase(std::string_view(page_i->path));
    myPages.erase(page_i);
}
