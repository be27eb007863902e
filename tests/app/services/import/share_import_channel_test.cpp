// Photos shared into the app: what each share becomes, and the channel over
// a fake native side (and over none, as on the desktop).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/services/import/share_import_channel.h"
#include "app/utils/temporary_files.h"
#include "embedding/app/errors.h"
#include "embedding/app/fake_platform_channels.h"
#include "platform/async/test_event_loop.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNowUs = 1'760'000'000'123'456;

class ShareImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("share-import-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        removeTemporaryFiles();
    }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    std::string jpeg(const std::string& name) { return write(name, quorvane::testing::splitJpeg(64, 48)); }
    std::string pdf() {
        const std::string text = "%PDF-1.4\n%%EOF\n";
        return write("notes.pdf", std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    ShareImportResult handled(SharedPayload p, bool enabled = true, bool signedIn = true) {
        return settle(handleSharedPayload(std::move(p), drafts, enabled, signedIn, clock));
    }
    platform::TestEventLoop loop;
    platform::FixedClock clock{platform::DateTime::fromMicrosecondsSinceEpoch(kNowUs, true)};
    std::shared_ptr<CaseImportDrafts> drafts = std::make_shared<CaseImportDrafts>();
    fs::path dir;
};

TEST(ShareImportLinksTest, OnlyPostLinksOfInstagramCount) {
    struct Row {
        std::string text;
        bool link;
    } rows[] = {
        {"https://www.instagram.com/p/Cx12ab/", true},
        {"look: instagram.com/reel/Cx12ab/?igsh=1", true},
        {"HTTP://INSTAGRAM.COM/REELS/abc/", true},
        {"https://instagr.am/p/abc/", true},
        {"www.instagram.com/tv/abc/", true},
        {"https://www.instagram.com/drlee/", false},
        {"https://www.instagram.com/p", false},
        {"no link at all", false},
    };
    for (const Row& r : rows) EXPECT_EQ(containsInstagramLink(r.text), r.link) << r.text;
}

TEST(SharedPayloadTest, ReadsWhatFitsAndLeavesTheRest) {
    const auto p = SharedPayload::fromJson(embedding::Json{{"paths", {"/a.jpg", "", 3, "/b.png"}}, {"text", "  hi  "},
                                                           {"received", 2}});
    EXPECT_EQ(p.paths, (std::vector<std::string>{"/a.jpg", "/b.png"}));
    EXPECT_EQ(p.text, std::optional<std::string>("hi"));
    EXPECT_EQ(p.received, 2);
    const auto odd = SharedPayload::fromJson(embedding::Json{{"paths", "/a.jpg"}, {"text", "   "}, {"received", "2"}});
    EXPECT_TRUE(odd.empty());
}

TEST_F(ShareImportTest, WhatEachShareBecomes) {
    struct Row {
        const char* name;
        SharedPayload payload;
        bool enabled;
        bool signedIn;
        ShareImportResult result;
    } rows[] = {
        {"switched off", {{jpeg("a.jpg")}, std::nullopt, 1}, false, true, ShareImportIgnored{}},
        {"empty", {{}, std::nullopt, 0}, true, true, ShareImportIgnored{}},
        {"files the native side dropped", {{}, std::nullopt, 2}, true, true, ShareImportMessage{kShareFilesRefused}},
        {"a post link", {{}, std::string("https://instagram.com/p/abc/"), 0}, true, true,
         ShareImportMessage{kShareInstagramLink}},
        {"a profile link", {{}, std::string("https://instagram.com/drlee"), 0}, true, true,
         ShareImportMessage{kShareOnlyPhotos}},
        {"a PDF signed out", {{pdf()}, std::nullopt, 1}, true, false, ShareImportMessage{kShareSignIn}},
        {"a PDF signed in", {{pdf()}, std::nullopt, 1}, true, true, ShareImportMessage{kShareFilesRefused}},
    };
    for (Row& r : rows) {
        EXPECT_EQ(handled(r.payload, r.enabled, r.signedIn), r.result) << r.name;
        EXPECT_TRUE(drafts->drafts().empty()) << r.name;
    }
}

TEST_F(ShareImportTest, TwoPhotosBecomeOneSharedDraftMarkedToOpen) {
    const auto result = handled({{jpeg("a.jpg"), jpeg("b.jpg")}, std::nullopt, 2});
    EXPECT_EQ(result, ShareImportResult(ShareImportOpenCreateCase{}));
    ASSERT_EQ(drafts->drafts().size(), 1u);
    const CaseImportDraft d = drafts->drafts()[0];
    EXPECT_EQ(d.id, "share_" + std::to_string(kNowUs));
    EXPECT_EQ(d.source, CaseImportSource::shareSheet);
    EXPECT_EQ(d.files.size(), 2u);
    EXPECT_EQ(d.caption, "");
    EXPECT_FALSE(d.label);
    EXPECT_EQ(d.fingerprint, "");
    const auto pending = drafts->takePending();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->id, d.id);
}

