#include <gtest/gtest.h>

#include "app/api/api_config.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/shared/images/avatar_palette.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/images/cover_resize_image.h"
#include "app/views/shared/images/image_failure_reports.h"
#include "app/views/shared/images/image_request_headers.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace {

using quorvane::CoverResizeImage;

class KeyedSource final : public platform::image::ImageSource {
public:
    explicit KeyedSource(std::string key) : key_(std::move(key)) {}
    std::string cacheKey() const override { return key_; }
    platform::Future<platform::image::Bytes> load() override { return platform::makeReadyFuture(platform::image::Bytes{}); }

private:
    std::string key_;
};

}  // namespace

TEST(AvatarPalette, TheSameSeedAlwaysPicksTheSameColourFromTheTwelve) {
    const quorvane::Color palette[] = {0xFF1E88E5, 0xFF00897B, 0xFFE65100, 0xFF6D4C41, 0xFF8E24AA, 0xFF00ACC1,
                                       0xFFD81B60, 0xFFF4511E, 0xFF3949AB, 0xFF5E35B1, 0xFF546E7A, 0xFFC0CA33};
    // One-at-a-time of "a": 0xCA2E9442, masked to 30 bits.
    EXPECT_EQ(quorvane::avatarSeedHash("a"), 0xCA2E9442u & ((1u << 30) - 1));
    EXPECT_EQ(quorvane::avatarSeedColor("a").value, palette[(0xCA2E9442u & ((1u << 30) - 1)) % 12].value);
    EXPECT_EQ(quorvane::avatarSeedColor("member-17").value, quorvane::avatarSeedColor("member-17").value);
    // The empty seed hashes to 0, which is replaced by 1.
    EXPECT_EQ(quorvane::avatarSeedHash(""), 1u);
}

