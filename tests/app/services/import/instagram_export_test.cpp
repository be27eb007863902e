// The Instagram download reader over ZIP files the tests write: limits,
// checked reads, several parts and the posts documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/services/import/inflate/inflate_raw_capped.h"
#include "app/services/import/instagram_export.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/import/instagram_zip_fixtures.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
namespace fx = quorvane::testing;
using M = fx::ZipFixtureEntry::Method;
using P = InstagramExportProblem;

constexpr std::int64_t kJan2024 = 1704103200;

class InstagramExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ig-export-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string part(const std::vector<fx::ZipFixtureEntry>& entries, bool zip64 = false) {
        const std::string path = (dir / ("part" + std::to_string(++parts) + ".zip")).string();
        fx::writeFile(path, fx::zipArchive(entries, zip64));
        return path;
    }
    static fx::ZipFixtureEntry postsFile(const std::string& name = "your_instagram_activity/content/posts_1.json") {
        return fx::ZipFixtureEntry::text(name, fx::mediaShapePosts({{{"media/posts/a.jpg"}, "A", kJan2024}}));
    }
    static fx::ZipFixtureEntry image(std::string name, std::string content = "image bytes", M method = M::stored) {
        auto e = fx::ZipFixtureEntry::text(std::move(name), content, method);
        return e;
    }
    static std::optional<P> problemOpening(const std::vector<std::string>& paths) {
        try {
            openInstagramExportFromPathsSync(paths);
            return std::nullopt;
        } catch (const InstagramExportException& e) {
            return e.problem;
        }
    }
    static std::string text(const std::optional<InstagramBytes>& b) {
        return b ? std::string(b->begin(), b->end()) : std::string("<nothing>");
    }

    fs::path dir;
    int parts = 0;
};

TEST(InstagramExportLimitsTest, CapsFollowTheName) {
    const InstagramExportLimits limits;
    struct Row {
        std::string name;
        std::optional<std::uint64_t> cap;
    } rows[] = {{"a/posts_1.json", 52428800},   {"A/POSTS_1.JSON", 52428800}, {"media/x.jpg", 31457280},
                {"media/x.HEIC", 31457280},     {"media/x.mp4", std::nullopt}, {"readme.txt", std::nullopt},
                {"media/.jpg", std::nullopt},   {"media/x.", std::nullopt}};
    for (const Row& r : rows) EXPECT_EQ(limits.capFor(r.name), r.cap) << r.name;
    EXPECT_STREQ(InstagramExportException(P::tooManyEntries).what(),
                 "InstagramExportException(InstagramExportProblem.tooManyEntries)");
    EXPECT_STREQ(InflateCapExceeded(5).what(), "InflateCapExceeded(5)");
}

TEST_F(InstagramExportTest, TwentyThousandEntriesOverTwoPartsOpenAndOneMoreDoesNot) {
    auto fillers = [](int from, int n) {
        std::vector<fx::ZipFixtureEntry> out;
        for (int i = 0; i < n; ++i) out.push_back(fx::ZipFixtureEntry::text("other/" + std::to_string(from + i) + ".txt", "", M::stored));
        return out;
    };
    auto first = fillers(0, 9998);
    first.push_back(postsFile());
    first.push_back(image("media/posts/a.jpg"));
    const std::string a = part(first);
    const std::string exact = part(fillers(10000, 10000));
    const std::string over = part(fillers(10000, 10001));
    EXPECT_EQ(problemOpening({a, exact}), std::nullopt);
    EXPECT_EQ(problemOpening({a, over}), P::tooManyEntries);
}

TEST_F(InstagramExportTest, TwoGibDeclaredOpensAndOneByteMoreIsTooLarge) {
    const std::uint64_t rest = 2147483648ull - postsFile().data.size() - image("media/posts/a.jpg").data.size();
    auto withBig = [&](std::uint64_t declared) {
        fx::ZipFixtureEntry big = fx::ZipFixtureEntry::text("media/posts/big.mp4", "", M::deflated);
        big.declaredSize = declared;
        return part({postsFile(), image("media/posts/a.jpg"), big});
    };
    EXPECT_EQ(problemOpening({withBig(rest)}), std::nullopt);
    EXPECT_EQ(problemOpening({withBig(rest + 1)}), P::tooLarge);
}

