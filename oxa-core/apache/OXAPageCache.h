// OXAPageCache: the pages a server process has read and tokenized, so that a
// page whose file has not changed is neither read nor tokenized again. A page
// is known by its path and by the state the server found its file in (inode,
// device, size, modification and status-change times): any difference means
// another content, and the page is read again. The status-change time moves
// with every write and cannot be set back, so an edit of the same size is
// seen too. A file changed too recently is not kept: file systems stamp
// times in ticks, so two writes that close together may leave the same state
// behind. Times with a fraction of a second come from a fine clock (a tick of
// a few milliseconds): kFineSettleTime covers it; whole seconds may be all a
// file system keeps, and kSettleTime covers its ticks.
//
// Bounded by a number of pages and of bytes (the least recently used pages
// go first); a page larger than its own limit is never kept. What is kept is
// the tokenizer's image of the page (OXATagTokenizer::ListImage), which holds
// the source string: both are immutable and shared, so a page found stays
// valid however long the request keeps it, even once dropped from the cache.
//
// Threads: every call takes the cache's lock (uncontended under the prefork
// server, where a process serves one request at a time).
#ifndef OXAPAGECACHE_H
#define OXAPAGECACHE_H

#include "OXATagTokenizer.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class OXAPageCache
{
public:
    typedef std::shared_ptr<const OXATagTokenizer::ListImage> Image;

    // A file as the server found it; times in microseconds.
    struct FileState
    {
        unsigned long long inode = 0;
        unsigned long long device = 0;
        long long size = 0;
        long long modified = 0;
        long long statusChanged = 0;

        bool operator==(const FileState& other_i) const
        {
            return inode == other_i.inode && device == other_i.device && size == other_i.size &&
                   modified == other_i.modified && statusChanged == other_i.statusChanged;
        }
    };

    struct Limits
    {
        std::size_t pages = 1024;
        std::size_t bytes = std::size_t(16) << 20;
        // The largest page source that is kept.
        std::size_t pageBytes = std::size_t(1) << 20;
    };

    static constexpr long long kSettleTime = 2000000;
    static constexpr long long kFineSettleTime = 100000;

    OXAPageCache();
    explicit OXAPageCache(const Limits& limits_i);
    OXAPageCache(const OXAPageCache&) = delete;
    OXAPageCache& operator=(const OXAPageCache&) = delete;

    // The image kept for the path in that state; null when there is none (a
    // page kept in another state is dropped).
    Image Find(std::string_view path_i, const FileState& state_i);
    // Keeps the image of the path's page in that state, replacing what was
    // kept for the path and dropping the least recently used pages until the
    // limits hold. Nothing is kept for a null image, a page over the size
    // limit, or a file changed less than its settle time before now_i
    // (microseconds, on the clock of the file times); an older page of the
    // path is dropped.
    void Store(std::string_view path_i, const FileState& state_i, const Image& image_i, long long now_i);
    // Drops every page.
    void Clear();
    // Whether a page source of that many bytes may be kept.
    bool Admits(long long bytes_i) const
    {
        return bytes_i >= 0 && static_cast<unsigned long long>(bytes_i) <= myLimits.pageBytes;
    }

    std::size_t GetPageCount() const;
    std::size_t GetByteCount() const;

    // The cache of this process.
    static OXAPageCache& OfProcess();

private:
    struct Page
    {
        std::string path;
        FileState state;
        Image image;
        std::size_t bytes;
    };
    typedef std::list<Page> PageList;

    void Drop(PageList::iterator page_i);

    const Limits myLimits;
    mutable std::mutex myLock;
    // Most recently used first; the index's keys are views of the paths in
    // the list, whose nodes never move.
    PageList myPages;
    std::unordered_map<std::string_view, PageList::iterator> myIndex;
    std::size_t myBytes = 0;
};

#endif
