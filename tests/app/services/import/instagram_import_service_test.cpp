// Case drafts from a download's posts, the member's import ledger, the
// process-wide draft list and the file sources' preparation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/services/import/case_import_drafts.h"
#include "app/services/import/cloud_file_sources.h"
#include "app/services/import/instagram_import_service.h"
#include "app/utils/temporary_files.h"
#include "platform/async/test_event_loop.h"
#include "tests/platform/image/image_fixtures.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
namespace fx = quorvane::testing;

constexpr std::int64_t kNowUs = 1'760'000'000'123'456;

PickedFile fileAt(const std::string& path) { return PickedFile::onDisk(path); }

CaseImportDraft draft(std::string id, std::vector<PickedFile> files = {PickedFile::onDisk("/elsewhere/a.jpg")},
                      std::string fingerprint = "") {
    CaseImportDraft d;
    d.id = std::move(id);
    d.source = CaseImportSource::instagramExport;
    d.files = std::move(files);
    d.fingerprint = std::move(fingerprint);
    return d;
}

std::vector<std::string> idsOf(const CaseImportDrafts& drafts) {
    std::vector<std::string> out;
    for (const auto& d : drafts.drafts()) out.push_back(d.id);
    return out;
}

// An open download held in memory: each name's bytes, or none for a read
// that fails.
class FakeExport : public InstagramExport {
public:
    std::vector<InstagramExportPost> list;
    InstagramMediaFor media;
    std::map<std::string, std::optional<InstagramBytes>> bytes;
    const std::vector<InstagramExportPost>& posts() const override { return list; }
    const InstagramMediaFor& mediaFor() const override { return media; }
    platform::Future<std::optional<InstagramBytes>> read(const std::string& name) override {
        auto it = bytes.find(name);
        if (it == bytes.end() || !it->second)
            return platform::Future<std::optional<InstagramBytes>>::failed(
                std::make_exception_ptr(std::runtime_error("unreadable")));
        return platform::makeReadyFuture(std::optional<InstagramBytes>(*it->second));
    }
    void close() override {}
};

// A PNG whose header claims `width` x `height`; no pixel follows.
InstagramBytes pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    fx::Bytes png = fx::splitPng(4, 4);
    // IHDR's width and height sit right after the signature and chunk head.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The chunk's CRC over type and data.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

class InstagramImportTest : public ::testing::Test {
protected:
    void TearDown() override { removeTemporaryFiles(); }
    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    platform::TestEventLoop loop;
    platform::FixedClock clock{platform::DateTime::fromMicrosecondsSinceEpoch(kNowUs, true)};
};

TEST(CaseImportDraftsTest, ChangesAndWhoHearsOfThem) {
    CaseImportDrafts drafts;
    int heard = 0;
    drafts.addListener([&] { ++heard; });
    drafts.addAll({draft("a", {}, "fp")});
    EXPECT_TRUE(drafts.drafts().empty()) << "a draft without files is ignored";
    EXPECT_EQ(heard, 0);
    drafts.addAll({draft("a", {fileAt("/x/1.jpg")}, "fp-a"), draft("b"), draft("c")});
    EXPECT_EQ(heard, 1) << "one notice for the batch";
    drafts.addAll({draft("a", {fileAt("/x/2.jpg")}, "fp-a2")});
    EXPECT_EQ(idsOf(drafts), (std::vector<std::string>{"b", "c", "a"})) << "replaced and moved to the end";
    EXPECT_EQ(drafts.drafts().back().files[0].path, "/x/2.jpg");
    EXPECT_TRUE(drafts.hasFingerprint("fp-a2"));
    EXPECT_FALSE(drafts.hasFingerprint("fp-a"));
    EXPECT_FALSE(drafts.hasFingerprint(""));
    const int before = heard;
    drafts.markPending("nope");
    EXPECT_EQ(heard, before) << "an unknown id notifies nobody";
    drafts.markPending("c");
    EXPECT_EQ(heard, before + 1);
    EXPECT_EQ(drafts.takePending()->id, "c");
    EXPECT_FALSE(drafts.takePending()) << "taken once";
    EXPECT_EQ(drafts.drafts().size(), 3u) << "the taken draft stays";
    drafts.markPending("b");
    drafts.remove("b");
    EXPECT_FALSE(drafts.takePending()) << "removing the pending draft clears its mark";
    const int beforeMissing = heard;
    drafts.remove("missing");
    EXPECT_EQ(heard, beforeMissing);
    drafts.clear();
    EXPECT_TRUE(drafts.drafts().empty());
    const int afterClear = heard;
    drafts.clear();
    EXPECT_EQ(heard, afterClear) << "clearing nothing notifies nobody";
}

