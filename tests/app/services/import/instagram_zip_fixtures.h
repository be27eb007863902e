#pragma once
// ZIP files written by hand for the Instagram download reader's tests and
// the local demo: stored and deflated entries, several parts, lying sizes,
// bad CRCs, the encryption flag, other methods, deflate bombs and ZIP64.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

using ZipBytes = std::vector<std::uint8_t>;

struct ZipFixtureEntry {
    enum class Method { stored, deflated, other };
    std::string name;
    ZipBytes data;
    Method method = Method::deflated;
    // What the directory claims instead of the truth.
    std::optional<std::uint64_t> declaredSize;
    std::optional<std::uint32_t> crc;
    bool encrypted = false;
    // The stored data instead of `data` compressed (a bomb, for instance).
    std::optional<ZipBytes> raw;

    static ZipFixtureEntry text(std::string name, const std::string& content,
                                Method method = Method::deflated);
};

ZipBytes rawDeflate(const ZipBytes& data);
ZipBytes zipArchive(const std::vector<ZipFixtureEntry>& entries, bool zip64 = false);
void writeFile(const std::string& path, const ZipBytes& bytes);

// A deflated image entry that declares `declared` bytes and inflates to
// `actual` zero bytes.
ZipFixtureEntry deflateBomb(std::string name, std::uint64_t declared, std::uint64_t actual);

// posts_1.json in the shape with media: one post per element of `posts`,
// each {uris, title, creation_timestamp (0: none)}.
struct FixturePost {
    std::vector<std::string> uris;
    std::string title;
    std::int64_t timestamp = 0;
};
std::string mediaShapePosts(const std::vector<FixturePost>& posts);
// The older shape: {"photos": [{path, caption, taken_at}]}.
std::string photosShapePosts(const std::vector<FixturePost>& posts);

// A small download in several parts: posts in the first, images spread
// over the parts (with `imageBytes` as each image), one HTML-only part.
std::vector<ZipBytes> demoInstagramDownload(const ZipBytes& imageBytes);

}  // namespace quorvane::testing
