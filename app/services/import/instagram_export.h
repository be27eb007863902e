#pragma once
// An Instagram download (one ZIP file or several parts) read as hostile
// input: one entry table over all parts within fixed limits, single entries
// read on demand through a capped inflate and checked against their CRC-32,
// and the posts documents turned into importable posts.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"

struct zip;

namespace quorvane {

struct InstagramExportLimits {
    std::uint64_t maxJsonBytes = 52428800;
    std::uint64_t maxImageBytes = 31457280;
    std::uint64_t maxTotalBytes = 2147483648ull;
    std::uint64_t maxEntries = 20000;

    // None: the entry is never read.
    std::optional<std::uint64_t> capFor(std::string_view name) const;
};

enum class InstagramExportProblem { notInstagramExport, htmlFormat, noPosts, unreadable, tooLarge, tooManyEntries };

std::string_view instagramExportProblemName(InstagramExportProblem problem);

class InstagramExportException : public std::runtime_error {
public:
    explicit InstagramExportException(InstagramExportProblem problem);
    InstagramExportProblem problem;
};

using InstagramBytes = std::vector<std::uint8_t>;

// One entry of the table, as the part's directory declares it.
struct InstagramZipEntry {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    bool isFile = true;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    // Which part and which index in it.
    std::size_t archive = 0;
    std::uint64_t index = 0;
};

class ZipInstagramExportSource {
public:
    // One opened part; only its directory has been read.
    struct Archive {
        ::zip* handle = nullptr;
    };

    // Takes the parts (closing them when it throws). May throw tooManyEntries
    // or tooLarge.
    static std::unique_ptr<ZipInstagramExportSource> fromArchives(std::vector<Archive> archives,
                                                                  const InstagramExportLimits& limits = {});
    ~ZipInstagramExportSource();
    ZipInstagramExportSource(const ZipInstagramExportSource&) = delete;
    ZipInstagramExportSource& operator=(const ZipInstagramExportSource&) = delete;

    // In insertion order.
    const std::vector<std::string>& entryNames() const { return names_; }
    const std::unordered_map<std::string, InstagramZipEntry>& entries() const { return entries_; }
    const InstagramExportLimits& limits() const { return limits_; }
    // The entry's checked bytes, or none. Throws tooLarge when its size or
    // its inflation passes its cap. Checks `stop` between chunks.
    std::optional<InstagramBytes> read(const std::string& name, std::stop_token stop = {}) const;
    void close();

private:
    ZipInstagramExportSource() = default;
    std::vector<Archive> streams_;
    std::unordered_map<std::string, InstagramZipEntry> entries_;
    std::vector<std::string> names_;
    InstagramExportLimits limits_;
};

struct InstagramExportPost {
    std::string id;
    std::vector<std::string> images;
    std::string caption;
    std::optional<platform::WallTime> takenAt;
    std::int64_t videoCount = 0;
    bool archived = false;

    // Last segment of the first image, "|", and the time's whole seconds.
    std::string fingerprint() const;
};

using InstagramMediaFor = std::map<std::string, std::vector<std::string>>;

// The operations of an open export, whichever thread holds the archive.
class InstagramExport {
public:
    virtual ~InstagramExport() = default;
    virtual const std::vector<InstagramExportPost>& posts() const = 0;
    virtual const InstagramMediaFor& mediaFor() const = 0;
    // None when the entry cannot be read.
    virtual platform::Future<std::optional<InstagramBytes>> read(const std::string& name) = 0;
    virtual void close() = 0;

    // As read, with a failed read (a stopped worker, for one) as none too.
    platform::Future<std::optional<InstagramBytes>> readOrNone(const std::string& name);

    std::vector<std::string> availableImages(const InstagramExportPost& post) const;
    std::int64_t missingImageCount(const InstagramExportPost& post) const;
};

// The parsed export on the thread that opened it.
class InstagramExportLibrary : public InstagramExport {
public:
    // Throws InstagramExportException (htmlFormat, notInstagramExport,
    // noPosts, tooLarge).
    static std::unique_ptr<InstagramExportLibrary> parse(std::unique_ptr<ZipInstagramExportSource> source);

    const std::vector<InstagramExportPost>& posts() const override { return posts_; }
    const InstagramMediaFor& mediaFor() const override { return mediaFor_; }
    ZipInstagramExportSource& source() { return *source_; }
    // The listing handed on whole (to the thread that shows it); the library
    // keeps reading entries without it.
    std::vector<InstagramExportPost> takePosts() { return std::move(posts_); }
    InstagramMediaFor takeMediaFor() { return std::move(mediaFor_); }
    // As the source reads, raising as it does.
    std::optional<InstagramBytes> readEntry(const std::string& name, std::stop_token stop = {}) const;
    platform::Future<std::optional<InstagramBytes>> read(const std::string& name) override;
    void close() override;

private:
    std::vector<InstagramExportPost> posts_;
    InstagramMediaFor mediaFor_;
    std::unique_ptr<ZipInstagramExportSource> source_;
};

// Blocking: opens the parts (directories only) and parses them. Throws
// InstagramExportException.
std::unique_ptr<InstagramExportLibrary> openInstagramExportFromPathsSync(const std::vector<std::string>& paths,
                                                                         const InstagramExportLimits& limits = {});

// Entry names, references and captions.
bool isInstagramImagePath(std::string_view path);
bool isInstagramVideoPath(std::string_view path);
bool isInstagramPostsJson(std::string_view name);
bool isInstagramPostsHtml(std::string_view name);
bool looksInstagram(std::string_view name);
// Captions that carry each UTF-8 byte as a Latin-1 character, decoded.
std::string repairMetaText(const std::string& text);

class InstagramMediaIndex {
public:
    explicit InstagramMediaIndex(const std::vector<std::string>& entryNames);
    std::optional<std::string> resolve(std::string_view reference) const;
    const std::unordered_map<std::string, std::string>& byPath() const { return byPath_; }

private:
    std::unordered_map<std::string, std::string> byPath_;
};

// One document's posts before assembly.
struct InstagramRawPost {
    std::vector<std::string> uris;
    std::string caption;
    std::optional<platform::WallTime> takenAt;
    bool archived = false;
};
// The posts of one document; bytes that are not UTF-8 are made valid first
// and malformed JSON gives none.
std::vector<InstagramRawPost> parseInstagramPostsDocument(InstagramBytes bytes, bool archived);
// A time from "taken_at"/"creation_timestamp" text (ISO-8601); none otherwise.
std::optional<platform::WallTime> instagramTimestampFromText(const std::string& text);

}  // namespace quorvane