TEST_F(InstagramExportTest, ChosenFilesThatAreNotDownloadsAreNamed) {
    const std::string notZip = (dir / "notes.zip").string();
    fx::writeFile(notZip, {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(problemOpening({}), P::notInstagramExport);
    EXPECT_EQ(problemOpening({notZip}), P::unreadable);
    EXPECT_EQ(problemOpening({(dir / "missing.zip").string()}), P::unreadable);
    EXPECT_EQ(problemOpening({part({fx::ZipFixtureEntry::text("holiday/notes.txt", "x")})}), P::notInstagramExport);
    EXPECT_EQ(problemOpening({part({fx::ZipFixtureEntry::text("your_instagram_activity/content/posts_1.html", "<p>")})}),
              P::htmlFormat);
    EXPECT_EQ(problemOpening({part({fx::ZipFixtureEntry::text("media/posts/a.jpg", "x")})}), P::noPosts);
    EXPECT_EQ(problemOpening({part({fx::ZipFixtureEntry::text(
                  "content/posts_1.json", fx::mediaShapePosts({{{"media/posts/a.mp4"}, "video", kJan2024}}))})}),
              P::noPosts);
}

TEST_F(InstagramExportTest, PostsFileAboveItsCapOrInflatingPastItFailsTheOpen) {
    fx::ZipFixtureEntry declaredBig = postsFile();
    declaredBig.declaredSize = 52428801;
    EXPECT_EQ(problemOpening({part({declaredBig, image("media/posts/a.jpg")})}), P::tooLarge);
    EXPECT_EQ(problemOpening({part({fx::deflateBomb("content/posts_1.json", 100, 60ull << 20),
                                    image("media/posts/a.jpg")})}),
              P::tooLarge);
}

TEST_F(InstagramExportTest, EntriesReadAsTheirCheckedBytesOrAsNothing) {
    const std::string body = "the image's own bytes";
    auto e = [&](std::string name, M method) { return image(std::move(name), body, method); };
    fx::ZipFixtureEntry encrypted = e("media/posts/encrypted.jpg", M::stored);
    encrypted.encrypted = true;
    fx::ZipFixtureEntry otherMethod = e("media/posts/bzip.jpg", M::other);
    fx::ZipFixtureEntry badCrc = e("media/posts/badcrc.jpg", M::deflated);
    badCrc.crc = 0x12345678;
    fx::ZipFixtureEntry noCrc = e("media/posts/nocrc.jpg", M::deflated);
    noCrc.crc = 0;
    fx::ZipFixtureEntry shortDeclared = e("media/posts/short.jpg", M::deflated);
    shortDeclared.declaredSize = body.size() - 1;
    const std::string path = part({postsFile(), e("media/posts/a.jpg", M::stored), e("media/posts/deflated.jpg", M::deflated),
                                   encrypted, otherMethod, badCrc, noCrc, shortDeclared, e("media/posts/clip.mp4", M::stored),
                                   fx::deflateBomb("media/posts/bomb.jpg", 1000, 40ull << 20)});
    auto library = openInstagramExportFromPathsSync({path});
    struct Row {
        std::string name;
        std::string expected;
    } rows[] = {{"media/posts/a.jpg", body},
                {"media/posts/deflated.jpg", body},
                {"media/posts/encrypted.jpg", "<nothing>"},
                {"media/posts/bzip.jpg", "<nothing>"},
                {"media/posts/badcrc.jpg", "<nothing>"},
                {"media/posts/nocrc.jpg", body},
                {"media/posts/short.jpg", "<nothing>"},
                {"media/posts/clip.mp4", "<nothing>"},
                {"media/posts/missing.jpg", "<nothing>"}};
    for (const Row& r : rows) EXPECT_EQ(text(library->readEntry(r.name)), r.expected) << r.name;
    try {
        library->readEntry("media/posts/bomb.jpg");
        ADD_FAILURE() << "the bomb inflated";
    } catch (const InstagramExportException& ex) {
        EXPECT_EQ(ex.problem, P::tooLarge);
    }
    platform::TestEventLoop loop;
    auto asyncRead = library->read("media/posts/bomb.jpg");
    ASSERT_TRUE(asyncRead.isReady());
    EXPECT_FALSE(asyncRead.get()) << "the library's own read turns the cap into nothing";
}

TEST_F(InstagramExportTest, AnImageOfExactlyItsCapReadsAndOneByteMoreDoesNot) {
    fx::ZipFixtureEntry exact;
    exact.name = "media/posts/exact.jpg";
    exact.data.assign(31457280, 7);
    fx::ZipFixtureEntry over = exact;
    over.name = "media/posts/over.jpg";
    over.data.push_back(7);
    auto library = openInstagramExportFromPathsSync({part({postsFile(), image("media/posts/a.jpg"), exact, over})});
    auto read = library->readEntry("media/posts/exact.jpg");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 31457280u);
    EXPECT_THROW(library->readEntry("media/posts/over.jpg"), InstagramExportException);
}

TEST_F(InstagramExportTest, ReadsInAnyOrderGiveTheSameBytes) {
    const std::string path = part({postsFile(), image("media/posts/a.jpg", "first image", M::deflated),
                                   image("media/posts/b.jpg", "second image", M::stored)}, true);
    auto library = openInstagramExportFromPathsSync({path});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text(library->readEntry("media/posts/b.jpg")), "second image");
        EXPECT_EQ(text(library->readEntry("media/posts/a.jpg")), "first image");
        EXPECT_EQ(text(library->readEntry("media/posts/a.jpg")), "first image");
    }
}

