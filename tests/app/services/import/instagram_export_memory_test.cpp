// What reading a posts document holds: every allocation of this program is
// counted, and the bytes live beside the document while it is read, and
// those the posts keep afterwards, are held to fractions of its size. The
// bounds are on bytes, never on time.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/services/import/instagram_export.h"
#include "tests/app/services/import/instagram_zip_fixtures.h"

namespace {

std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};

void countAllocation(void* p) {
    const long long live = g_liveBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peakBytes.load();
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
}

void* countedNew(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    countAllocation(p);
    return p;
}

void countedDelete(void* p) noexcept {
    if (!p) return;
    g_liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return countedNew(n); }
void* operator new[](std::size_t n) { return countedNew(n); }
void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }

namespace quorvane {
namespace {

namespace fs = std::filesystem;
namespace fx = quorvane::testing;

// Like a real download's posts: a long caption on the media element, a short
// one on the post, one image each.
std::string postsDocumentOf(std::size_t bytes) {
    std::string out = "[";
    const std::string mediaTitle(300, 'c');
    for (int i = 0; out.size() < bytes; ++i) {
        if (i) out += ",";
        out += R"({"media":[{"uri":"media/posts/)" + std::to_string(i / 100) + "/img" + std::to_string(i) +
               R"(.jpg","creation_timestamp":)" + std::to_string(1600000000 + i) + R"(,"title":")" + mediaTitle +
               R"("}],"title":"Post )" + std::to_string(i) + R"("})";
    }
    return out + "]";
}

constexpr std::size_t kDocumentBytes = 8u << 20;

// Bytes a value owns on the heap, roughly: each text's capacity past its
// inline room.
std::size_t heldBy(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

TEST(InstagramPostsMemoryTest, ReadingADocumentHoldsLittleBesideIt) {
    const std::string text = postsDocumentOf(kDocumentBytes);
    InstagramBytes bytes(text.begin(), text.end());
    const std::size_t size = bytes.size();
    const long long before = g_liveBytes.load();
    g_peakBytes = before;
    const auto posts = parseInstagramPostsDocument(std::move(bytes), false);
    const long long beside = g_peakBytes.load() - before;
    const long long kept = g_liveBytes.load() - before + static_cast<long long>(size);
    ASSERT_GT(posts.size(), 10000u);
    // The document itself is counted in `before`; a tree of it would cost
    // more than the document again.
    EXPECT_LT(beside, static_cast<long long>(size)) << "beside a document of " << size << " bytes";
    EXPECT_LT(kept, static_cast<long long>(size / 2)) << "the posts of a document of " << size << " bytes";
    std::size_t uriBytes = 0;
    for (const auto& p : posts)
        for (const auto& u : p.uris) uriBytes += heldBy(u);
    EXPECT_LT(uriBytes, posts.size() * 64) << "each reference keeps no more room than its own text needs";
}

TEST(InstagramPostsMemoryTest, OpeningADownloadHoldsTheDocumentOnceAndItsPostsBeside) {
    const fs::path dir = fs::temp_directory_path() / ("ig-memory-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string text = postsDocumentOf(kDocumentBytes);
    std::vector<fx::ZipFixtureEntry> entries{
        fx::ZipFixtureEntry::text("your_instagram_activity/content/posts_1.json", text)};
    for (int i = 0; i < 200; ++i)
        entries.push_back(fx::ZipFixtureEntry::text("media/posts/0/img" + std::to_string(i) + ".jpg", "jpeg",
                                                    fx::ZipFixtureEntry::Method::stored));
    const std::string part = (dir / "part1.zip").string();
    fx::writeFile(part, fx::zipArchive(entries));
    entries.clear();
    const long long before = g_liveBytes.load();
    g_peakBytes = before;
    auto library = openInstagramExportFromPathsSync({part});
    const long long peak = g_peakBytes.load() - before;
    ASSERT_GT(library->posts().size(), 10000u);
    // The inflated document once (not grown by copying into ever larger
    // buffers) and the posts read from it.
    EXPECT_LT(peak, static_cast<long long>(2 * text.size())) << "for a document of " << text.size();
    library->close();
    library.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvane
