#include "platform/image/image_memory_cache.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <climits>
#include <cstring>

#include "platform/image/display_decode.h"
#include "platform/image/image_jobs.h"

namespace platform::image {

DecodedImage::DecodedImage(const RgbaImage& rgba)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rgba.width, rgba.height)),
      width_(rgba.width),
      height_(rgba.height) {
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    bytes_ = static_cast<std::size_t>(stride) * height_;
    unsigned char* dst = cairo_image_surface_get_data(surface_);
    const std::uint8_t* src = rgba.pixels.data();
    for (int y = 0; y < height_; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width_; ++x, src += 4) {
            const std::uint32_t a = src[3];
            // Premultiplied, rounded: (c * a + 127) / 255.
            const std::uint32_t r = (src[0] * a + 127) / 255;
            const std::uint32_t g = (src[1] * a + 127) / 255;
            const std::uint32_t b = (src[2] * a + 127) / 255;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface_);
}

DecodedImage::~DecodedImage() { cairo_surface_destroy(surface_); }

cairo_surface_t* DecodedImage::newSurface() const { return cairo_surface_reference(surface_); }

bool DecodedImage::painted() const { return surface_ && cairo_surface_get_reference_count(surface_) > 1; }

GdkPixbuf* DecodedImage::newPixbuf() const {
    if (bytes_ == 0) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width_, height_);
    if (!pixbuf) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int from = cairo_image_surface_get_stride(surface_);
    guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
    const unsigned char* src = cairo_image_surface_get_data(surface_);
    for (int y = 0; y < height_; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * from);
        guchar* out = dst + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width_; ++x, out += 4) {
            const std::uint32_t a = in[x] >> 24;
            // Straight again, rounded; opaque pixels come back exactly.
            auto straight = [a](std::uint32_t c) { return a ? static_cast<guchar>((c * 255 + a / 2) / a) : 0; };
            out[0] = straight(in[x] >> 16 & 0xff);
            out[1] = straight(in[x] >> 8 & 0xff);
            out[2] = straight(in[x] & 0xff);
            out[3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

ImageMemoryCache& ImageMemoryCache::shared() {
    static ImageMemoryCache cache;
    return cache;
}

Future<std::shared_ptr<const DecodedImage>> ImageMemoryCache::resolve(std::shared_ptr<ImageSource> source,
                                                                      int width) {
    const Key key{source->cacheKey(), width};
    const EventLoop* here = EventLoop::currentOrNull();
    if (auto it = entries_.find(key); it != entries_.end()) {
        if (it->second.loop == here) {
            it->second.used = ++clock_;
            return it->second.image;
        }
        // Kept from another loop (one a test ran and ended): its answer
        // would be scheduled there. Loaded again for this one.
        held_ -= it->second.bytes;
        entries_.erase(it);
    }
    const int decodeWidth = width > 0 ? width : INT_MAX / 2;
    Future<Bytes> bytes = source->load();
    auto image = bytes.then([decodeWidth, source](const Bytes& encoded) {
        const int at = source->decodeWidth(encoded, decodeWidth);
        // The decoded pixels become their surface on the worker too: doing
        // it on the UI thread would cost it a few milliseconds per photo.
        return imagingPool().run([encoded, at]() -> std::shared_ptr<const DecodedImage> {
            std::optional<RgbaImage> rgba = decodeForDisplay(encoded, at);
            if (!rgba) throw ImageError(ImageError::Kind::undecodable, "the image does not decode");
            return std::make_shared<const DecodedImage>(*rgba);
        });
    });
    const std::uint64_t id = ++nextId_;
    entries_[key] = Entry{image, 0, ++clock_, id, here};
    std::weak_ptr<int> alive = alive_;
    image.onResult([this, alive, key, id, source](const std::shared_ptr<const DecodedImage>* done,
                                                  const std::exception_ptr&) {
        if (alive.expired()) return;
        if (!done) {
            source->loadFailed(*this);
            return;
        }
        settle(key, id, (*done)->byteSize());
    });
    return image;
}

void ImageMemoryCache::settle(const Key& key, std::uint64_t id, std::size_t bytes) {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.id != id) return;
    it->second.bytes = bytes;
    held_ += bytes;
    trim();
}

bool ImageMemoryCache::unshown(const Entry& entry) {
    return entry.bytes > 0 && entry.image.hasValue() && !entry.image.get()->painted();
}

std::size_t ImageMemoryCache::bytesUnshown() const {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : entries_)
        if (unshown(entry)) bytes += entry.bytes;
    return bytes;
}

void ImageMemoryCache::trim() {
    // The least recently used of the settled entries, of the unshown ones
    // only when `unshownOnly`.
    auto oldest = [this](bool unshownOnly) {
        auto found = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            const bool candidate = unshownOnly ? unshown(it->second) : it->second.bytes > 0;
            if (candidate && (found == entries_.end() || it->second.used < found->second.used)) found = it;
        }
        return found;
    };
    // Shown images leave only past the cap on everything held.
    while (held_ > most_) {
        auto it = oldest(false);
        if (it == entries_.end()) break;
        held_ -= it->second.bytes;
        entries_.erase(it);
    }
    std::size_t idle = bytesUnshown();
    while (idle > budget_) {
        auto it = oldest(true);
        if (it == entries_.end()) break;
        idle -= it->second.bytes;
        held_ -= it->second.bytes;
        entries_.erase(it);
    }
}

bool ImageMemoryCache::contains(const std::string& key) const {
    auto it = entries_.lower_bound(Key{key, INT_MIN});
    return it != entries_.end() && it->first.first == key;
}

bool ImageMemoryCache::evict(const std::string& key) {
    bool any = false;
    auto it = entries_.lower_bound(Key{key, INT_MIN});
    while (it != entries_.end() && it->first.first == key) {
        held_ -= it->second.bytes;
        it = entries_.erase(it);
        any = true;
    }
    return any;
}

void ImageMemoryCache::evictLater(const std::string& key) {
    std::weak_ptr<int> alive = alive_;
    platform::EventLoop::current().postMicrotask([this, alive, key] {
        if (!alive.expired()) evict(key);
    });
}

void ImageMemoryCache::clear() {
    entries_.clear();
    held_ = 0;
}

void ImageMemoryCache::setByteBudget(std::size_t bytes) {
    budget_ = bytes;
    trim();
}

}  // namespace platform::image
