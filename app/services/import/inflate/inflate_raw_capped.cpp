#include "app/services/import/inflate/inflate_raw_capped.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace quorvane {

namespace {

struct InflateStream {
    z_stream z{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&z, -15) == Z_OK; }
    ~InflateStream() {
        if (ready) inflateEnd(&z);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

// Takes what the decoder has ready; true when the deflate stream ended.
bool drainInflate(InflateStream& s, std::vector<std::uint8_t>& out, std::uint64_t limit, bool finish) {
    std::array<std::uint8_t, 64 * 1024> piece{};
    for (;;) {
        s.z.next_out = piece.data();
        s.z.avail_out = static_cast<uInt>(piece.size());
        const int rc = inflate(&s.z, finish ? Z_FINISH : Z_NO_FLUSH);
        const std::size_t produced = piece.size() - s.z.avail_out;
        if (produced > 0) {
            if (out.size() + produced > limit) throw InflateCapExceeded(limit);
            out.insert(out.end(), piece.data(), piece.data() + produced);
        }
        if (rc == Z_STREAM_END) return true;
        if (rc == Z_BUF_ERROR) return false;  // needs more input, or nothing to do
        if (rc != Z_OK) throw std::runtime_error("corrupt deflate data");
        if (produced == 0 && s.z.avail_in == 0) return false;
    }
}

}  // namespace

std::vector<std::uint8_t> inflateRawCapped(const RawChunkReader& read, std::uint64_t limit, std::stop_token stop,
                                           std::uint64_t expected) {
    InflateStream s;
    if (!s.ready) throw std::runtime_error("inflate could not start");
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(std::min(expected, limit)));
    std::vector<std::uint8_t> chunk(kInflateChunkBytes);
    bool ended = false;
    while (!ended) {
        if (stop.stop_requested()) throw std::runtime_error("inflate stopped");
        const std::int64_t got = read(chunk.data(), chunk.size());
        if (got < 0) throw std::runtime_error("raw data unreadable");
        if (got == 0) break;
        s.z.next_in = chunk.data();
        s.z.avail_in = static_cast<uInt>(got);
        ended = drainInflate(s, out, limit, false);
    }
    if (!ended) {
        s.z.next_in = nullptr;
        s.z.avail_in = 0;
        if (!drainInflate(s, out, limit, true)) throw std::runtime_error("truncated deflate data");
    }
    return out;
}

std::uint32_t zipCrc32(const std::vector<std::uint8_t>& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
        at += n;
    }
    return static_cast<std::uint32_t>(crc);
}

}  // namespace quorvane
