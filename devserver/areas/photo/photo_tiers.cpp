#include "devserver/areas/photo/photo_tiers.h"

#include "devserver/areas/enhance_preview/enhance_api.h"
#include "platform/image/image_codec.h"
#include "platform/image/jpeg_metadata_strip.h"

#include <cstdio>  // jpeglib.h leans on FILE without including it
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane::devserver {
namespace {

constexpr std::pair<const char*, int> kSizeTiers[] = {{"medium", 1080}, {"thumb", 400}};
constexpr int kTierQuality = 85;
constexpr int kEnhancedQuality = 90;

struct RgbPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows packed, three bytes a pixel
};

// libjpeg reports a fatal error by calling error_exit, which must not
// return; it jumps back to the call that started the work instead.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }
void dropWarning(j_common_ptr, int) {}

void catchFailures(JpegFailure& failure, jpeg_error_mgr*& err) {
    err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpBack;
    failure.manager.emit_message = dropWarning;
}

// The objects a jump may leave behind live in the caller's frame, so their
// values are still known after it.
bool decodeRgb(const std::string& jpeg, RgbPixels& out) {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    catchFailures(failure, info.err);
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    if (static_cast<std::uint64_t>(info.image_width) * info.image_height > platform::image::kDefaultMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

struct EncodedJpeg {
    unsigned char* bytes = nullptr;  // malloc'd by libjpeg
    unsigned long size = 0;
    ~EncodedJpeg() { std::free(bytes); }
};

bool encodeJpeg(const RgbPixels& image, int quality, EncodedJpeg& out) {
    jpeg_compress_struct info{};
    JpegFailure failure{};
    catchFailures(failure, info.err);
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out.bytes, &out.size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const std::size_t offset = static_cast<std::size_t>(info.next_scanline) * image.width * 3;
        auto* row = const_cast<JSAMPROW>(image.rgb.data() + offset);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::shared_ptr<const std::string> jpegObject(const RgbPixels& image, int quality) {
    EncodedJpeg encoded;
    if (!encodeJpeg(image, quality, encoded)) return nullptr;
    return std::make_shared<const std::string>(reinterpret_cast<const char*>(encoded.bytes), encoded.size);
}

// For each of `to` pixels along a side of `from`: the first source pixel it
// covers and the share of each source pixel in it (summing to one).
struct Coverage {
    int first = 0;
    std::vector<float> weights;
};
std::vector<Coverage> coverageOf(int from, int to) {
    const double scale = static_cast<double>(from) / to;
    std::vector<Coverage> out(static_cast<std::size_t>(to));
    for (int o = 0; o < to; ++o) {
        const double start = o * scale, end = std::min<double>(from, (o + 1) * scale);
        Coverage& c = out[static_cast<std::size_t>(o)];
        c.first = static_cast<int>(start);
        for (int i = c.first; i < end; ++i)
            c.weights.push_back(
                static_cast<float>((std::min<double>(end, i + 1) - std::max<double>(start, i)) / scale));
    }
    return out;
}

// Shrunk to `width` x `height` by averaging what each new pixel covers,
// across and then down.
RgbPixels shrunkTo(const RgbPixels& in, int width, int height) {
    RgbPixels out;
    out.width = width;
    out.height = height;
    const auto across = coverageOf(in.width, out.width), down = coverageOf(in.height, out.height);
    std::vector<float> narrow(static_cast<std::size_t>(out.width) * in.height * 3);
    for (int y = 0; y < in.height; ++y) {
        const std::uint8_t* src = in.rgb.data() + static_cast<std::size_t>(y) * in.width * 3;
        float* dst = narrow.data() + static_cast<std::size_t>(y) * out.width * 3;
        for (int x = 0; x < out.width; ++x) {
            const Coverage& c = across[static_cast<std::size_t>(x)];
            float sum[3] = {0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const std::uint8_t* p = src + (static_cast<std::size_t>(c.first) + k) * 3;
                for (int b = 0; b < 3; ++b) sum[b] += c.weights[k] * p[b];
            }
            for (int b = 0; b < 3; ++b) dst[x * 3 + b] = sum[b];
        }
    }
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const std::size_t rowLength = static_cast<std::size_t>(out.width) * 3;
    std::vector<float> sum(rowLength);
    for (int y = 0; y < out.height; ++y) {
        const Coverage& c = down[static_cast<std::size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t k = 0; k < c.weights.size(); ++k) {
            const float* row = narrow.data() + (static_cast<std::size_t>(c.first) + k) * rowLength;
            for (std::size_t i = 0; i < rowLength; ++i) sum[i] += c.weights[k] * row[i];
        }
        std::uint8_t* dst = out.rgb.data() + static_cast<std::size_t>(y) * rowLength;
        for (std::size_t i = 0; i < rowLength; ++i)
            dst[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[i]), 0L, 255L));
    }
    return out;
}

RgbPixels enhanced(RgbPixels image) {
    std::array<std::uint8_t, 256> level{};
    for (int v = 0; v < 256; ++v)
        level[static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(std::clamp(std::lround(v * kEnhanceGain + kEnhanceOffset), 0L, 255L));
    for (auto& v : image.rgb) v = level[v];
    return image;
}

// The pixels of a JPEG libjpeg can decode as they are meant to be seen.
std::optional<RgbPixels> plainJpegPixels(const std::string& original) {
    const platform::image::Bytes bytes(original.begin(), original.end());
    if (!platform::image::jpegWithoutMetadata(bytes) && !platform::image::stripJpegMetadata(bytes)) return std::nullopt;
    RgbPixels pixels;
    if (!decodeRgb(original, pixels)) return std::nullopt;
    return pixels;
}

void addSizeTiers(const RgbPixels& full, PhotoObjects& out) {
    const RgbPixels* from = &full;
    RgbPixels smaller;
    // Each tier from the one before (the thumb averages the medium's
    // pixels), its height in the proportion of the full image.
    for (auto [tier, width] : kSizeTiers) {
        if (width < from->width) {
            const long height = std::lround(static_cast<double>(full.height) * width / full.width);
            smaller = shrunkTo(*from, width, static_cast<int>(std::max(1L, height)));
            from = &smaller;
        }
        if (auto object = jpegObject(*from, kTierQuality)) out[tier] = std::move(object);
    }
}

PhotoObjects libvipsSizeTiersOf(const std::string& original) {
    PhotoObjects tiers;
    platform::image::Bytes bytes(original.begin(), original.end());
    for (auto [tier, width] : kSizeTiers) {
        if (auto t = platform::image::thumbnailJpeg(bytes, width, kTierQuality))
            tiers[tier] = std::make_shared<const std::string>(t->begin(), t->end());
    }
    return tiers;
}

}  // namespace

PhotoObjects sizeTiersOf(const std::string& original) {
    if (auto pixels = plainJpegPixels(original)) {
        PhotoObjects out;
        addSizeTiers(*pixels, out);
        return out;
    }
    return libvipsSizeTiersOf(original);
}

PhotoObjects derivedObjectsOf(const std::string& original) {
    if (auto pixels = plainJpegPixels(original)) {
        PhotoObjects out;
        addSizeTiers(*pixels, out);
        if (auto object = jpegObject(enhanced(std::move(*pixels)), kEnhancedQuality))
            out[kEnhancedTier] = std::move(object);
        return out;
    }
    PhotoObjects out = libvipsSizeTiersOf(original);
    if (auto copy = fakeEnhancedJpeg(original))
        out[kEnhancedTier] = std::make_shared<const std::string>(std::move(*copy));
    return out;
}

}  // namespace quorvane::devserver
