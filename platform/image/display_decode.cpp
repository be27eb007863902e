#include "platform/image/display_decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/image/jpeg_metadata_strip.h"
#include "platform/image/raster_header.h"

namespace platform::image {

namespace {

// GdkPixbuf's name for the loader of each format it reads for us.
const char* pixbufLoaderName(ImageFormat format) {
    switch (format) {
        case ImageFormat::jpeg: return "jpeg";
        case ImageFormat::png: return "png";
        case ImageFormat::gif: return "gif";
        case ImageFormat::bmp: return "bmp";
        case ImageFormat::tiff: return "tiff";
        case ImageFormat::webp:
        case ImageFormat::heif: return nullptr;
    }
    return nullptr;
}

// The raster format of the bytes when they may be handed to a loader.
std::optional<ImageFormat> loadableFormat(const Bytes& bytes) {
    const std::optional<ImageFormat> format = formatFromMagic(bytes);
    if (format == ImageFormat::bmp && !bmpHeader(bytes)) return std::nullopt;
    return format;
}

struct LoadPlan {
    std::uint64_t maxPixels = kDefaultMaxPixels;
    bool headerOnly = false;
    // The upright width to shrink to on load (0: as stored), and whether
    // the orientation swaps the stored sides.
    int width = 0;
    bool swapsSides = false;
    // What the loader found.
    bool noLoader = false;
    bool sized = false;
    bool tooLarge = false;
    int storedWidth = 0;
    int storedHeight = 0;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto& plan = *static_cast<LoadPlan*>(data);
    plan.sized = true;
    plan.storedWidth = width;
    plan.storedHeight = height;
    plan.tooLarge = width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > plan.maxPixels;
    if (plan.headerOnly || plan.tooLarge) {
        // A size of nothing stops the loader before it allocates a pixel.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const int uprightWidth = plan.swapsSides ? height : width;
    const int uprightHeight = plan.swapsSides ? width : height;
    if (plan.width <= 0 || plan.width >= uprightWidth) return;
    const int shrunk = std::max(1, static_cast<int>(std::lround(double(uprightHeight) * plan.width / uprightWidth)));
    if (plan.swapsSides)
        gdk_pixbuf_loader_set_size(loader, shrunk, plan.width);
    else
        gdk_pixbuf_loader_set_size(loader, plan.width, shrunk);
}

// The pixbuf `format`'s loader makes of `bytes` (a reference of its own), or
// null; a header read stops at the size.
GdkPixbuf* load(const Bytes& bytes, ImageFormat format, LoadPlan& plan) {
    const char* name = pixbufLoaderName(format);
    GdkPixbufLoader* loader = name ? gdk_pixbuf_loader_new_with_type(name, nullptr) : nullptr;
    if (!loader) {
        plan.noLoader = true;
        return nullptr;
    }
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &plan);
    // A header read goes in small pieces, so that it ends once the size is known.
    const std::size_t piece = plan.headerOnly ? 4096 : std::max<std::size_t>(bytes.size(), 1);
    bool written = true;
    for (std::size_t at = 0; written && at < bytes.size() && !plan.sized; at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        // A failed write closes the loader itself.
        written = gdk_pixbuf_loader_write(loader, bytes.data() + at, n, nullptr);
    }
    const bool closed = written && gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = nullptr;
    if (closed && !plan.headerOnly && !plan.tooLarge) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 &&
            gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB)
            g_object_ref(pixbuf);
        else
            pixbuf = nullptr;
    }
    g_object_unref(loader);
    return pixbuf;
}

RgbaImage packedRgba(GdkPixbuf* pixbuf) {
    RgbaImage out;
    out.width = gdk_pixbuf_get_width(pixbuf);
    out.height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    const std::size_t row = std::size_t(out.width) * 4;
    out.pixels.resize(row * out.height);
    for (int y = 0; y < out.height; ++y) {
        const guchar* in = src + std::size_t(y) * stride;
        std::uint8_t* to = out.pixels.data() + std::size_t(y) * row;
        if (channels == 4) {
            std::memcpy(to, in, row);
            continue;
        }
        for (int x = 0; x < out.width; ++x, in += channels, to += 4) {
            to[0] = in[0];
            to[1] = in[1];
            to[2] = in[2];
            to[3] = 255;
        }
    }
    return out;
}

}  // namespace

std::optional<ImageHeader> readDisplayHeader(const Bytes& bytes) {
    const std::optional<ImageFormat> format = loadableFormat(bytes);
    if (!format) return std::nullopt;
    if (*format == ImageFormat::webp) return webpHeader(bytes);
    LoadPlan plan;
    plan.headerOnly = true;
    load(bytes, *format, plan);
    if (plan.noLoader) return readHeader(bytes);
    if (!plan.sized || plan.storedWidth <= 0 || plan.storedHeight <= 0) return std::nullopt;
    return ImageHeader{plan.storedWidth, plan.storedHeight, *format};
}

std::optional<RgbaImage> decodeForDisplay(const Bytes& bytes, int width, std::uint64_t maxPixels) {
    const std::optional<ImageFormat> format = loadableFormat(bytes);
    if (!format) return std::nullopt;
    LoadPlan plan;
    plan.maxPixels = maxPixels;
    plan.width = std::max(width, 0);
    // GdkPixbuf reads a JPEG's orientation itself, not a PNG's.
    std::optional<int> orientation;
    if (*format == ImageFormat::jpeg) orientation = jpegOrientation(bytes);
    if (*format == ImageFormat::png) orientation = pngOrientation(bytes);
    plan.swapsSides = orientation && *orientation >= 5 && *orientation <= 8;
    if (*format == ImageFormat::tiff) {
        // Its orientation is known only once it is decoded: shrunk after.
        plan.width = 0;
    }
    GdkPixbuf* loaded = load(bytes, *format, plan);
    if (plan.noLoader) return decodeRgbaAtWidth(bytes, width > 0 ? width : kFullWidth, maxPixels);
    if (!loaded) return std::nullopt;
    if (*format == ImageFormat::png && orientation > 1 && orientation <= 8)
        gdk_pixbuf_set_option(loaded, "orientation", std::to_string(*orientation).c_str());
    GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(loaded);
    g_object_unref(loaded);
    if (!upright) return std::nullopt;
    const int w = gdk_pixbuf_get_width(upright), h = gdk_pixbuf_get_height(upright);
    if (width > 0 && w > width) {
        const int shrunk = std::max(1, static_cast<int>(std::lround(double(h) * width / w)));
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(upright, width, shrunk, GDK_INTERP_BILINEAR);
        g_object_unref(upright);
        if (!scaled) return std::nullopt;
        upright = scaled;
    }
    RgbaImage out = packedRgba(upright);
    g_object_unref(upright);
    return out;
}

}  // namespace platform::image
