#include <gtest/gtest.h>

#include "app/services/image/image_service.h"
#include "platform/async/test_event_loop.h"
#include "platform/image/image_codec.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

namespace fx = quorvane::testing;

class ImageServiceTest : public ::testing::Test {
protected:
    std::optional<ImageBytes> rotate(const ImageBytes& bytes, int turns) {
        auto f = rotateImageBytes(bytes, turns);
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    platform::TestEventLoop loop;
};

TEST_F(ImageServiceTest, NoTurnGivesTheInputAtOnce) {
    // Not even decodable: no worker looks at it.
    const ImageBytes notAnImage{'n', 'o', 't'};
    for (int turns : {0, 4, -4, 8}) {
        auto f = rotateImageBytes(notAnImage, turns);
        ASSERT_TRUE(f.isReady()) << turns;
        ASSERT_TRUE(f.get()) << turns;
        EXPECT_EQ(*f.get(), notAnImage) << turns;
    }
}

TEST_F(ImageServiceTest, TurnsAreTakenByTheirTwoLowestBits) {
    struct Case {
        int turns;
        int width;
        const char* topLeft;  // at (2, 2)
        const char* bottomLeft;
    };
    // 64x32, left half red. One turn clockwise puts red on top, three (or
    // minus one) put it at the bottom.
    const ImageBytes input = fx::splitJpeg(64, 32);
    for (Case c : {Case{1, 32, "red", "blue"}, Case{2, 64, "blue", "blue"}, Case{3, 32, "blue", "red"},
                   Case{-1, 32, "blue", "red"}, Case{5, 32, "red", "blue"}, Case{-3, 32, "red", "blue"}}) {
        auto out = rotate(input, c.turns);
        ASSERT_TRUE(out) << c.turns;
        auto pixels = platform::image::decodeRgbaAtWidth(*out, 64);
        ASSERT_TRUE(pixels) << c.turns;
        EXPECT_EQ(pixels->width, c.width) << c.turns;
        EXPECT_EQ(fx::colourAt(*pixels, 2, 2), c.topLeft) << c.turns;
        EXPECT_EQ(fx::colourAt(*pixels, 2, pixels->height - 3), c.bottomLeft) << c.turns;
        EXPECT_EQ(fx::jpegLumaDcStep(*out), 3) << "quality 90";
    }
}

TEST_F(ImageServiceTest, StartsFromTheUprightPhotoAndKeepsTheTurnInThePixels) {
    // Orientation 6: the member sees the 64x32 image turned a quarter
    // clockwise (red on top). One more turn puts red on the right.
    auto out = rotate(fx::withPhoneMetadata(fx::splitJpeg(64, 32), 6), 1);
    ASSERT_TRUE(out);
    ASSERT_TRUE(platform::image::readHeader(*out));
    // The pixels themselves are turned: the header is the shown size.
    EXPECT_EQ(platform::image::readHeader(*out)->width, 64);
    auto pixels = platform::image::decodeRgbaAtWidth(*out, 64);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 64);
    EXPECT_EQ(fx::colourAt(*pixels, 2, 2), "blue");
    EXPECT_EQ(fx::colourAt(*pixels, 61, 2), "red");
}

TEST_F(ImageServiceTest, UndecodableBytesGiveNone) {
    EXPECT_FALSE(rotate(ImageBytes{'G', 'I', 'F', '8'}, 1));
    EXPECT_FALSE(rotate(fx::pngHeaderOnly(20000, 20000), 1));
}

TEST(PartitionBrowserDecodable, EveryFileCountsAsDecodable) {
    const std::vector<PickedFile> files{PickedFile::inMemory("/a/scan.heic", {1, 2, 3}, "image/heic"),
                                        PickedFile::onDisk("/nowhere/x.bmp")};
    DecodablePartition parts = partitionBrowserDecodable(files);
    EXPECT_EQ(parts.decodable, files);
    EXPECT_TRUE(parts.undecodable.empty());
}

}  // namespace
}  // namespace quorvane
