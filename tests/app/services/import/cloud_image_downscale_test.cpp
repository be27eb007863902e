#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "app/config/imaging/drop_image_downscale_config.h"
#include "app/services/import/cloud_image_downscale.h"
#include "app/utils/temporary_files.h"
#include "platform/async/developer_lines.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/image_codec.h"
#include "platform/state/providers.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

namespace fx = quorvane::testing;
using platform::image::readHeader;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kNowUs = 1'760'000'000'123'456;

class DownscaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::DeveloperLines::setSink({});
        removeTemporaryFiles();
    }

    std::vector<PickedFile> settle(platform::Future<std::vector<PickedFile>> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }

    std::vector<PickedFile> cloud(std::vector<PickedFile> files, bool inMemory) {
        return settle(downscaleCloudImages(std::move(files), inMemory, clock));
    }
    std::vector<PickedFile> dropped(std::vector<PickedFile> files) {
        return settle(downscaleDroppedImagesInMemory(std::move(files), clock));
    }

    static std::string cloudName(int index) {
        return "cloud_" + std::to_string(kNowUs) + "_" + std::to_string(index) + ".jpg";
    }

    platform::TestEventLoop loop;
    platform::FixedClock clock{platform::DateTime::fromMicrosecondsSinceEpoch(kNowUs, true)};
};

TEST_F(DownscaleTest, LargeCloudPickComesBackNarrowerWithItsMetadata) {
    const Bytes input = fx::withPhoneMetadata(fx::splitJpeg(4000, 3000, 95), 1);
    auto out = cloud({PickedFile::inMemory("/picks/IMG_0001.JPG", input, "image/jpeg")}, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].path, cloudName(0));
    EXPECT_EQ(out[0].mimeType, "image/jpeg");
    ASSERT_TRUE(out[0].bytes);
    EXPECT_EQ(out[0].length, out[0].bytes->size());
    EXPECT_LT(out[0].length, input.size());
    auto header = readHeader(*out[0].bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 2400);
    EXPECT_EQ(header->height, 1800);
    EXPECT_EQ(fx::jpegLumaDcStep(*out[0].bytes), 5) << "quality 85";
    fx::ExifFindings exif = fx::readExif(*out[0].bytes);
    EXPECT_TRUE(exif.gps && exif.captureTime);
}

TEST_F(DownscaleTest, CloudPickIsWrittenPrivatelyAndNeverOverAnExistingName) {
    const Bytes input = fx::splitJpeg(3000, 2000, 95);
    auto out = cloud({PickedFile::inMemory("/picks/a.jpg", input, "image/jpeg")}, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].isInMemory());
    EXPECT_EQ(out[0].path, temporaryDirectory() + "/" + cloudName(0));
    EXPECT_EQ(out[0].name(), cloudName(0));
    struct stat file {};
    ASSERT_EQ(::stat(out[0].path.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    struct stat dir {};
    ASSERT_EQ(::stat(temporaryDirectory().c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    Bytes written = out[0].readBytes();
    EXPECT_EQ(written.size(), out[0].length);
    EXPECT_EQ(readHeader(written)->width, 2400);

    // Someone planted a link under the name the next pick gets: the pick
    // stays as it was and the link's target is left alone.
    const std::string target = temporaryDirectory() + "/target";
    { std::ofstream(target) << "untouched"; }
    ASSERT_EQ(::symlink(target.c_str(), (temporaryDirectory() + "/" + cloudName(1)).c_str()), 0);
    const PickedFile second = PickedFile::inMemory("/picks/b.jpg", input, "image/jpeg");
    auto again = cloud({PickedFile::onDisk("/nowhere/missing.jpg"), second}, false);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1], second);
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "untouched");
}

TEST_F(DownscaleTest, CloudPicksThatDoNotShrinkStayAsTheyAre) {
    const PickedFile smallPng = PickedFile::inMemory("/picks/icon.png", fx::splitPng(40, 20), "image/png");
    const PickedFile missing = PickedFile::onDisk("/nowhere/gone.jpg", "image/jpeg", 1234);
    const PickedFile garbage = PickedFile::inMemory("/picks/notes.jpg", Bytes{'n', 'o', 'p', 'e'}, "image/jpeg");
    const PickedFile big = PickedFile::inMemory("/picks/big.jpg", fx::splitJpeg(4000, 3000, 95), "image/jpeg");
    auto out = cloud({smallPng, missing, garbage, big}, true);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], smallPng);
    EXPECT_EQ(out[1], missing);
    EXPECT_EQ(out[2], garbage);
    EXPECT_EQ(out[3].path, cloudName(3));
}

TEST_F(DownscaleTest, DroppedFilesAreStrippedUprightAndRenamed) {
    std::vector<std::string> lines;
    platform::DeveloperLines::setEnabled(true);
    platform::DeveloperLines::setSink([&](const std::string& line) { lines.push_back(line); });

    const Bytes phone = fx::withPhoneMetadata(fx::splitJpeg(64, 32), 6);
    auto out = dropped({PickedFile::inMemory("/drops/photo.jpeg", phone, "image/jpeg"),
                        PickedFile::inMemory("/drops/broken.png", Bytes{0x89, 'P', 'N', 'G'}, "image/png"),
                        PickedFile::inMemory("/drops/scan.png", fx::withPngMetadata(fx::splitPng(40, 20)), "image/png"),
                        PickedFile::onDisk("/nowhere/lost.jpg"),
                        PickedFile::inMemory("/drops/SHOT.JPG", fx::splitJpeg(30, 30), {})});
    ASSERT_EQ(out.size(), 3u);
    const std::string stamp = "drop_" + std::to_string(kNowUs) + "_";
    EXPECT_EQ(out[0].path, stamp + "0/photo.jpeg");
    EXPECT_EQ(out[1].path, stamp + "2/scan.png.jpg");
    EXPECT_EQ(out[2].path, stamp + "4/SHOT.JPG");
    for (const PickedFile& f : out) {
        EXPECT_EQ(f.mimeType, "image/jpeg") << f.path;
        ASSERT_TRUE(f.bytes) << f.path;
        EXPECT_EQ(f.length, f.bytes->size());
        EXPECT_EQ(readHeader(*f.bytes)->format, platform::image::ImageFormat::jpeg);
        EXPECT_FALSE(fx::readExif(*f.bytes).any) << f.path;
        for (const char* mark : {"Exif", "http://ns.adobe.com", "Photoshop 3.0", "ICC_PROFILE", "Jane Roe"}) {
            EXPECT_FALSE(fx::contains(*f.bytes, mark)) << f.path << " " << mark;
        }
    }
    // The phone photo's turn is in its pixels now: red (its left) on top.
    auto pixels = platform::image::decodeRgbaAtWidth(*out[0].bytes, 64);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 32);
    EXPECT_EQ(fx::colourAt(*pixels, 16, 4), "red");

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "downscaleDroppedImagesInMemory: skipping undecodable drop broken.png");
    EXPECT_EQ(lines[1].rfind("downscaleDroppedImagesInMemory: skipping drop lost.jpg after a decode/strip failure: ", 0),
              0u)
        << lines[1];
}

TEST(DropImageDownscaleConfig, DroppedFilesAreStagedAsTheyAre) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    EXPECT_FALSE(platform::read(container, dropImageDownscaleEnabledProvider));
}

}  // namespace
}  // namespace quorvane
