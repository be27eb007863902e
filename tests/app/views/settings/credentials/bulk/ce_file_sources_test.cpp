// Which files are CE certificates, how dropped or picked files are read
// (sizes before bytes, unreadable ones left out, on a worker) and what a
// capture says about a batch.
#include "app/views/settings/credentials/bulk/ce_file_sources.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <fstream>

#include "platform/async/test_event_loop.h"

namespace quorvane {
namespace {

TEST(CeFileTest, TheEndingAfterTheLastDotInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"REPORT.PDF", true}, {"scan.webp", true},  {"card.Jpeg", true}, {"a.b.heic", true}, {"x.png", true},
        {"pdf", false},       {"notes.txt", false}, {"pdf.zip", false},  {"photo.", false},  {"", false},
    };
    for (const auto& [name, ce] : cases) EXPECT_EQ(isCeFile(name), ce) << name;
    EXPECT_EQ(onlyCeFiles({"a.pdf", "b.txt", "c.PNG"}), (std::vector<std::string>{"a.pdf", "c.PNG"}));
}

TEST(CeFileTest, WhatACaptureSaysAboutABatch) {
    EXPECT_EQ(ceDropCapMessage(100, 150), "Added the first 100 of 150. Drop the rest in another batch.");
    EXPECT_EQ(ceBatchCapMessage(37), "Up to 100 certificates at a time. Added the first 37.");
    EXPECT_EQ(ceUnreadableMessage(2), "Could not read 2 of those files.");
}

class CeReadFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char* made = g_dir_make_tmp("ce-files-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        dir = made;
        g_free(made);
    }
    void TearDown() override {
        for (const auto& p : made) g_remove(p.c_str());
        g_rmdir(dir.c_str());
    }
    // A file of `size` bytes, sparse beyond its first ones.
    std::string file(const std::string& name, std::uint64_t size, const std::string& start = "") {
        const std::string path = dir + "/" + name;
        {
            std::ofstream out(path, std::ios::binary);
            out << start;
        }
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
        made.push_back(path);
        return path;
    }

    std::string dir;
    std::vector<std::string> made;
};

TEST_F(CeReadFilesTest, SizesBeforeBytesAndUnreadableFilesLeftOut) {
    platform::TestEventLoop loop;
    const std::string small = file("Small Cert.PDF", 4, "%PDF");
    const std::string edge = file("edge.pdf", CeBulkController::kMaxBytes);
    const std::string big = file("big.jpg", CeBulkController::kMaxBytes + 1);
    auto carried = std::make_shared<const std::vector<std::uint8_t>>(3, 9);
    auto reading = readCeFiles({{small, "", nullptr},
                                {dir + "/gone.pdf", "", nullptr},
                                {edge, "application/pdf", nullptr},
                                {big, "", nullptr},
                                {"/inbox/phone/scan.png", "image/png", carried}});
    ASSERT_TRUE(loop.runUntil([&] { return reading.isReady(); }, std::chrono::seconds(30)));
    const CeReadFiles read = reading.get();
    EXPECT_EQ(read.unreadable, 1);
    ASSERT_EQ(read.files.size(), 4u);
    EXPECT_EQ(read.files[0].name, "Small Cert.PDF");
    EXPECT_EQ(read.files[0].contentType, "application/pdf");
    ASSERT_TRUE(read.files[0].bytes);
    EXPECT_EQ(std::string(read.files[0].bytes->begin(), read.files[0].bytes->end()), "%PDF");
    EXPECT_EQ(read.files[1].sizeBytes, CeBulkController::kMaxBytes);
    EXPECT_TRUE(read.files[1].bytes) << "exactly 5 MB is read";
    EXPECT_EQ(read.files[2].sizeBytes, CeBulkController::kMaxBytes + 1);
    EXPECT_FALSE(read.files[2].bytes) << "one byte more is never read";
    EXPECT_EQ(read.files[2].contentType, "image/jpeg");
    EXPECT_EQ(read.files[3].name, "scan.png");
    EXPECT_EQ(read.files[3].bytes, carried);
}

}  // namespace
}  // namespace quorvane
