#pragma once
// Raw deflate (no zlib header or trailer) inflated under a byte cap, and the
// ZIP standard's CRC-32. The cap counts what the decoder produces, so a
// directory that understates an entry's size cannot make it larger.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace quorvane {

class InflateCapExceeded : public std::runtime_error {
public:
    explicit InflateCapExceeded(std::uint64_t limit)
        : std::runtime_error("InflateCapExceeded(" + std::to_string(limit) + ")"), limit(limit) {}
    std::uint64_t limit;
};

// Fills up to `size` bytes of `into`; answers how many, 0 at the end, below 0
// on a read error.
using RawChunkReader = std::function<std::int64_t(std::uint8_t* into, std::size_t size)>;

inline constexpr std::size_t kInflateChunkBytes = 64 * 1024;

// The inflated bytes. Throws InflateCapExceeded past `limit`, runtime_error
// on corrupt data or a failed read; stops with runtime_error when `stop` is
// requested between chunks. `expected` (the declared size, held to `limit`)
// is set aside up front, so the output is not copied as it grows.
std::vector<std::uint8_t> inflateRawCapped(const RawChunkReader& read, std::uint64_t limit,
                                           std::stop_token stop = {}, std::uint64_t expected = 0);

std::uint32_t zipCrc32(const std::vector<std::uint8_t>& bytes);

}  // namespace quorvane
