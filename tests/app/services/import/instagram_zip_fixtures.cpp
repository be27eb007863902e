#include "tests/app/services/import/instagram_zip_fixtures.h"

#include <zlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quorvane::testing {

namespace {

void put16(ZipBytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(ZipBytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put64(ZipBytes& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t crcOf(const ZipBytes& data) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
}

std::uint16_t methodCode(ZipFixtureEntry::Method m) {
    switch (m) {
        case ZipFixtureEntry::Method::stored: return 0;
        case ZipFixtureEntry::Method::deflated: return 8;
        case ZipFixtureEntry::Method::other: return 12;
    }
    return 0;
}

}  // namespace

ZipFixtureEntry ZipFixtureEntry::text(std::string name, const std::string& content, Method method) {
    ZipFixtureEntry e;
    e.name = std::move(name);
    e.data.assign(content.begin(), content.end());
    e.method = method;
    return e;
}

ZipBytes rawDeflate(const ZipBytes& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    ZipBytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

ZipFixtureEntry deflateBomb(std::string name, std::uint64_t declared, std::uint64_t actual) {
    ZipFixtureEntry e;
    e.name = std::move(name);
    e.method = ZipFixtureEntry::Method::deflated;
    e.declaredSize = declared;
    e.crc = 0;
    // Deflated piecewise: the zeros are never all in memory at once.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    ZipBytes zeros(1 << 20, 0);
    ZipBytes out;
    ZipBytes buf(1 << 16);
    std::uint64_t left = actual;
    for (;;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        left -= n;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(n);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc;
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            rc = deflate(&z, flush);
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH && rc == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    e.raw = std::move(out);
    return e;
}

ZipBytes zipArchive(const std::vector<ZipFixtureEntry>& entries, bool zip64) {
    ZipBytes out;
    ZipBytes central;
    for (const ZipFixtureEntry& e : entries) {
        const ZipBytes stored = e.raw ? *e.raw : (e.method == ZipFixtureEntry::Method::deflated ? rawDeflate(e.data) : e.data);
        const std::uint64_t size = e.declaredSize.value_or(e.data.size());
        const std::uint32_t crc = e.crc.value_or(crcOf(e.data));
        const std::uint16_t flags = e.encrypted ? 1 : 0;
        const std::uint64_t offset = out.size();
        const bool big = zip64 || size >= 0xFFFFFFFFull || stored.size() >= 0xFFFFFFFFull;
        // Local header.
        put32(out, 0x04034b50);
        put16(out, big ? 45 : 20);
        put16(out, flags);
        put16(out, methodCode(e.method));
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(stored.size()));
        put32(out, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, big ? 20 : 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        if (big) {
            put16(out, 1);
            put16(out, 16);
            put64(out, size);
            put64(out, stored.size());
        }
        out.insert(out.end(), stored.begin(), stored.end());
        // Its directory record.
        put32(central, 0x02014b50);
        put16(central, big ? 45 : 20);
        put16(central, big ? 45 : 20);
        put16(central, flags);
        put16(central, methodCode(e.method));
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(stored.size()));
        put32(central, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, big ? 28 : 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
        central.insert(central.end(), e.name.begin(), e.name.end());
        if (big) {
            put16(central, 1);
            put16(central, 24);
            put64(central, size);
            put64(central, stored.size());
            put64(central, offset);
        }
    }
    const std::uint64_t cdOffset = out.size();
    out.insert(out.end(), central.begin(), central.end());
    const std::uint64_t count = entries.size();
    if (zip64) {
        const std::uint64_t eocd64 = out.size();
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, central.size());
        put64(out, cdOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, eocd64);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
    put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(central.size()));
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(cdOffset));
    put16(out, 0);
    return out;
}

void writeFile(const std::string& path, const ZipBytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string mediaShapePosts(const std::vector<FixturePost>& posts) {
    nlohmann::json list = nlohmann::json::array();
    for (const FixturePost& p : posts) {
        nlohmann::json media = nlohmann::json::array();
        for (const std::string& u : p.uris) media.push_back({{"uri", u}});
        nlohmann::json post{{"media", media}, {"title", p.title}};
        if (p.timestamp != 0) post["creation_timestamp"] = p.timestamp;
        list.push_back(post);
    }
    return list.dump();
}

std::string photosShapePosts(const std::vector<FixturePost>& posts) {
    nlohmann::json list = nlohmann::json::array();
    for (const FixturePost& p : posts)
        for (const std::string& u : p.uris) {
            nlohmann::json el{{"path", u}, {"caption", p.title}};
            if (p.timestamp != 0) el["taken_at"] = p.timestamp;
            list.push_back(el);
        }
    return nlohmann::json{{"photos", list}}.dump();
}

std::vector<ZipBytes> demoInstagramDownload(const ZipBytes& imageBytes) {
    using M = ZipFixtureEntry::Method;
    auto image = [&](std::string name) {
        ZipFixtureEntry e;
        e.name = std::move(name);
        e.data = imageBytes;
        e.method = M::stored;
        return e;
    };
    const std::string posts = mediaShapePosts({
        {{"media/posts/202401/crown_prep.jpg", "media/posts/202401/crown_final.jpg"}, "Crown prep #26 \xc3\x83\xc2\xa9tape 1", 1704103200},
        {{"media/posts/202312/implant.jpg", "media/posts/202312/implant.mp4"}, "Implant at 36", 1701424800},
        {{"media/posts/202311/veneers.jpg"}, "Veneers, second part", 1698746400},
    });
    return {
        zipArchive({ZipFixtureEntry::text("your_instagram_activity/content/posts_1.json", posts),
                    image("media/posts/202401/crown_prep.jpg"), image("media/posts/202401/crown_final.jpg")}),
        zipArchive({image("media/posts/202312/implant.jpg"), image("media/posts/202311/veneers.jpg")}, true),
    };
}

}  // namespace quorvane::testing