TEST_F(InstagramExportTest, ThePartGivenFirstSuppliesANameBothHold) {
    const std::string a = part({postsFile(), image("media/posts/a.jpg", "from the first part")});
    const std::string b = part({image("media/posts/a.jpg", "from the second part"), image("media/posts/c.jpg", "only here")});
    auto library = openInstagramExportFromPathsSync({a, b});
    EXPECT_EQ(text(library->readEntry("media/posts/a.jpg")), "from the first part");
    EXPECT_EQ(text(library->readEntry("media/posts/c.jpg")), "only here");
    auto reversed = openInstagramExportFromPathsSync({b, a});
    EXPECT_EQ(text(reversed->readEntry("media/posts/a.jpg")), "from the second part");
}

TEST_F(InstagramExportTest, PostsComeNewestFirstWithTheirImagesAcrossParts) {
    const std::string posts = fx::mediaShapePosts({
        {{"media/posts/old.jpg"}, "Old", 1600000000},
        {{"media/posts/none.jpg"}, "No time", 0},
        {{"/media/posts/new1.jpg", "media\\posts\\new2.jpg", "media/posts/new.mp4"}, "New", 1700000000},
        {{"media/posts/only.mp4"}, "Video only", 1800000000},
        {{"media/posts/elsewhere.jpg"}, "In another part", 1650000000},
    });
    const std::string a = part({fx::ZipFixtureEntry::text("download/your_instagram_activity/content/posts_1.json", posts),
                                image("download/media/posts/new1.jpg"), image("download/media/posts/old.jpg")});
    const std::string b = part({image("media/posts/new2.jpg"), image("media/posts/none.jpg")});
    auto library = openInstagramExportFromPathsSync({a, b});
    const auto& list = library->posts();
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> order;
    for (const auto& p : list) order.push_back(p.id + ":" + p.caption);
    EXPECT_EQ(order, (std::vector<std::string>{"p0:New", "p1:In another part", "p2:Old", "p3:No time"}));
    EXPECT_EQ(list[0].videoCount, 1);
    EXPECT_EQ(library->availableImages(list[0]),
              (std::vector<std::string>{"download/media/posts/new1.jpg", "media/posts/new2.jpg"}));
    EXPECT_EQ(library->missingImageCount(list[1]), 1);
    EXPECT_FALSE(list[3].takenAt);
    EXPECT_EQ(list[3].fingerprint(), "none.jpg|");
    EXPECT_EQ(list[2].fingerprint(), "old.jpg|1600000000");
}