TEST_F(InstagramImportTest, RemovedAndClearedDraftsTakeTheirStagedFilesAlong) {
    auto staged = [&](const std::string& name) {
        auto file = settle(defaultMaterializeImage({1, 2, 3}, name));
        EXPECT_TRUE(file);
        return *file;
    };
    const PickedFile a = staged("a.jpg");
    const PickedFile b = staged("b.jpg");
    const std::string outside = (fs::temp_directory_path() / ("ig-outside-" + std::to_string(::getpid()) + ".jpg")).string();
    std::ofstream(outside) << "not ours";
    CaseImportDrafts drafts;
    drafts.addAll({draft("a", {a}), draft("b", {b, fileAt(outside)})});
    drafts.remove("a");
    EXPECT_FALSE(fs::exists(a.path)) << "a discarded draft's photo stays on disk";
    drafts.clear();
    EXPECT_FALSE(fs::exists(b.path));
    EXPECT_TRUE(fs::exists(outside)) << "files outside the session's folder are not ours to delete";
    fs::remove(outside);
}

TEST_F(InstagramImportTest, StagedImagesArePrivateAndALinkIsNotFollowed) {
    auto file = settle(defaultMaterializeImage({9, 9}, "ig_1_p0_0.jpg"));
    ASSERT_TRUE(file);
    const fs::path folder = fs::path(temporaryDirectory()) / kInstagramImportFolder;
    EXPECT_EQ(fs::path(file->path).parent_path(), folder);
    struct stat st {};
    ASSERT_EQ(::stat(file->path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(temporaryDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A planted link under the next name is refused, not written through.
    const fs::path target = fs::temp_directory_path() / ("ig-target-" + std::to_string(::getpid()));
    fs::remove(target);
    fs::create_symlink(target, folder / "planted.jpg");
    EXPECT_FALSE(settle(defaultMaterializeImage({1}, "planted.jpg")));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(settle(defaultMaterializeImage({1}, "../escape.jpg")));
    settle(clearInstagramImportTemp());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(InstagramImportTest, StagingAndClearingRunOffTheLoop) {
    auto writing = defaultMaterializeImage({1, 2, 3}, "off.jpg");
    EXPECT_FALSE(writing.isReady()) << "the photo was written on the loop's thread";
    auto file = settle(std::move(writing));
    ASSERT_TRUE(file);
    EXPECT_TRUE(fs::exists(file->path));
    auto clearing = clearInstagramImportTemp();
    EXPECT_FALSE(clearing.isReady()) << "the folder was removed on the loop's thread";
    settle(std::move(clearing));
    EXPECT_FALSE(fs::exists(file->path));
}

TEST_F(InstagramImportTest, ASignOutCancelsWritesBegunBeforeItAndNotThoseAfter) {
    struct Row {
        const char* name;
        std::function<void()> signOut;
    } rows[] = {{"the import folder cleared", [] { clearInstagramImportTemp().ignore(); }},
                {"the session's files removed", [] { removeTemporaryFiles(); }}};
    for (const Row& r : rows) {
        auto before = defaultMaterializeImage({1, 2, 3}, "member-a.jpg");
        r.signOut();
        auto after = defaultMaterializeImage({4, 5, 6}, "member-b.jpg");
        EXPECT_FALSE(settle(std::move(before))) << r.name;
        auto kept = settle(std::move(after));
        ASSERT_TRUE(kept) << r.name;
        const fs::path folder = fs::path(kept->path).parent_path();
        EXPECT_FALSE(fs::exists(folder / "member-a.jpg")) << r.name << ": the signed-out member's photo was written";
        EXPECT_TRUE(fs::exists(kept->path)) << r.name;
        settle(clearInstagramImportTemp());
    }
}

TEST_F(InstagramImportTest, SignOutsRemovalOfTemporaryFilesReachesTheImportFolder) {
    auto file = settle(defaultMaterializeImage({1, 2}, "staged.jpg"));
    ASSERT_TRUE(file);
    const std::string root = temporaryDirectory();
    removeTemporaryFiles();
    EXPECT_FALSE(fs::exists(file->path));
    EXPECT_FALSE(fs::exists(root)) << "the session's folder stays behind with the import folder in it";
}

TEST_F(InstagramImportTest, APostBecomesADraftOfTheImagesThatCouldBeRead) {
    auto exported = std::make_shared<FakeExport>();
    InstagramExportPost post;
    post.id = "p3";
    post.images = {"media/posts/1.jpg", "media/posts/2.jpg", "media/posts/3.PNG", "media/posts/4.jpg"};
    post.caption = "Crown";
    post.takenAt = platform::WallTime(std::chrono::seconds(1704103200));
    exported->media["p3"] = {"x/media/posts/1.jpg", "x/media/posts/2.jpg", "x/media/posts/3.PNG", "x/media/posts/4.jpg"};
    exported->bytes["x/media/posts/1.jpg"] = fx::splitJpeg(40, 30);
    exported->bytes["x/media/posts/2.jpg"] = std::nullopt;
    exported->bytes["x/media/posts/3.PNG"] = fx::splitPng(20, 10);
    // Its header claims more pixels than the imaging pipeline takes.
    exported->bytes["x/media/posts/4.jpg"] = pngHeaderOnly(20000, 20000);
    std::vector<std::string> written;
    MaterializeImage recordName = [&](InstagramBytes bytes, std::string name) {
        written.push_back(name);
        return defaultMaterializeImage(std::move(bytes), std::move(name));
    };
    PrepareImportImages unchanged = [](std::vector<PickedFile> files) { return platform::makeReadyFuture(std::move(files)); };
    auto made = settle(draftFromInstagramPost(exported, post, "Instagram post 1 of 2", recordName, unchanged, clock));
    ASSERT_TRUE(made);
    const std::string t = std::to_string(kNowUs);
    EXPECT_EQ(written, (std::vector<std::string>{"ig_" + t + "_p3_0.jpg", "ig_" + t + "_p3_1.png"}))
        << "the unreadable image is skipped, and the oversized one never written";
    EXPECT_EQ(made->id, "ig_" + t + "_p3");
    EXPECT_EQ(made->source, CaseImportSource::instagramExport);
    EXPECT_EQ(made->files.size(), 2u);
    EXPECT_EQ(made->caption, "Crown");
    EXPECT_EQ(made->label, "Instagram post 1 of 2");
    EXPECT_EQ(made->fingerprint, "1.jpg|1704103200");

    InstagramExportPost none = post;
    none.id = "p4";
    exported->media["p4"] = {"x/media/posts/2.jpg"};
    EXPECT_FALSE(settle(draftFromInstagramPost(exported, none, std::nullopt, recordName, unchanged, clock)));
}

TEST_F(InstagramImportTest, ThePreparationOfTheFileSourcesStagesAnImportedImage) {
    auto exported = std::make_shared<FakeExport>();
    InstagramExportPost post;
    post.id = "p0";
    post.images = {"a.jpg"};
    exported->media["p0"] = {"a.jpg"};
    exported->bytes["a.jpg"] = fx::splitJpeg(3000, 2000, 95);
    auto made = settle(draftFromInstagramPost(exported, post, std::nullopt, defaultMaterializeImage, {}, clock));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->files.size(), 1u);
    EXPECT_TRUE(fs::exists(made->files[0].path));
}

TEST(InstagramImportLedgerTest, DigestsPerMemberWithinTheirLimit) {
    auto prefs = std::make_shared<fx::MemoryPreferences>();
    platform::TestEventLoop loop;
    InstagramImportLedger ledger(prefs);
    EXPECT_EQ(InstagramImportLedger::hashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ledger.record("a", "one.jpg|1").ignore();
    ledger.record("a", "two.jpg|2").ignore();
    ledger.record("a", "one.jpg|1").ignore();
    loop.runUntilIdle();
    const auto stored = prefs->getStringList("instagram_imported_v1_a");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (std::vector<std::string>{InstagramImportLedger::hashOf("two.jpg|2"),
                                                 InstagramImportLedger::hashOf("one.jpg|1")}))
        << "a repeated record moves to the end";
    EXPECT_TRUE(InstagramImportLedger::contains(ledger.read("a"), "one.jpg|1"));
    EXPECT_FALSE(InstagramImportLedger::contains(ledger.read("a"), ""));
    EXPECT_TRUE(ledger.read("b").empty()) << "another member's ledger";
    ledger.record("", "x|1").ignore();
    EXPECT_TRUE(ledger.read("").empty());

    std::vector<std::string> full;
    for (int i = 0; i < 5000; ++i) full.push_back(InstagramImportLedger::hashOf("p" + std::to_string(i)));
    prefs->setStringList("instagram_imported_v1_c", full).ignore();
    ledger.record("c", "newest|9").ignore();
    loop.runUntilIdle();
    const auto capped = prefs->getStringList("instagram_imported_v1_c");
    ASSERT_EQ(capped->size(), 5000u);
    EXPECT_EQ(capped->front(), InstagramImportLedger::hashOf("p1"));
    EXPECT_EQ(capped->back(), InstagramImportLedger::hashOf("newest|9"));

    InstagramImportLedger silent(nullptr);
    EXPECT_TRUE(silent.read("a").empty());
    silent.record("a", "x|1").ignore();
}

TEST(InstagramImportSwitchesTest, BuildSettingsAndTheRemoteFlag) {
    struct Row {
        std::string setting;
        bool enabled;
        bool forced;
    } rows[] = {{"", true, false},      {" FALSE ", false, false}, {"0", false, false}, {"off", true, false},
                {"on", true, true},     {" True", true, true},     {"1", true, true},   {"yes", true, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(resolveInstagramImportEnabled(r.setting), r.enabled) << r.setting;
        EXPECT_EQ(instagramV2ForcedOn(r.setting), r.forced) << r.setting;
    }
}

TEST(CloudFileSourcesTest, Extensions) {
    struct Row {
        std::string path;
        std::optional<std::string> ext;
    } rows[] = {{"/a/b/IMG.JPG", "jpg"}, {"/a/.jpg", std::nullopt}, {"/a/b.", std::nullopt},
                {"/a/noext", std::nullopt}, {"C:\\pics\\x.HeIc", "heic"}, {"/a.b/c", std::nullopt}};
    for (const Row& r : rows) EXPECT_EQ(cloudFileExtension(PickedFile::onDisk(r.path)), r.ext) << r.path;
}

TEST(CloudFileSourcesTest, OnlyRegularFilesWithinTheLimitPass) {
    const fs::path dir = fs::temp_directory_path() / ("cloud-filter-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const std::string& name, std::size_t n) {
        std::ofstream((dir / name).string(), std::ios::binary) << std::string(n, 'x');
        return (dir / name).string();
    };
    const std::string small = write("small.jpg", 10);
    const std::string big = write("big.png", 101);
    const std::string text = write("notes.txt", 5);
    fs::create_symlink(small, dir / "link.jpg");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    std::vector<PickedFile> picked;
    for (const std::string& p : {small, big, text, (dir / "link.jpg").string(), (dir / "pipe.jpg").string(),
                                (dir / "missing.jpg").string()})
        picked.push_back(PickedFile::onDisk(p));
    picked.push_back(PickedFile::inMemory("/mem/shared.webp", std::vector<std::uint8_t>(50, 1), std::nullopt));
    const auto kept = filterCloudImagesNow(picked, 100);
    std::vector<std::string> names;
    for (const auto& f : kept) names.push_back(f.name());
    EXPECT_EQ(names, (std::vector<std::string>{"small.jpg", "shared.webp"}))
        << "a link, a pipe and a file whose size cannot be read are left out";
    fs::remove_all(dir);
}

TEST(CloudFileSourcesTest, RegistryReplacesByIdAndListsTheAvailable) {
    registerCloudFileSource(std::make_shared<GoogleDriveWebSource>());
    registerCloudFileSource(std::make_shared<GoogleDriveWebSource>());
    const auto available = availableCloudFileSources();
    ASSERT_EQ(available.size(), 1u);
    EXPECT_EQ(available[0]->id(), "native_files");
    EXPECT_EQ(available[0]->label(), "Files");
}

}  // namespace
}  // namespace quorvane
