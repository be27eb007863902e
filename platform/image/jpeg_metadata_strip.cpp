#include "platform/image/jpeg_metadata_strip.h"

#include "platform/image/raster_header.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <initializer_list>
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

// Where a stripped JPEG goes: runs of the input kept as they are and a few
// bytes written anew.
class StripSink {
public:
    virtual ~StripSink() = default;
    virtual void keep(const std::uint8_t* from, std::size_t size) = 0;
    virtual void write(std::initializer_list<std::uint8_t> bytes) = 0;
};

// The stripped bytes, in a buffer of their own.
class CopySink final : public StripSink {
public:
    explicit CopySink(std::size_t capacity) { bytes.reserve(capacity); }
    void keep(const std::uint8_t* from, std::size_t size) override { bytes.insert(bytes.end(), from, from + size); }
    void write(std::initializer_list<std::uint8_t> b) override { bytes.insert(bytes.end(), b); }
    Bytes bytes;
};

// Whether the stripped bytes would be the input itself, found without
// writing them: each run must sit where the output has reached.
class SameSink final : public StripSink {
public:
    explicit SameSink(const Bytes& in) : in_(in) {}
    void keep(const std::uint8_t* from, std::size_t size) override {
        same_ = same_ && at_ + size <= in_.size() &&
                (from == in_.data() + at_ || std::memcmp(from, in_.data() + at_, size) == 0);
        at_ += size;
    }
    void write(std::initializer_list<std::uint8_t> b) override {
        same_ = same_ && at_ + b.size() <= in_.size() &&
                std::equal(b.begin(), b.end(), in_.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ += b.size();
    }
    bool same() const { return same_ && at_ == in_.size(); }

private:
    const Bytes& in_;
    std::size_t at_ = 0;
    bool same_ = true;
};

// The walk over the segments that both the copy and the check share; false
// when the shortcut cannot keep the image's promise.
bool stripInto(const Bytes& in, StripSink& out, int& width, int& height) {
    const std::size_t n = in.size();
    if (n < 4 || in[0] != 0xFF || in[1] != kSoi) return false;
    out.write({0xFF, kSoi});
    bool frame = false;
    bool scan = false;
    std::size_t pos = 2;
    while (true) {
        if (pos >= n || in[pos] != 0xFF) return false;
        while (pos < n && in[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= n) return false;
        const std::uint8_t marker = in[pos++];
        if (marker == kEoi) break;
        if (pos + 2 > n) return false;
        const std::size_t length = be16(&in[pos]);
        if (length < 2 || pos + length > n) return false;
        const std::uint8_t* payload = &in[pos + 2];
        const std::size_t size = length - 2;
        const std::uint8_t* segment = &in[pos - 2];
        const std::size_t segmentSize = length + 2;
        const std::size_t next = pos + length;

        if (marker == kApp0) {
            // The JFIF header says how to read the components; its thumbnail goes.
            if (startsWith(payload, size, std::string_view("JFIF\0", 5)) && size >= 14) {
                out.write({0xFF, kApp0, 0, 16});
                out.keep(payload, 12);
                out.write({0, 0});
            }
        } else if (marker == kApp1) {
            if (startsWith(payload, size, std::string_view("Exif\0\0", 6))) {
                const std::optional<int> orientation = exifOrientation(payload + 6, size - 6);
                if (orientation != 1) return false;
            }
        } else if (marker == kApp2) {
            if (startsWith(payload, size, std::string_view("ICC_PROFILE\0", 12))) return false;
        } else if (marker == kApp14) {
            if (startsWith(payload, size, "Adobe")) out.keep(segment, segmentSize);
        } else if ((marker > kApp2 && marker <= kApp15) || marker == kCom) {
            // IPTC (APP13), other makers' blocks, comments: dropped.
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Huffman-coded baseline, extended or progressive, 8 bits.
            if (frame || size < 6 || payload[0] != 8) return false;
            height = be16(payload + 1);
            width = be16(payload + 3);
            const int components = payload[5];
            if (width == 0 || height == 0 || (components != 1 && components != 3)) return false;
            if (size != 6 + std::size_t(components) * 3) return false;
            frame = true;
            out.keep(segment, segmentSize);
        } else if (marker == kDqt || marker == kDht || marker == kDri) {
            out.keep(segment, segmentSize);
        } else if (marker == kSos) {
            if (!frame) return false;
            out.keep(segment, segmentSize);
            // The entropy-coded data runs to the first marker that is neither
            // a stuffed zero nor a restart.
            std::size_t end = next;
            while (true) {
                if (end >= n) return false;
                const void* found = std::memchr(&in[end], 0xFF, n - end);
                if (!found) return false;
                end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - in.data());
                if (end + 1 >= n) return false;
                const std::uint8_t after = in[end + 1];
                if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                    end += 2;
                    continue;
                }
                break;
            }
            out.keep(&in[next], end - next);
            scan = true;
            pos = end;
            continue;
        } else {
            // Arithmetic or lossless frames, DNL, reserved markers.
            return false;
        }
        pos = next;
    }
    if (!scan) return false;
    out.write({0xFF, kEoi});
    return true;
}

}  // namespace

std::optional<StrippedJpeg> stripJpegMetadata(const Bytes& in) {
    CopySink sink(in.size());
    StrippedJpeg out;
    if (!stripInto(in, sink, out.width, out.height)) return std::nullopt;
    out.bytes = std::move(sink.bytes);
    return out;
}

std::optional<int> jpegOrientation(const Bytes& in) {
    const std::size_t n = in.size();
    if (n < 4 || in[0] != 0xFF || in[1] != kSoi) return std::nullopt;
    std::size_t pos = 2;
    while (pos + 4 <= n && in[pos] == 0xFF) {
        const std::uint8_t marker = in[pos + 1];
        if (marker == 0xFF) {
            ++pos;  // fill byte
            continue;
        }
        if (marker == kSos || marker == kEoi) break;
        const std::size_t length = be16(&in[pos + 2]);
        if (length < 2 || pos + 2 + length > n) return std::nullopt;
        const std::uint8_t* payload = &in[pos + 4];
        const std::size_t size = length - 2;
        if (marker == kApp1 && startsWith(payload, size, std::string_view("Exif\0\0", 6)))
            return exifOrientation(payload + 6, size - 6);
        pos += 2 + length;
    }
    return 1;
}

std::optional<JpegFrameSize> jpegWithoutMetadata(const Bytes& in) {
    SameSink sink(in);
    JpegFrameSize size;
    if (!stripInto(in, sink, size.width, size.height) || !sink.same()) return std::nullopt;
    return size;
}

}  // namespace platform::image