TEST_F(InstagramExportTest, TheDemoDownloadOpensWithItsThreePosts) {
    std::vector<std::string> paths;
    for (const auto& bytes : fx::demoInstagramDownload({'j', 'p', 'g'})) {
        paths.push_back((dir / ("demo" + std::to_string(paths.size()) + ".zip")).string());
        fx::writeFile(paths.back(), bytes);
    }
    auto library = openInstagramExportFromPathsSync(paths);
    ASSERT_EQ(library->posts().size(), 3u);
    EXPECT_EQ(library->posts()[0].caption, "Crown prep #26 \xc3\xa9tape 1");
    EXPECT_EQ(library->availableImages(library->posts()[2]), std::vector<std::string>{"media/posts/202311/veneers.jpg"});
    EXPECT_EQ(text(library->readEntry("media/posts/202311/veneers.jpg")), "jpg");
}

TEST(InstagramExportParserTest, PostsDocumentNames) {
    struct Row {
        std::string name;
        bool json;
        bool html;
    } rows[] = {{"a/posts_1.json", true, false},       {"posts_2.json", true, false},
                {"x/archived_posts.json", true, false}, {"Posts_1.JSON", true, false},
                {"media.json", true, false},            {"posts_.json", false, false},
                {"posts_1.json.bak", false, false},     {"posts_1a.json", false, false},
                {"x/posts_12.html", false, true},       {"archived_posts.html", false, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(isInstagramPostsJson(r.name), r.json) << r.name;
        EXPECT_EQ(isInstagramPostsHtml(r.name), r.html) << r.name;
    }
    EXPECT_TRUE(looksInstagram("media/posts/a.jpg"));
    EXPECT_TRUE(looksInstagram("x/Personal_Information/p.json"));
    EXPECT_FALSE(looksInstagram("photos/media/a.jpg"));
}

TEST(InstagramExportParserTest, RepairedText) {
    struct Row {
        std::string in;
        std::string out;
    } rows[] = {{"", ""},
                {"plain", "plain"},
                {"\xc3\x83\xc2\xa9", "\xc3\xa9"},            // "Ã©" becomes "é"
                {"\xc3\xa9", "\xc3\xa9"},                    // "é" alone is not UTF-8 as a byte
                {"\xc3\x83\xc2\xa9 \xe2\x82\xac", "\xc3\x83\xc2\xa9 \xe2\x82\xac"}};  // beyond Latin-1 stays
    for (const Row& r : rows) EXPECT_EQ(repairMetaText(r.in), r.out) << r.in;
}

TEST(InstagramExportParserTest, BothDocumentShapes) {
    auto bytes = [](const std::string& s) { return InstagramBytes(s.begin(), s.end()); };
    const auto photos = parseInstagramPostsDocument(
        bytes(R"({"photos":[{"path":"photos/a.jpg","caption":"  Hi  ","taken_at":"2020-01-02T03:04:05"},{"path":""},7]})"),
        false);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].caption, "Hi");
    ASSERT_TRUE(photos[0].takenAt);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(photos[0].takenAt->time_since_epoch()).count(), 1577934245);
    const auto media = parseInstagramPostsDocument(
        bytes(R"({"other":[1],"ig_posts":[{"media":[{"uri":"m/a.jpg","title":"From media","creation_timestamp":5},{"uri":"m/b.mp4"}],"junk":{"deep":[1,2]}},{"media":[]},{"media":[{"uri":""}]}]})"),
        true);
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].uris, (std::vector<std::string>{"m/a.jpg", "m/b.mp4"}));
    EXPECT_EQ(media[0].caption, "From media");
    EXPECT_TRUE(media[0].archived);
    ASSERT_TRUE(media[0].takenAt);
    EXPECT_TRUE(parseInstagramPostsDocument(bytes("{not json"), false).empty());
    // Nesting far past any posts document's is refused, not followed.
    const std::string deep = std::string(100000, '[') + R"({"media":[{"uri":"a.jpg"}]})" + std::string(100000, ']');
    EXPECT_TRUE(parseInstagramPostsDocument(bytes(deep), false).empty());
    const std::string shallow = std::string(3, '[') + R"({"media":[{"uri":"a.jpg"}]})" + std::string(3, ']');
    EXPECT_TRUE(parseInstagramPostsDocument(bytes(shallow), false).empty()) << "a list of lists is no list of posts";
    EXPECT_TRUE(parseInstagramPostsDocument(bytes(R"([{"media":[{"uri":"a.jpg","creation_timestamp":0}]}])"), false)[0]
                    .takenAt == std::nullopt);
    // Bytes that are not UTF-8 are made valid before the JSON is read.
    const auto invalid = parseInstagramPostsDocument(bytes("[{\"title\":\"a\xff" "b\",\"media\":[{\"uri\":\"x.jpg\"}]}]"), false);
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid[0].caption, "a\xef\xbf\xbd" "b");
}