TEST(AvatarPalette, DiscLettersComeFromTheInitialsElseTheSeed) {
    struct Case {
        std::optional<std::string> initials, seed;
        std::string shown;
    } cases[] = {
        {std::nullopt, "j.doe", "JD"},
        {std::nullopt, "ann.lee@clinic.example", "AN"},
        {std::nullopt, "..@x.example", ""},
        {"  ab ", "zz", "AB"},
        {"q", "zz", "Q"},
        {"   ", "k9", "K9"},
        {"éa", std::nullopt, "ÉA"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvane::initialsDiscText(c.initials, c.seed), c.shown) << c.seed.value_or("-");
}

TEST(CoverResize, BoxesRoundUpToMultiplesOf64AndNoBoxLeavesTheProvider) {
    auto inner = std::make_shared<KeyedSource>("inner");
    EXPECT_EQ(CoverResizeImage::resizeIfNeeded(inner, std::nullopt, 0), inner);
    struct Case {
        std::optional<int> w, h;
        std::string key;
    } cases[] = {
        {1, std::nullopt, "CoverResizeImage(inner, box: 64xnull)"},
        {64, 65, "CoverResizeImage(inner, box: 64x128)"},
        {600, 400, "CoverResizeImage(inner, box: 640x448)"},
        {-3, 129, "CoverResizeImage(inner, box: nullx192)"},
    };
    for (const auto& c : cases) {
        auto wrapped = CoverResizeImage::resizeIfNeeded(inner, c.w, c.h);
        ASSERT_NE(wrapped, inner);
        EXPECT_EQ(wrapped->cacheKey(), c.key);
    }
}

TEST(CoverResize, DecodesAtTheSmallestSizeCoveringTheBoxAndNeverUpscales) {
    struct Case {
        int iw, ih;
        std::optional<int> bw, bh;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        // 300 by 200 at ratio 2: 640 by 448; the larger scale is 0.16.
        {4000, 3000, 640, 448, std::make_pair(640, 480)},
        {3000, 4000, 640, 448, std::make_pair(640, 854)},
        {4000, 3000, std::nullopt, 448, std::make_pair(598, 448)},
        {500, 300, 640, 448, std::nullopt},
        {0, 300, 64, 64, std::nullopt},
        {4000, 3000, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoverResizeImage::targetSize(c.iw, c.ih, c.bw, c.bh), c.size) << c.iw << "x" << c.ih;
    EXPECT_EQ(quorvane::fillDecodeExtent(300, 2), 600);
    EXPECT_EQ(quorvane::fillDecodeExtent(0.2, 1), 1);
    EXPECT_EQ(quorvane::fillDecodeExtent(0, 2), std::nullopt);
    EXPECT_EQ(quorvane::fillDecodeExtent(std::numeric_limits<double>::infinity(), 2), std::nullopt);
}

TEST(CachedImageRules, TheSourceOrderPutsTheRecordOverTheUrl) {
    using quorvane::CachedImageSource;
    quorvane::PhotoModel inlinePhoto;
    inlinePhoto.id = "p1";
    inlinePhoto.body = std::vector<std::uint8_t>{1, 2, 3};
    quorvane::PhotoModel stored;
    stored.id = "p2";
    stored.thumbUrl = "https://storage.example/t.jpg";
    quorvane::PhotoModel noUrl;
    noUrl.id = "";
    noUrl.signedUrl = "";

    quorvane::PhotoDecoderView loading{true, std::nullopt};
    quorvane::PhotoDecoderView nothing{false, std::nullopt};
    quorvane::PhotoDecoderView gave{false, std::vector<std::uint8_t>{9}};
    struct Case {
        quorvane::CachedImageParams p;
        quorvane::PhotoDecoderView decoder;
        CachedImageSource source;
    } cases[] = {
        {{}, nothing, CachedImageSource::fallback},
        {{.imageUrl = ""}, nothing, CachedImageSource::fallback},
        {{.imageUrl = "https://x.example/a.png"}, nothing, CachedImageSource::url},
        {{.imageUrl = "https://x.example/a.png", .bytes = std::vector<std::uint8_t>{1}}, nothing,
         CachedImageSource::bytes},
        {{.imageUrl = "https://x.example/a.png", .photo = inlinePhoto}, loading, CachedImageSource::bytes},
        {{.imageUrl = "https://x.example/a.png", .photo = stored}, loading, CachedImageSource::loadingBox},
        {{.photo = stored}, gave, CachedImageSource::bytes},
        {{.photo = stored}, nothing, CachedImageSource::signedPhoto},
    };
    for (const auto& c : cases) EXPECT_EQ(quorvane::chooseCachedImageSource(c.p, c.decoder).source, c.source);
    quorvane::CachedImageParams p{.photo = stored};
    EXPECT_EQ(quorvane::chooseCachedImageSource(p, nothing).url, "https://storage.example/t.jpg");
}

TEST(CachedImageRules, FallbacksAndDecodeCaps) {
    using quorvane::CachedImageFallback;
    EXPECT_EQ(quorvane::chooseCachedImageFallback({.brokenImageFallback = true}), CachedImageFallback::brokenImage);
    EXPECT_EQ(quorvane::chooseCachedImageFallback({.fallbackAsset = "a.png", .brokenImageFallback = true}),
              CachedImageFallback::asset);
    EXPECT_EQ(quorvane::chooseCachedImageFallback({.avatarSeed = "u1"}), CachedImageFallback::initialsDisc);
    EXPECT_EQ(quorvane::chooseCachedImageFallback({.avatarSeed = ""}), CachedImageFallback::asset);
    quorvane::CachedImageParams square{.radius = 24, .shape = quorvane::ImageShape::rectangle};
    EXPECT_EQ(quorvane::cachedImageDecodeWidth(square), 144);
    EXPECT_EQ(quorvane::cachedImageClipRadius(square), 8);
    EXPECT_EQ(quorvane::cachedImageDecodeWidth({.radius = 0}), std::nullopt);
    EXPECT_EQ(quorvane::cachedImageDecodeWidth({.radius = 20.25}), 122);
}

namespace {

std::exception_ptr statusFailure(int status) {
    platform::Response response;
    response.statusCode = status;
    return std::make_exception_ptr(platform::VexoException::badResponse(platform::RequestOptions{}, response));
}

}  // namespace

TEST(ImageFailureReports, OncePerKeyBoundedAndNeverForGoneImages) {
    quorvane::ImageFailureReports reports;
    std::vector<std::string> sent;
    reports.setSink([&](std::exception_ptr, const std::string& key) { sent.push_back(key); });
    const std::string url = "https://storage.googleapis.com/b/p.jpg?X-Goog-Signature=secret";
    EXPECT_FALSE(reports.report(statusFailure(404), url, "url"));
    EXPECT_FALSE(reports.report(statusFailure(410), url, "url"));
    EXPECT_TRUE(reports.report(statusFailure(500), url, "url"));
    EXPECT_FALSE(reports.report(statusFailure(500), url, "url"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("secret"), std::string::npos) << sent[0];
    EXPECT_EQ(sent[0].rfind("url::https://storage.googleapis.com/b/p.jpg::", 0), 0u) << sent[0];

    const auto failure = std::make_exception_ptr(std::runtime_error("bad bytes"));
    for (int i = 0; i < 600; ++i) reports.report(failure, std::to_string(i), "bytes");
    EXPECT_EQ(reports.size(), quorvane::ImageFailureReports::kMaxKeys);
    EXPECT_FALSE(reports.contains(quorvane::ImageFailureReports::keyFor(failure, "0", "bytes")));
    EXPECT_TRUE(reports.contains(quorvane::ImageFailureReports::keyFor(failure, "599", "bytes")));
    // The oldest left, so it counts as new again.
    EXPECT_TRUE(reports.report(failure, "0", "bytes"));
}

TEST(ImageFailureReports, EachContainerKeepsItsOwnRecord) {
    platform::TestEventLoop loop;
    platform::ProviderContainer first;
    platform::ProviderContainer second;
    std::vector<std::string> sent;
    for (auto* c : {&first, &second})
        quorvane::imageFailureReportsOf(c)->setSink(
            [&](std::exception_ptr, const std::string& key) { sent.push_back(key); });
    EXPECT_EQ(quorvane::imageFailureReportsOf(&first), quorvane::imageFailureReportsOf(&first));
    const std::string url = "https://storage.googleapis.com/b/p.jpg";
    EXPECT_TRUE(quorvane::imageFailureReportsOf(&first)->report(statusFailure(500), url, "url"));
    EXPECT_FALSE(quorvane::imageFailureReportsOf(&first)->report(statusFailure(500), url, "url"));
    // The same failure is new to another container.
    EXPECT_TRUE(quorvane::imageFailureReportsOf(&second)->report(statusFailure(500), url, "url"));
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(quorvane::imageFailureReportsOf(nullptr)->size(), 0u);
}

TEST(ImageRequestHeaders, TheBearerGoesOnlyToTheApiOrigin) {
    quorvane::ApiConfig api;
    api.apiBaseUrl = "https://api.quorvane.example";
    const quorvane::BearerReader token = [] { return std::optional<std::string>("tok"); };
    struct Case {
        std::string url;
        bool bearer;
    } cases[] = {
        {"https://api.quorvane.example/photos/1", true},
        {"HTTPS://API.quorvane.example:443/photos/1", true},
        {"https://api.quorvane.example:8443/photos/1", false},
        {"http://api.quorvane.example/photos/1", false},
        {"https://cdn.quorvane.example/photos/1", false},
        {"https://api.quorvane.example.evil.example/p", false},
        {"blob:https://api.quorvane.example/1", false},
        {"data:image/png;base64,AAAA", false},
    };
    for (const auto& c : cases) {
        auto headers = quorvane::imageRequestHeaders(c.url, api, token);
        EXPECT_EQ(headers.value("Authorization").has_value(), c.bearer) << c.url;
        if (c.bearer) {
            EXPECT_EQ(*headers.value("Authorization"), "Bearer tok");
        }
    }
    const quorvane::BearerReader broken = []() -> std::optional<std::string> { throw std::runtime_error("locked"); };
    EXPECT_TRUE(quorvane::imageRequestHeaders("https://api.quorvane.example/p", api, broken).empty());
    const quorvane::BearerReader none = [] { return std::optional<std::string>(); };
    EXPECT_TRUE(quorvane::imageRequestHeaders("https://api.quorvane.example/p", api, none).empty());
}

TEST(ImageRequestHeaders, TheBearerIsThatOfTheSessionStoreTheContainerHolds) {
    platform::TestEventLoop loop;
    auto store = [](const std::string& token) {
        auto prefs = std::make_shared<quorvane::testing::MemoryPreferences>();
        prefs->values[quorvane::kAuthenticatedUserToken] = token;
        return prefs;
    };
    auto ownOf = [&](const std::string& token) {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(quorvane::sharedPreferencesProvider.overrideWithValue(store(token)));
        return options;
    };
    platform::ProviderContainer first(ownOf("one"));
    platform::ProviderContainer second(ownOf("two"));
    platform::ProviderContainer bare;
    const std::string url = quorvane::apiConfig().apiBaseUrl + "/photos/1";
    EXPECT_EQ(quorvane::imageRequestHeaders(url, &first).value("Authorization"), "Bearer one");
    EXPECT_EQ(quorvane::imageRequestHeaders(url, &second).value("Authorization"), "Bearer two");
    EXPECT_TRUE(quorvane::imageRequestHeaders(url, &bare).empty());
    EXPECT_TRUE(quorvane::imageRequestHeaders(url, nullptr).empty());
}