TEST_F(ShareImportTest, WithoutANativeSideAttachEndsQuietlyAfterItsFirstCall) {
    embedding::FakePlatformChannels channels;
    channels.setMethodHandler(kShareImportChannel, [](const std::string& method, const embedding::Json&) -> embedding::Json {
        throw embedding::MissingPluginError(kShareImportChannel, method);
    });
    int opened = 0;
    ShareImportChannel channel(drafts, {.enabled = [] { return true; }, .signedIn = [] { return true; },
                                        .openCreateCase = [&] { ++opened; }, .showMessage = {}});
    settle(channel.attach());
    const auto& calls = channels.calls(kShareImportChannel);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "setShareTargetEnabled");
    EXPECT_EQ(opened, 0);
    settle(clearSharedImportFiles());
    EXPECT_EQ(channels.calls(kShareImportChannel).back().method, "clearSharedFiles");
}

TEST_F(ShareImportTest, TheShareThatStartedTheAppAndLaterOnesAreHandled) {
    embedding::FakePlatformChannels channels;
    const std::string photo = jpeg("start.jpg");
    bool enabled = true;
    channels.setMethodHandler(kShareImportChannel, [&](const std::string& method, const embedding::Json&) {
        if (method == "takeInitialShare") return embedding::Json{{"paths", {photo}}};
        return embedding::Json(nullptr);
    });
    int opened = 0;
    std::vector<std::string> messages;
    ShareImportChannel channel(drafts, {.enabled = [&] { return enabled; }, .signedIn = [] { return true; },
                                        .openCreateCase = [&] { ++opened; },
                                        .showMessage = [&](const std::string& m) { messages.push_back(m); }});
    settle(channel.attach());
    const auto& calls = channels.calls(kShareImportChannel);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(*calls[0].args, (embedding::Json{{"enabled", true}}));
    EXPECT_EQ(calls[1].method, "takeInitialShare");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(drafts->drafts().size(), 1u);
    // Later shares arrive as calls from the native side.
    EXPECT_TRUE(settle(channels.sendToApp(kShareImportChannel, "onShared", {{"text", "https://instagram.com/reel/x/"}}))
                    .is_null());
    settle(channels.sendToApp(kShareImportChannel, "onSomethingElse", {{"paths", {photo}}}));
    settle(channels.sendToApp(kShareImportChannel, "onShared", embedding::Json::array({photo})));
    EXPECT_EQ(messages, (std::vector<std::string>{kShareInstagramLink}));
    enabled = false;
    settle(channels.sendToApp(kShareImportChannel, "onShared", {{"paths", {photo}}}));
    EXPECT_EQ(opened, 1) << "a share while switched off is ignored";
    EXPECT_EQ(drafts->drafts().size(), 1u);
}

}  // namespace
}  // namespace quorvane