TEST(InstagramExportParserTest, TheListOfPostsIsTheFirstInTheDocumentsOwnOrder) {
    auto uris = [](const std::string& s) {
        std::vector<std::string> out;
        for (const auto& p : parseInstagramPostsDocument(InstagramBytes(s.begin(), s.end()), false))
            out.insert(out.end(), p.uris.begin(), p.uris.end());
        return out;
    };
    struct Row {
        std::string document;
        std::vector<std::string> uris;
    } rows[] = {
        {R"({"z_posts":[{"media":[{"uri":"z.jpg"}]}],"a_posts":[{"media":[{"uri":"a.jpg"}]}]})", {"z.jpg"}},
        {R"({"z":[1,{"other":[]}],"a":[{"media":[{"uri":"a.jpg"}]}]})", {"a.jpg"}},
        {R"({"posts":[{"media":[{"uri":"m.jpg"}]}],"photos":[{"path":"p.jpg"}]})", {"p.jpg"}},
        {R"({"photos":{"path":"p.jpg"},"posts":[{"media":[{"uri":"m.jpg"}]}]})", {"m.jpg"}},
        {R"([{"media":[{"uri":{"x":1}},{"uri":"b.jpg"}],"title":["not text"]}])", {"b.jpg"}},
    };
    for (const Row& r : rows) EXPECT_EQ(uris(r.document), r.uris) << r.document;
}

TEST(InstagramExportParserTest, MediaIndexResolvesSuffixesAndKeepsFullPaths) {
    const InstagramMediaIndex index({"top/media/posts/a.jpg", "media/posts/a.jpg", "other/media/posts/b.jpg",
                                     "second/media/posts/b.jpg", "win\\media\\c.jpg"});
    EXPECT_EQ(index.resolve("media/posts/a.jpg"), "media/posts/a.jpg");
    EXPECT_EQ(index.resolve("/media/posts/b.jpg"), "other/media/posts/b.jpg");
    EXPECT_EQ(index.resolve("media\\c.jpg"), "win\\media\\c.jpg");
    EXPECT_EQ(index.resolve("media/posts/z.jpg"), std::nullopt);
}

TEST(InflateRawCappedTest, StopsAtItsCapAndChecksCrc) {
    const fx::ZipBytes data(200000, 'x');
    const fx::ZipBytes packed = fx::rawDeflate(data);
    auto reader = [&packed](std::size_t& at) {
        return [&packed, &at](std::uint8_t* into, std::size_t size) -> std::int64_t {
            const std::size_t n = std::min(size, packed.size() - at);
            std::copy_n(packed.data() + at, n, into);
            at += n;
            return static_cast<std::int64_t>(n);
        };
    };
    std::size_t at = 0;
    EXPECT_EQ(inflateRawCapped(reader(at), data.size()), data);
    at = 0;
    EXPECT_THROW(inflateRawCapped(reader(at), data.size() - 1), InflateCapExceeded);
    EXPECT_EQ(zipCrc32({'a', 'b', 'c'}), 0x352441C2u);
}

}  // namespace
}  // namespace quorvane
