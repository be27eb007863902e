// Its own program, without the image module's code linked in: libvips,
// once mapped, stays for the process, so the order of the checks matters.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/image/image_codec.h"
#include "platform/image/imaging_module.h"
#include "platform/image/rgb_raster.h"
#include "tests/module_checks.h"
#include "tests/process_maps.h"

namespace {

using namespace platform::image;

using testing_support::mapped;

// The bundle's module file, named by the test's environment.
std::string moduleFile() { return testing_support::moduleFileNamedBy("QUORVANE_IMAGING_MODULE_FILE"); }

// A small HEIF made by the libvips the module brought (this program links
// none of its own): black, `width` x `height`.
Bytes blackHeif(int width, int height) {
    void* vips = dlopen("libvips.so.42", RTLD_NOW | RTLD_NOLOAD);
    if (!vips) return {};
    using Call = int (*)(const char* operation, ...);
    using BlobData = const void* (*)(void* blob, std::size_t* length);
    using Unref = void (*)(void* object);
    auto call = reinterpret_cast<Call>(dlsym(vips, "vips_call"));
    auto blobData = reinterpret_cast<BlobData>(dlsym(vips, "vips_blob_get"));
    auto areaUnref = reinterpret_cast<Unref>(dlsym(vips, "vips_area_unref"));
    auto objectUnref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    Bytes out;
    void* image = nullptr;
    void* blob = nullptr;
    if (call && blobData && areaUnref && objectUnref && call("black", &image, width, height, "bands", 3, nullptr) == 0 &&
        call("heifsave_buffer", image, &blob, nullptr) == 0) {
        std::size_t length = 0;
        const auto* data = static_cast<const std::uint8_t*>(blobData(blob, &length));
        out.assign(data, data + length);
    }
    if (blob) areaUnref(blob);
    if (image) objectUnref(image);
    dlclose(vips);
    return out;
}

class NoRows : public RowSink {
public:
    bool begin(int, int, int) override { return true; }
    void rows(int, int, const std::uint8_t*, std::size_t) override {}
};

RgbImage greyRaster(int width, int height) {
    RgbImage image{width, height, PixelBuffer(std::size_t(width) * height * 3)};
    for (auto& byte : image.pixels) byte = 128;
    return image;
}

// Without the module every call gives its usual "does not decode" answer.
TEST(ImagingModule, MissingModuleGivesTheUsualFailuresAndMapsNothing) {
    ASSERT_FALSE(mapped("libvips")) << "libvips mapped before any image";
    // The test programs live apart from the bundle's lib/, so the file the
    // process would load is not there.
    const std::string path = imagingModulePath();
    const auto slash = path.rfind('/');
    ASSERT_NE(slash, std::string::npos) << path;
    EXPECT_STREQ(path.c_str() + slash + 1, kImagingModuleName);
    ASSERT_FALSE(std::ifstream(path).good()) << path;

    const Bytes bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
    const RgbImage raster = greyRaster(4, 4);
    const Bytes rgba(4 * 4 * 4, 200);
    NoRows sink;
    // Calls that answer none, false or nothing.
    struct Answer {
        const char* call;
        std::function<bool()> failed;
    };
    const Answer answers[] = {
        {"initImaging", [&] { return !initImaging(); }},
        {"readHeader", [&] { return !readHeader(bytes); }},
        {"downscaleToJpeg", [&] { return !downscaleToJpeg(bytes, 100, 80, true); }},
        {"rotateToJpeg", [&] { return !rotateToJpeg(bytes, 1, 80); }},
        {"decodeRgbaAtWidth", [&] { return !decodeRgbaAtWidth(bytes, 100); }},
        {"thumbnailJpeg", [&] { return !thumbnailJpeg(bytes, 100, 80); }},
        {"decodeUprightRgb", [&] { return !decodeUprightRgb(bytes); }},
        {"decodeUprightRows", [&] { return !decodeUprightRows(bytes, sink); }},
        {"encodeArgb32Jpeg", [&] { return !encodeArgb32Jpeg(rgba.data(), 4, 4, true, 90); }},
        {"applyLookToJpeg", [&] { return !applyLookToJpeg(bytes, ColourLook{}, 90); }},
        {"applyLookToRgba", [&] { return applyLookToRgba(rgba, 4, 4, ColourLook{}).empty(); }},
    };
    for (const auto& a : answers) EXPECT_TRUE(a.failed()) << a.call;
    // Calls that throw ImageError.
    struct Throw {
        const char* call;
        std::function<void()> run;
        ImageError::Kind kind;
    };
    const Throw throws[] = {
        {"sanitizeForUpload", [&] { sanitizeForUpload(bytes); }, ImageError::Kind::undecodable},
        {"decodeRgbaWithin", [&] { decodeRgbaWithin(bytes, 100, 100); }, ImageError::Kind::undecodable},
        {"encodeRgbJpeg", [&] { encodeRgbJpeg(raster, 90); }, ImageError::Kind::encodeFailed},
        {"encodeRgbaJpeg", [&] { encodeRgbaJpeg(rgba.data(), 4, 4, 90); }, ImageError::Kind::encodeFailed},
    };
    for (const auto& t : throws) {
        try {
            t.run();
            ADD_FAILURE() << t.call << " answered without the module";
        } catch (const ImageError& e) {
            EXPECT_EQ(e.kind, t.kind) << t.call;
        }
    }
    EXPECT_EQ(imagingBackend(), nullptr);
    EXPECT_FALSE(mapped("libvips"));
}

TEST(ImagingModule, FilesThatAreNotTheModuleAreRefused) {
    testing_support::expectFilesThatAreNotTheModuleRefused(moduleFile(), openImagingModule);
    EXPECT_FALSE(mapped("libvips"));
}

// Last: from here on libvips stays mapped.
TEST(ImagingModule, TheModuleBringsLibvipsWhenOpened) {
    ASSERT_FALSE(mapped("libvips"));
    ASSERT_FALSE(moduleFile().empty());
    // libvips' home is the bundle, as the program sets it before any thread
    // runs (this test has none yet).
    const std::string lib = moduleFile().substr(0, moduleFile().rfind('/'));
    setenv("VIPSHOME", lib.substr(0, lib.rfind('/')).c_str(), 1);
    std::string error;
    const ImagingBackend* module = openImagingModule(moduleFile(), error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_TRUE(mapped(kImagingModuleName));
    EXPECT_TRUE(mapped("libvips"));

    auto encoded = module->encodeRgbJpeg(greyRaster(6, 4), 90);
    ASSERT_TRUE(std::holds_alternative<Bytes>(encoded)) << std::get<ImagingFailure>(encoded).what;
    auto header = module->readHeader(std::get<Bytes>(encoded));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, ImageFormat::jpeg);
    EXPECT_EQ(header->width, 6);
    EXPECT_EQ(header->height, 4);
    // Of libvips' loadable modules only the HEIF one is taken, and only once
    // a file that may be HEIF comes.
    for (const char* unused : {"vips-heif", "vips-magick", "vips-poppler", "vips-jxl", "vips-openslide"})
        EXPECT_FALSE(mapped(unused)) << unused;
    const Bytes isoMedia{0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0};
    EXPECT_FALSE(module->readHeader(isoMedia));
    EXPECT_TRUE(mapped("vips-heif"));
    for (const char* unused : {"vips-magick", "vips-poppler", "vips-jxl", "vips-openslide"})
        EXPECT_FALSE(mapped(unused)) << unused;
    // And a HEIF photo reads and decodes through it.
    const Bytes heif = blackHeif(64, 48);
    ASSERT_FALSE(heif.empty());
    auto heifHeader = module->readHeader(heif);
    ASSERT_TRUE(heifHeader);
    EXPECT_EQ(heifHeader->format, ImageFormat::heif);
    auto decoded = module->decodeRgbaAtWidth(heif, 32, kDefaultMaxPixels);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 32);
    EXPECT_EQ(decoded->height, 24);
    // A failure comes back as a value, not as an exception across the edge.
    auto refused = module->sanitizeForUpload(Bytes{1, 2, 3}, kDefaultMaxPixels, 90);
    ASSERT_TRUE(std::holds_alternative<ImagingFailure>(refused));
    EXPECT_EQ(std::get<ImagingFailure>(refused).kind, ImageError::Kind::undecodable);
}

}  // namespace
