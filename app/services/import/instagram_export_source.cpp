#include <zip.h>

#include <algorithm>

#include "app/services/import/inflate/inflate_raw_capped.h"
#include "app/services/import/instagram_export.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

void closeArchives(std::vector<ZipInstagramExportSource::Archive>& archives) {
    for (auto& a : archives)
        if (a.handle) zip_discard(a.handle);
    archives.clear();
}

struct ZipFileCloser {
    void operator()(zip_file_t* f) const {
        if (f) zip_fclose(f);
    }
};

}  // namespace

std::optional<std::uint64_t> InstagramExportLimits::capFor(std::string_view name) const {
    const std::string lower = platform::asciiLower(name);
    if (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".json") == 0) return maxJsonBytes;
    if (isInstagramImagePath(name)) return maxImageBytes;
    return std::nullopt;
}

std::string_view instagramExportProblemName(InstagramExportProblem problem) {
    switch (problem) {
        case InstagramExportProblem::notInstagramExport: return "notInstagramExport";
        case InstagramExportProblem::htmlFormat: return "htmlFormat";
        case InstagramExportProblem::noPosts: return "noPosts";
        case InstagramExportProblem::unreadable: return "unreadable";
        case InstagramExportProblem::tooLarge: return "tooLarge";
        case InstagramExportProblem::tooManyEntries: return "tooManyEntries";
    }
    return "unreadable";
}

InstagramExportException::InstagramExportException(InstagramExportProblem problem)
    : std::runtime_error("InstagramExportException(InstagramExportProblem." +
                         std::string(instagramExportProblemName(problem)) + ")"),
      problem(problem) {}

std::unique_ptr<ZipInstagramExportSource> ZipInstagramExportSource::fromArchives(std::vector<Archive> archives,
                                                                                 const InstagramExportLimits& limits) {
    std::unique_ptr<ZipInstagramExportSource> source(new ZipInstagramExportSource());
    source->limits_ = limits;
    source->streams_ = std::move(archives);
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    for (std::size_t a = 0; a < source->streams_.size(); ++a) {
        zip_t* z = source->streams_[a].handle;
        const zip_int64_t n = zip_get_num_entries(z, 0);
        if (n < 0) throw InstagramExportException(InstagramExportProblem::unreadable);
        count += static_cast<std::uint64_t>(n);
        if (count > limits.maxEntries) throw InstagramExportException(InstagramExportProblem::tooManyEntries);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !st.name)
                throw InstagramExportException(InstagramExportProblem::unreadable);
            std::string name(st.name);
            if (!name.empty() && name.back() == '/') continue;  // a folder
            const std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
            total += size;
            if (total > limits.maxTotalBytes) throw InstagramExportException(InstagramExportProblem::tooLarge);
            if (source->entries_.count(name)) continue;
            InstagramZipEntry e;
            e.name = name;
            e.size = size;
            e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
            e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0xFFFF;
            e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
            const bool encrypted =
                (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
            e.flags = encrypted ? 1 : 0;
            e.archive = a;
            e.index = static_cast<std::uint64_t>(i);
            source->names_.push_back(name);
            source->entries_.emplace(std::move(name), std::move(e));
        }
    }
    return source;
}

ZipInstagramExportSource::~ZipInstagramExportSource() { close(); }

void ZipInstagramExportSource::close() { closeArchives(streams_); }

std::optional<InstagramBytes> ZipInstagramExportSource::read(const std::string& name, std::stop_token stop) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    const InstagramZipEntry& e = it->second;
    const auto cap = limits_.capFor(name);
    if (!cap) return std::nullopt;
    if (e.size > *cap) throw InstagramExportException(InstagramExportProblem::tooLarge);
    if (e.flags & 1) return std::nullopt;
    if (e.archive >= streams_.size() || !streams_[e.archive].handle) return std::nullopt;
    if (e.method != ZIP_CM_STORE && e.method != ZIP_CM_DEFLATE) return std::nullopt;
    try {
        // Each read opens its own handle on the raw data, so one read never
        // moves another's position.
        std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(streams_[e.archive].handle, e.index, ZIP_FL_COMPRESSED));
        if (!file) return std::nullopt;
        RawChunkReader reader = [&](std::uint8_t* into, std::size_t size) -> std::int64_t {
            return zip_fread(file.get(), into, size);
        };
        InstagramBytes bytes;
        if (e.method == ZIP_CM_STORE) {
            if (e.compressedSize > *cap) throw InstagramExportException(InstagramExportProblem::tooLarge);
            bytes.resize(static_cast<std::size_t>(e.compressedSize));
            std::size_t at = 0;
            while (at < bytes.size()) {
                if (stop.stop_requested()) return std::nullopt;
                const std::int64_t got = reader(bytes.data() + at, std::min(bytes.size() - at, kInflateChunkBytes));
                if (got <= 0) return std::nullopt;
                at += static_cast<std::size_t>(got);
            }
        } else {
            bytes = inflateRawCapped(reader, *cap, stop, e.size);
        }
        if (bytes.size() != e.size) return std::nullopt;
        if (e.crc != 0 && zipCrc32(bytes) != e.crc) return std::nullopt;
        return bytes;
    } catch (const InflateCapExceeded&) {
        throw InstagramExportException(InstagramExportProblem::tooLarge);
    } catch (const InstagramExportException&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

std::unique_ptr<InstagramExportLibrary> openInstagramExportFromPathsSync(const std::vector<std::string>& paths,
                                                                         const InstagramExportLimits& limits) {
    if (paths.empty()) throw InstagramExportException(InstagramExportProblem::notInstagramExport);
    std::vector<ZipInstagramExportSource::Archive> archives;
    for (const std::string& path : paths) {
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
        if (!z) {
            closeArchives(archives);
            throw InstagramExportException(InstagramExportProblem::unreadable);
        }
        archives.push_back({z});
    }
    // The source owns the parts from here and closes them when it goes.
    auto source = ZipInstagramExportSource::fromArchives(std::move(archives), limits);
    return InstagramExportLibrary::parse(std::move(source));
}

}  // namespace quorvane
