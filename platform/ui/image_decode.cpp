#include "platform/ui/image_decode.h"

#include <algorithm>
#include <cstring>

#include "platform/async/worker_pool.h"

namespace platform {

PixbufPtr adoptPixbuf(GdkPixbuf* pixbuf) {
    if (!pixbuf) return nullptr;
    return PixbufPtr(pixbuf, [](GdkPixbuf* p) { g_object_unref(p); });
}

namespace {

struct HeaderProbe {
    std::optional<ImageSize> size;
    bool refused = false;
};

// Raster formats only: the vector and document loaders (SVG and the like)
// parse far more than pixels, and outside bytes have no business there.
bool isAllowedFormat(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    const gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    if (!name) return false;
    for (const char* allowed : {"jpeg", "png", "gif", "webp", "tiff", "bmp"})
        if (std::strcmp(name, allowed) == 0) return true;
    return false;
}

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* probe = static_cast<HeaderProbe*>(data);
    probe->size = ImageSize{width, height};
    probe->refused = !isAllowedFormat(loader);
    // A requested size of zero makes the loaders stop before they allocate.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// While decoding: a header other than the one checked (or a format not
// allowed) stops the loader before it allocates.
void onSizeSeen(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* probe = static_cast<HeaderProbe*>(data);
    const bool same = probe->size == ImageSize{width, height};
    probe->refused = !same || !isAllowedFormat(loader);
    if (probe->refused) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

std::optional<ImageSize> readImageHeaderSize(const std::vector<std::uint8_t>& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    HeaderProbe probe;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &probe);
    // Small pieces, so the loader never sees much beyond the header.
    constexpr std::size_t piece = 512;
    for (std::size_t at = 0; at < bytes.size() && !probe.size; at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        if (!gdk_pixbuf_loader_write(loader, bytes.data() + at, n, nullptr)) break;
    }
    gdk_pixbuf_loader_close(loader, nullptr);
    g_signal_handlers_disconnect_by_data(loader, &probe);
    g_object_unref(loader);
    if (probe.refused) return std::nullopt;
    if (probe.size && (probe.size->width <= 0 || probe.size->height <= 0)) return std::nullopt;
    return probe.size;
}

PixbufPtr decodeImageBytes(const std::vector<std::uint8_t>& bytes, DecodeLimits limits) {
    std::optional<ImageSize> size = readImageHeaderSize(bytes);
    if (!size) throw ImageDecodeError(ImageDecodeError::Reason::unreadable, "image header not readable");
    if (std::uint64_t(size->width) * std::uint64_t(size->height) > limits.maxPixels)
        throw ImageDecodeError(ImageDecodeError::Reason::tooLarge, "image above the pixel cap");

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    HeaderProbe probe{.size = size};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizeSeen), &probe);
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    g_signal_handlers_disconnect_by_data(loader, &probe);
    PixbufPtr pixels;
    if (written && closed && !probe.refused) {
        if (GdkPixbuf* raw = gdk_pixbuf_loader_get_pixbuf(loader))
            pixels = adoptPixbuf(gdk_pixbuf_apply_embedded_orientation(raw));
    }
    g_object_unref(loader);
    if (!pixels) throw ImageDecodeError(ImageDecodeError::Reason::unreadable, "image not decodable");
    return pixels;
}

Future<PixbufPtr> decodeImage(WorkerPool& pool, std::vector<std::uint8_t> bytes, DecodeLimits limits) {
    return pool.run([bytes = std::move(bytes), limits]() { return decodeImageBytes(bytes, limits); });
}

}  // namespace platform
