#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/views/photo/dropped_files.h"
#include "platform/async/test_event_loop.h"

using quorvane::DroppedImages;
using quorvane::DroppedItem;
using quorvane::PickedFile;

namespace fs = std::filesystem;

namespace {

void writeDropFile(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

DroppedItem dropFolderItem(const fs::path& p, std::vector<DroppedItem> children = {}) {
    return DroppedItem{PickedFile::onDisk(p.string()), true, std::move(children)};
}

DroppedItem dropFileItem(const std::string& path, std::optional<std::string> mime = {}) {
    return DroppedItem{PickedFile::onDisk(path, std::move(mime)), false, {}};
}

class DroppedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("drops-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        loop.runUntilIdle();
        fs::remove_all(root);
    }
    DroppedImages collect(std::vector<DroppedItem> items) {
        auto f = quorvane::collectDroppedImagesFromDisk(std::move(items));
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    std::string key(PickedFile f) {
        auto k = quorvane::dropDedupeKey(std::move(f));
        loop.runUntilIdle();
        return k.get();
    }
    platform::TestEventLoop loop;
    fs::path root;
};

TEST(DroppedImageFile, MimeTypeFirstThenThePhotoExtensions) {
    struct Case {
        const char* path;
        std::optional<std::string> mime;
        bool image;
    };
    const std::vector<Case> cases = {
        {"/d/scan.dat", "IMAGE/TIFF", true},
        {"/d/scan.tiff", std::nullopt, false},
        {"/d/notes.jpg.txt", std::nullopt, false},
        {"/d/notes.txt", "text/plain", false},
        {"/d/IMG_1.JPEG", std::nullopt, true},
        {"/d/a.heic", std::nullopt, true},
        {"/d/a.Bmp", "application/octet-stream", true},
        {"/d/a.webp", std::nullopt, true},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvane::isDroppedImageFile(PickedFile::onDisk(c.path, c.mime)), c.image) << c.path;
}

TEST(DroppedFilesCappedMessage, CountsAndPlural) {
    EXPECT_EQ(quorvane::droppedFilesCappedMessage(30, 45), "Added the first 30 of 45 photos. Drop the rest in another batch.");
    EXPECT_EQ(quorvane::droppedFilesCappedMessage(1, 3), "Added the first 1 of 3 photo. Drop the rest in another batch.");
}

TEST_F(DroppedFilesTest, AFolderOf45ImagesStagesTheFirst30AndCountsThemAll) {
    for (int i = 0; i < 45; ++i) writeDropFile(root / "case" / ("img" + std::to_string(i) + ".jpg"), "x");
    writeDropFile(root / "case" / "readme.txt", "not a photo");
    const DroppedImages r = collect({dropFolderItem(root / "case")});
    EXPECT_EQ(r.found, 45);
    EXPECT_EQ(r.staged.size(), 30u);
    EXPECT_EQ(r.staged[0].length, 1u) << "staged files carry their length";
    EXPECT_EQ(quorvane::droppedFilesCappedMessage(static_cast<int>(r.staged.size()), r.found),
              "Added the first 30 of 45 photos. Drop the rest in another batch.");
    for (const auto& f : r.staged) EXPECT_EQ(f.path.rfind((root / "case").string(), 0), 0u);
}

TEST_F(DroppedFilesTest, TheWalkStopsTwoLevelsBelowADroppedFolderAndFollowsNoLinks) {
    writeDropFile(root / "top" / "a.jpg", "1");
    writeDropFile(root / "top" / "l1" / "b.jpg", "2");
    writeDropFile(root / "top" / "l1" / "l2" / "c.jpg", "3");
    writeDropFile(root / "top" / "l1" / "l2" / "l3" / "too-deep.jpg", "4");
    writeDropFile(root / "outside" / "secret.jpg", "5");
    fs::create_directory_symlink(root / "outside", root / "top" / "linked");
    fs::create_symlink(root / "outside" / "secret.jpg", root / "top" / "link.jpg");
    const DroppedImages r = collect({dropFolderItem(root / "top")});
    std::vector<std::string> names;
    for (const auto& f : r.staged) names.push_back(f.name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(r.found, 3);
}

TEST_F(DroppedFilesTest, AFolderNotOnDiskIsWalkedThroughItsOwnChildren) {
    const DroppedImages r = collect({dropFileItem("/nowhere/loose.png"),
                                     dropFolderItem(root / "virtual", {dropFileItem("/nowhere/inner.jpg"),
                                                                       dropFileItem("/nowhere/doc.pdf")})});
    ASSERT_EQ(r.staged.size(), 2u);
    EXPECT_EQ(r.staged[0].name(), "loose.png");
    EXPECT_EQ(r.staged[1].name(), "inner.jpg");
    const DroppedImages once = quorvane::collectDroppedImages(
        {dropFolderItem("/v", {dropFileItem("/v/a.txt"), dropFolderItem("/v/w", {dropFileItem("/v/w/b.jpg"),
                                                                                 dropFileItem("/v/w/c.jpg")})})});
    EXPECT_EQ(once.found, 2);
    ASSERT_EQ(once.staged.size(), 1u);
    EXPECT_EQ(once.staged[0].name(), "b.jpg");
}

TEST_F(DroppedFilesTest, OnlyIdenticalContentMakesTheSameDropKey) {
    writeDropFile(root / "p1" / "Scan.BMP", "AAAA");
    writeDropFile(root / "p2" / "scan.bmp", "BBBB");
    writeDropFile(root / "p3" / "SCAN.bmp", "AAAA");
    const std::string k1 = key(PickedFile::onDisk((root / "p1" / "Scan.BMP").string()));
    const std::string k2 = key(PickedFile::onDisk((root / "p2" / "scan.bmp").string()));
    const std::string k3 = key(PickedFile::onDisk((root / "p3" / "SCAN.bmp").string()));
    EXPECT_NE(k1, k2) << "same name and size, another patient's image";
    EXPECT_EQ(k1, k3);
    EXPECT_EQ(k1.rfind("scan.bmp:4:", 0), 0u) << k1;
    EXPECT_EQ(k1.size(), std::string("scan.bmp:4:").size() + 64);
    const std::string memory = key(PickedFile::inMemory("C:\\exports\\Scan.bmp", {'A', 'A', 'A', 'A'}, std::nullopt));
    EXPECT_EQ(memory, k1) << "held in memory, named with a backslash folder";
    EXPECT_EQ(key(PickedFile::onDisk("/nowhere/x.jpg")).rfind("x.jpg:-1:", 0), 0u);
}

}  // namespace
