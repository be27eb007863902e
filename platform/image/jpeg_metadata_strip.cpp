#include "platform/image/jpeg_metadata_strip.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform::image {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDqt = 0xDB, kDri = 0xDD, kDht = 0xC4, kCom = 0xFE;
constexpr std::uint8_t kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kApp14 = 0xEE, kApp15 = 0xEF;

bool startsWith(const std::uint8_t* data, std::size_t size, std::string_view prefix) {
    return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The orientation EXIF gives (1 when it names none); none when the block is
// too broken to tell, which leaves the decision to the decoder.
std::optional<int> exifOrientation(const std::uint8_t* data, std::size_t size) {
    // "Exif\0\0", then a TIFF header: byte order, 42, offset of the first IFD.
    const std::uint8_t* tiff = data + 6;
    const std::size_t n = size - 6;
    if (n < 8) return std::nullopt;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return std::nullopt;
    auto u16 = [&](std::size_t at) -> std::uint16_t {
        return little ? static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8) : be16(tiff + at);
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

void append(Bytes& out, const std::uint8_t* from, std::size_t size) { out.insert(out.end(), from, from + size); }

}  // namespace

std::optional<StrippedJpeg> stripJpegMetadata(const Bytes& in) {
    const std::size_t n = in.size();
    if (n < 4 || in[0] != 0xFF || in[1] != kSoi) return std::nullopt;
    StrippedJpeg out;
    out.bytes.reserve(n);
    out.bytes.insert(out.bytes.end(), {0xFF, kSoi});
    bool frame = false;
    bool scan = false;
    std::size_t pos = 2;
    while (true) {
        if (pos >= n || in[pos] != 0xFF) return std::nullopt;
        while (pos < n && in[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= n) return std::nullopt;
        const std::uint8_t marker = in[pos++];
        if (marker == kEoi) break;
        if (pos + 2 > n) return std::nullopt;
        const std::size_t length = be16(&in[pos]);
        if (length < 2 || pos + length > n) return std::nullopt;
        const std::uint8_t* payload = &in[pos + 2];
        const std::size_t size = length - 2;
        const std::uint8_t* segment = &in[pos - 2];
        const std::size_t segmentSize = length + 2;
        const std::size_t next = pos + length;

        if (marker == kApp0) {
            // The JFIF header says how to read the components; its thumbnail goes.
            if (startsWith(payload, size, std::string_view("JFIF\0", 5)) && size >= 14) {
                append(out.bytes, segment, 4);
                out.bytes[out.bytes.size() - 1] = 16;
                out.bytes[out.bytes.size() - 2] = 0;
                append(out.bytes, payload, 12);
                out.bytes.insert(out.bytes.end(), {0, 0});
            }
        } else if (marker == kApp1) {
            if (startsWith(payload, size, std::string_view("Exif\0\0", 6))) {
                const std::optional<int> orientation = exifOrientation(payload, size);
                if (orientation != 1) return std::nullopt;
            }
        } else if (marker == kApp2) {
            if (startsWith(payload, size, std::string_view("ICC_PROFILE\0", 12))) return std::nullopt;
        } else if (marker == kApp14) {
            if (startsWith(payload, size, "Adobe")) append(out.bytes, segment, segmentSize);
        } else if ((marker > kApp2 && marker <= kApp15) || marker == kCom) {
            // IPTC (APP13), other makers' blocks, comments: dropped.
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Huffman-coded baseline, extended or progressive, 8 bits.
            if (frame || size < 6 || payload[0] != 8) return std::nullopt;
            out.height = be16(payload + 1);
            out.width = be16(payload + 3);
            const int components = payload[5];
            if (out.width == 0 || out.height == 0 || (components != 1 && components != 3)) return std::nullopt;
            if (size != 6 + std::size_t(components) * 3) return std::nullopt;
            frame = true;
            append(out.bytes, segment, segmentSize);
        } else if (marker == kDqt || marker == kDht || marker == kDri) {
            append(out.bytes, segment, segmentSize);
        } else if (marker == kSos) {
            if (!frame) return std::nullopt;
            append(out.bytes, segment, segmentSize);
            // The entropy-coded data runs to the first marker that is neither
            // a stuffed zero nor a restart.
            std::size_t end = next;
            while (true) {
                if (end >= n) return std::nullopt;
                const void* found = std::memchr(&in[end], 0xFF, n - end);
                if (!found) return std::nullopt;
                end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - in.data());
                if (end + 1 >= n) return std::nullopt;
                const std::uint8_t after = in[end + 1];
                if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                    end += 2;
                    continue;
                }
                break;
            }
            append(out.bytes, &in[next], end - next);
            scan = true;
            pos = end;
            continue;
        } else {
            // Arithmetic or lossless frames, DNL, reserved markers.
            return std::nullopt;
        }
        pos = next;
    }
    if (!scan) return std::nullopt;
    out.bytes.insert(out.bytes.end(), {0xFF, kEoi});
    return out;
}

}  // namespace platform::image
