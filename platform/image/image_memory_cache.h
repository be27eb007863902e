#pragma once
// Decoded images held in memory under the key their source gives. Images a
// view still paints stay (letting them go would free nothing and decode them
// again when asked); the others are kept within a byte budget, the least
// recently used leaving first. A load runs once per key
// and width however many views ask; its failure stays until the key is
// evicted, so the source decides when a failure may be tried again.
// Decoding runs on the imaging workers, through GdkPixbuf for the formats it
// reads (display_decode.h); everything else on the UI loop.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/async/future.h"
#include "platform/image/image_codec.h"

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::image {

// Held as one premultiplied ARGB32 surface, made where it is decoded and
// shared by every view that shows it: views only paint from it.
class DecodedImage {
public:
    explicit DecodedImage(const RgbaImage& rgba);
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t byteSize() const { return bytes_; }
    // A new pixbuf of its own (g_object_unref it).
    GdkPixbuf* newPixbuf() const;
    // The shared surface, a reference of the caller's own
    // (cairo_surface_destroy it); never drawn into.
    cairo_surface_t* newSurface() const;
    // Whether a view holds the surface (to paint it).
    bool painted() const;

private:
    cairo_surface_t* surface_;
    int width_;
    int height_;
    std::size_t bytes_ = 0;
};

class ImageMemoryCache;

// Where an image's encoded bytes come from, and the key that names it.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Two sources with equal keys are one image.
    virtual std::string cacheKey() const = 0;
    virtual Future<Bytes> load() = 0;
    // The width to decode the loaded bytes at, given the width asked for
    // (a very large one for full size); a source that sizes to a box reads
    // the image's own size from the bytes' header.
    virtual int decodeWidth(const Bytes& /*encoded*/, int requested) const { return requested; }
    // Called after a failed load, once the listeners that waited for it
    // were told (their answers are queued first).
    virtual void loadFailed(ImageMemoryCache& /*cache*/) {}
};

class ImageMemoryCache {
public:
    // Beyond the images painted (the feed's kept rows paint theirs): the
    // thumbnails warmed below the feed and a photo or two at its medium
    // size. 128 MiB held some 130 MB of photos scrolled past.
    static constexpr std::size_t kDefaultByteBudget = 8u * 1024 * 1024;
    // Shown or not, past this the least recently used leave all the same
    // (a page of large photos closed leaves them unshown until a next load).
    static constexpr std::size_t kMostBytesHeld = 128u * 1024 * 1024;
    explicit ImageMemoryCache(std::size_t byteBudget = kDefaultByteBudget, std::size_t mostBytes = kMostBytesHeld)
        : budget_(byteBudget), most_(mostBytes), alive_(std::make_shared<int>(0)) {}
    ImageMemoryCache(const ImageMemoryCache&) = delete;
    ImageMemoryCache& operator=(const ImageMemoryCache&) = delete;
    // The process's cache.
    static ImageMemoryCache& shared();

    // Decoded at most `width` pixels wide (0: at full size).
    Future<std::shared_ptr<const DecodedImage>> resolve(std::shared_ptr<ImageSource> source, int width = 0);
    bool contains(const std::string& key) const;
    // Every width of `key`; true when something left.
    bool evict(const std::string& key);
    // The same, as a microtask of its own.
    void evictLater(const std::string& key);
    void clear();

    // Every decoded image it holds, shown or not.
    std::size_t bytesHeld() const { return held_; }
    // Those of images no view paints any more; within the budget.
    std::size_t bytesUnshown() const;
    std::size_t byteBudget() const { return budget_; }
    void setByteBudget(std::size_t bytes);

private:
    struct Entry {
        Future<std::shared_ptr<const DecodedImage>> image;
        std::size_t bytes = 0;
        std::uint64_t used = 0;
        std::uint64_t id = 0;
        // The loop its answers are scheduled on.
        const EventLoop* loop = nullptr;
    };
    using Key = std::pair<std::string, int>;
    void settle(const Key& key, std::uint64_t id, std::size_t bytes);
    void trim();
    // Settled, and painted by no view.
    static bool unshown(const Entry& entry);

    std::size_t budget_;
    std::size_t most_;
    std::size_t held_ = 0;
    std::uint64_t clock_ = 0;
    std::uint64_t nextId_ = 0;
    std::map<Key, Entry> entries_;
    // Loads that finish after the cache went find it gone.
    std::shared_ptr<int> alive_;
};

}  // namespace platform::image
