#include "platform/image/raster_header.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform::image {

namespace {

std::uint32_t le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

bool startsWith(const Bytes& b, std::size_t at, const char* magic, std::size_t size) {
    return b.size() >= at + size && std::memcmp(b.data() + at, magic, size) == 0;
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           std::uint32_t(b[at + 3]);
}

}  // namespace

std::optional<ImageFormat> formatFromMagic(const Bytes& b) {
    if (startsWith(b, 0, "\xFF\xD8\xFF", 3)) return ImageFormat::jpeg;
    if (startsWith(b, 0, "\x89PNG\r\n\x1A\n", 8)) return ImageFormat::png;
    if (startsWith(b, 0, "GIF87a", 6) || startsWith(b, 0, "GIF89a", 6)) return ImageFormat::gif;
    if (startsWith(b, 0, "RIFF", 4) && startsWith(b, 8, "WEBP", 4)) return ImageFormat::webp;
    if (startsWith(b, 0, "II*\0", 4) || startsWith(b, 0, "MM\0*", 4)) return ImageFormat::tiff;
    if (startsWith(b, 4, "ftyp", 4)) return ImageFormat::heif;
    if (b.size() >= 26 && startsWith(b, 0, "BM", 2)) return ImageFormat::bmp;
    return std::nullopt;
}

std::optional<ImageHeader> bmpHeader(const Bytes& b) {
    if (formatFromMagic(b) != ImageFormat::bmp) return std::nullopt;
    // Only the header sizes of real BMP versions, and only when the file
    // holds all of it.
    std::uint32_t infoSize = le32(b, 14);
    static constexpr std::uint32_t kInfoSizes[] = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kInfoSizes), std::end(kInfoSizes), infoSize) == std::end(kInfoSizes) ||
        b.size() < 14 + std::size_t(infoSize)) {
        return std::nullopt;
    }
    // The same holds for the offset of the pixels, which the loader buffers
    // up to: it must lie after the headers and inside the file.
    const std::uint32_t pixelsAt = le32(b, 10);
    if (pixelsAt < 14 + infoSize || pixelsAt > b.size()) return std::nullopt;
    // And for the colour table, whose claimed length the loader allocates:
    // it lies between the headers and the pixels.
    if (infoSize >= 40) {
        const std::uint64_t colours = le32(b, 46);
        if (14 + std::uint64_t(infoSize) + colours * 4 > pixelsAt) return std::nullopt;
    }
    ImageHeader h;
    h.format = ImageFormat::bmp;
    if (infoSize == 12) {
        h.width = b[18] | b[19] << 8;
        h.height = b[20] | b[21] << 8;
    } else if (infoSize >= 40) {
        auto w = static_cast<std::int32_t>(le32(b, 18));
        auto ht = static_cast<std::int32_t>(le32(b, 22));
        if (w <= 0 || ht == 0 || ht == INT32_MIN) return std::nullopt;
        h.width = w;
        h.height = ht < 0 ? -ht : ht;
    } else {
        return std::nullopt;
    }
    if (h.width <= 0 || h.height <= 0) return std::nullopt;
    return h;
}

std::optional<ImageHeader> webpHeader(const Bytes& b) {
    if (formatFromMagic(b) != ImageFormat::webp || b.size() < 30) return std::nullopt;
    ImageHeader h;
    h.format = ImageFormat::webp;
    if (startsWith(b, 12, "VP8X", 4)) {
        // Canvas sides less one, 24 bits each.
        h.width = int(b[24] | b[25] << 8 | b[26] << 16) + 1;
        h.height = int(b[27] | b[28] << 8 | b[29] << 16) + 1;
    } else if (startsWith(b, 12, "VP8L", 4) && b[20] == 0x2F) {
        // Sides less one, 14 bits each, after the signature byte.
        const std::uint32_t bits = le32(b, 21);
        h.width = int(bits & 0x3FFF) + 1;
        h.height = int(bits >> 14 & 0x3FFF) + 1;
    } else if (startsWith(b, 12, "VP8 ", 4) && startsWith(b, 23, "\x9D\x01\x2A", 3)) {
        // A key frame's sides, 14 bits each (the top two bits scale).
        h.width = (b[26] | b[27] << 8) & 0x3FFF;
        h.height = (b[28] | b[29] << 8) & 0x3FFF;
    } else {
        return std::nullopt;
    }
    if (h.width <= 0 || h.height <= 0) return std::nullopt;
    return h;
}

std::optional<int> exifOrientation(const std::uint8_t* tiff, std::size_t n) {
    // A TIFF header: byte order, 42, offset of the first IFD.
    if (n < 8) return std::nullopt;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return std::nullopt;
    auto u16 = [&](std::size_t at) -> std::uint16_t {
        return little ? static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8)
                      : static_cast<std::uint16_t>(tiff[at] << 8 | tiff[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16
                      : std::uint32_t(u16(at)) << 16 | std::uint32_t(u16(at + 2));
    };
    if (u16(2) != 42) return std::nullopt;
    const std::uint32_t ifd = u32(4);
    if (ifd < 8 || std::size_t(ifd) + 2 > n) return std::nullopt;
    const std::uint16_t entries = u16(ifd);
    if (std::size_t(ifd) + 2 + std::size_t(entries) * 12 > n) return std::nullopt;
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + std::size_t(i) * 12;
        if (u16(at) != 0x0112) continue;
        // SHORT, one value, held in the entry itself.
        if (u16(at + 2) != 3 || u32(at + 4) != 1) return std::nullopt;
        return u16(at + 8);
    }
    return 1;
}

std::optional<int> pngOrientation(const Bytes& png) {
    if (formatFromMagic(png) != ImageFormat::png) return std::nullopt;
    // Chunks: length, type, data, CRC; eXIf counts only before the image data.
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::uint64_t length = be32(png, at);
        if (at + 12 + length > png.size()) return std::nullopt;
        if (startsWith(png, at + 4, "IDAT", 4) || startsWith(png, at + 4, "IEND", 4)) break;
        if (startsWith(png, at + 4, "eXIf", 4)) return exifOrientation(png.data() + at + 8, std::size_t(length));
        at += 12 + std::size_t(length);
    }
    return 1;
}

}  // namespace platform::image
