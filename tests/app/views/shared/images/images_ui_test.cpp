#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <map>

#include "app/api/api_config.h"
#include "app/providers/photo/fresh_photo_url_provider.h"
#include "app/services/image/photo_disk_cache.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/images/image_request_headers.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "app/views/shared/images/image_canvas.h"
#include "app/views/shared/images/signed_network_image.h"
#include "platform/async/test_event_loop.h"
#include "platform/db/database.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using platform::image::ImageMemoryCache;
using quorvane::SignedNetworkImage;

const platform::DateTime kUiNow = platform::DateTime::utc(2026, 3, 14, 10, 0, 0);

class ScriptedFreshPhotos final : public quorvane::FreshPhotoSource {
public:
    std::optional<std::optional<quorvane::PhotoModel>> peek(const std::string& id) override {
        auto it = held.find(id);
        if (it == held.end()) return std::nullopt;
        return it->second;
    }
    void invalidate(const std::string& id) override { held.erase(id); }
    platform::Future<std::optional<quorvane::PhotoModel>> read(const std::string& id) override {
        ++reads;
        held[id] = next;
        return platform::makeReadyFuture(next);
    }
    std::map<std::string, std::optional<quorvane::PhotoModel>> held;
    std::optional<quorvane::PhotoModel> next;
    int reads = 0;
};

class ImageViewsUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        loop.setWallTime(kUiNow.toWallTime());
        char tmpl[] = "/tmp/qv-imageviews-XXXXXX";
        dir = mkdtemp(tmpl);
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            quorvane::photoDiskCacheProvider.overrideWith([root = dir + "/quorvane"](platform::Ref) {
                return std::make_shared<quorvane::PhotoDiskCache>(quorvane::PhotoDiskCacheSettings{.root = root});
            }));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        ImageMemoryCache::shared().clear();
        storage.server().Get(R"(/bucket/(\w+)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string object = req.matches[1];
            if (object == "deny") {
                res.status = 403;
                return;
            }
            if (object == "gone") {
                res.status = 404;
                return;
            }
            if (object == "slow") storage.waitGate();
            res.set_header("Cache-Control", "private, max-age=3600");
            const auto jpeg = quorvane::testing::splitJpeg(800, 600);
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
        storage.start();
    }
    void TearDown() override {
        window.reset();
        storage.stop();
        ImageMemoryCache::shared().clear();
        container.reset();
        auto closeF = platform::DatabaseFactory::closeAll();
        loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }
    // Signed an hour ago; lapses `seconds` from now.
    std::string signedAt(const std::string& object, int seconds, const std::string& signature,
                         const std::string& date = "20260314T090000Z") {
        return storage.url("/bucket/" + object + ".jpg?X-Goog-Date=" + date + "&X-Goog-Expires=" +
                           std::to_string(3600 + seconds) + "&X-Goog-Signature=" + signature +
                           "&response-cache-control=private%2C%20max-age%3D3600");
    }
    quorvane::PhotoModel photoWith(const std::string& id, const std::string& thumb, const std::string& medium = "") {
        quorvane::PhotoModel p;
        p.id = id;
        p.thumbUrl = thumb;
        if (!medium.empty()) p.mediumUrl = medium;
        return p;
    }
    void present(Gtk::Widget& w, bool settle = true) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(300, 240);
        platform::ProviderScope::attach(*window, *container);
        window->add(w);
        window->show_all();
        if (settle) quorvane::viewtest::settle(loop);
    }
    template <class P>
    bool settleUntil(P done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            loop.runUntil(done, std::chrono::milliseconds(50));
            loop.pumpFrame();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    SignedNetworkImage::Params thumbParams(const quorvane::PhotoModel& photo) {
        SignedNetworkImage::Params p;
        p.photo = photo;
        p.tier = quorvane::ImageTier::thumb;
        p.width = p.height = 96;
        p.cacheWidth = 96;
        p.freshSource = fresh;
        p.errorBuilder = [](const std::string&, std::exception_ptr) { return Gtk::make_managed<Gtk::Box>(); };
        return p;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer storage;
    std::shared_ptr<ScriptedFreshPhotos> fresh = std::make_shared<ScriptedFreshPhotos>();
    std::string dir;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace

TEST_F(ImageViewsUiTest, AnExpiringUrlIsRenewedOnceThenTheSameObjectComesFromDisk) {
    const std::string expiring = signedAt("p", 30, "old");
    fresh->next = photoWith("ph", signedAt("p", 900, "new", "20260314T095900Z"));
    auto* view = Gtk::make_managed<SignedNetworkImage>(thumbParams(photoWith("ph", expiring)));
    EXPECT_EQ(view->shown(), SignedNetworkImage::Shown::placeholder);
    present(*view);
    ASSERT_TRUE(settleUntil([&] { return view->canvas() && view->canvas()->image(); }));
    EXPECT_EQ(fresh->reads, 1);
    EXPECT_EQ(view->requestedUrl(), fresh->next->thumbUrl);
    EXPECT_EQ(view->viewKey(), storage.url("/bucket/p.jpg"));
    EXPECT_EQ(storage.count("/bucket/p.jpg"), 1u);
    EXPECT_EQ(view->canvas()->image()->width(), 96);

    // Signed once more, in another window: drawn from the disk entry.
    ImageMemoryCache::shared().clear();
    auto params = thumbParams(photoWith("ph2", signedAt("p", 900, "third", "20260314T095930Z")));
    auto* again = Gtk::make_managed<SignedNetworkImage>(std::move(params));
    window->remove();
    window->add(*again);
    window->show_all();
    ASSERT_TRUE(settleUntil([&] { return again->canvas() && again->canvas()->image(); }));
    EXPECT_EQ(storage.count("/bucket/p.jpg"), 1u);
    EXPECT_EQ(fresh->reads, 1);
}

TEST_F(ImageViewsUiTest, AForbiddenSignedUrlIsRenewedOnceThenShowsTheCallersError) {
    fresh->next = photoWith("ph", signedAt("deny", 900, "second"));
    std::string shownError;
    auto params = thumbParams(photoWith("ph", signedAt("deny", 900, "first")));
    params.errorBuilder = [&](const std::string& text, std::exception_ptr) {
        shownError = text;
        return Gtk::make_managed<Gtk::Box>();
    };
    auto* view = Gtk::make_managed<SignedNetworkImage>(std::move(params));
    present(*view);
    ASSERT_TRUE(settleUntil([&] { return view->shown() == SignedNetworkImage::Shown::error; }));
    EXPECT_EQ(fresh->reads, 1);
    EXPECT_EQ(storage.count("/bucket/deny.jpg"), 2u);
    EXPECT_FALSE(shownError.empty());
    EXPECT_EQ(shownError.find("X-Goog-Signature"), std::string::npos);
}

TEST_F(ImageViewsUiTest, AnEmptyIdWithAnExpiringUrlGivesUpWithoutARequest) {
    auto* view = Gtk::make_managed<SignedNetworkImage>(thumbParams(photoWith("", signedAt("p", 20, "x"))));
    present(*view);
    ASSERT_TRUE(settleUntil([&] { return view->shown() == SignedNetworkImage::Shown::error; }));
    EXPECT_EQ(view->errorText(), SignedNetworkImage::kExpiredText);
    EXPECT_EQ(fresh->reads, 0);
    EXPECT_EQ(storage.count("/bucket/p.jpg"), 0u);
}

TEST_F(ImageViewsUiTest, TheBearerGoesOnlyToTheApiOrigin) {
    testing_http::LoopbackServer other;
    for (auto* s : {&storage, &other})
        s->server().Get("/photos/1", [](const httplib::Request&, httplib::Response& res) {
            const auto jpeg = quorvane::testing::splitJpeg(32, 32);
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
    other.start();
    quorvane::ApiConfig api;
    api.apiBaseUrl = storage.url();
    const quorvane::BearerReader bearer = [] { return std::optional<std::string>("tok-1"); };
    for (auto* s : {&storage, &other}) {
        const std::string url = s->url("/photos/1");
        auto f = ImageMemoryCache::shared().resolve(
            quorvane::viewImageProvider(url, quorvane::imageRequestHeaders(url, api, bearer),
                                        quorvane::photoDiskCacheOf(container.get())),
            16);
        loop.runUntilIdle();
        ASSERT_TRUE(f.hasValue());
    }
    EXPECT_EQ(storage.last().header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(other.last().hasHeader("Authorization"));
    other.stop();
}

TEST_F(ImageViewsUiTest, AFixedCachedImageDecodesAtSixTimesItsRadius) {
    quorvane::CachedImageParams p;
    p.bytes = quorvane::testing::splitJpeg(800, 600);
    p.imageUrl = storage.url("/bucket/never.jpg");
    p.radius = 24;
    p.shape = quorvane::ImageShape::rectangle;
    auto* image = Gtk::make_managed<quorvane::CachedImage>(std::move(p));
    present(*image);
    ASSERT_TRUE(settleUntil([&] { return image->canvas() && image->canvas()->image(); }));
    EXPECT_EQ(image->shownSource(), quorvane::CachedImageSource::bytes);
    EXPECT_EQ(image->lastDecodeWidth(), 144);
    EXPECT_EQ(image->canvas()->image()->width(), 144);
    EXPECT_EQ(image->get_allocated_width(), 48);
    EXPECT_EQ(image->get_allocated_height(), 48);
    EXPECT_EQ(storage.count("/bucket/never.jpg"), 0u);
}

TEST_F(ImageViewsUiTest, ALayoutSizedCachedImageDecodesForItsRoundedBox) {
    quorvane::CachedImageParams p;
    p.bytes = quorvane::testing::splitJpeg(4000, 3000, 60);
    auto* image = Gtk::make_managed<quorvane::CachedImage>(std::move(p));
    image->set_size_request(300, 200);
    auto* holder = Gtk::make_managed<Gtk::Box>();
    holder->pack_start(*image, Gtk::PACK_SHRINK);
    image->set_hexpand(false);
    image->set_vexpand(false);
    present(*holder);
    ASSERT_TRUE(settleUntil([&] { return image->canvas() && image->canvas()->image(); }));
    const int scale = image->get_scale_factor();
    const auto box = image->lastBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->first, (image->get_allocated_width() * scale + 63) / 64 * 64);
    EXPECT_EQ(box->second, (image->get_allocated_height() * scale + 63) / 64 * 64);
    // Covers the box, no larger.
    EXPECT_GE(image->canvas()->image()->width(), box->first);
    EXPECT_GE(image->canvas()->image()->height(), box->second);
    EXPECT_LT(image->canvas()->image()->width(), 4000);
}

TEST_F(ImageViewsUiTest, FallbacksShowTheDiscOrTheUnavailablePicture) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    auto* disc = Gtk::make_managed<quorvane::CachedImage>(quorvane::CachedImageParams{.radius = 20, .avatarSeed = "j.doe"});
    auto* gone = Gtk::make_managed<quorvane::CachedImage>(quorvane::CachedImageParams{
        .imageUrl = storage.url("/bucket/gone.jpg"), .radius = 20, .brokenImageFallback = true});
    auto* labelled = Gtk::make_managed<quorvane::CachedImage>(quorvane::CachedImageParams{
        .radius = 20, .brokenImageFallback = true, .semanticLabel = std::string("Case photo")});
    box->pack_start(*disc, Gtk::PACK_SHRINK);
    box->pack_start(*gone, Gtk::PACK_SHRINK);
    box->pack_start(*labelled, Gtk::PACK_SHRINK);
    present(*box);
    EXPECT_EQ(disc->shownFallback(), quorvane::CachedImageFallback::initialsDisc);
    EXPECT_EQ(disc->discText(), "JD");
    ASSERT_TRUE(settleUntil([&] { return gone->shownFallback().has_value(); }));
    EXPECT_EQ(gone->shownFallback(), quorvane::CachedImageFallback::brokenImage);
    auto names = [](Gtk::Widget& w) {
        auto* child = dynamic_cast<Gtk::Container&>(w).get_children().front();
        return quorvane::uitest::accessibleOf(*child).name;
    };
    EXPECT_EQ(names(*gone), "Image unavailable");
    EXPECT_EQ(names(*labelled), "Case photo, image unavailable");
}

// A kept avatar shown for another member draws as a new one would, in the
// widgets it has; a photo in between and back to a disc.
TEST_F(ImageViewsUiTest, AnAvatarGivenAnotherMembersParamsDrawsAsANewOneInTheWidgetsItHas) {
    const auto discOf = [](const std::string& seed, const std::string& initials) {
        return quorvane::CachedImageParams{
            .radius = 20, .avatarSeed = seed, .avatarInitials = initials, .excludeFromSemantics = true};
    };
    auto* box = Gtk::make_managed<Gtk::Box>();
    auto* kept = Gtk::make_managed<quorvane::CachedImage>(discOf("j.doe", "JD"));
    auto* other = Gtk::make_managed<quorvane::CachedImage>(discOf("priya.n", "PN"));
    box->pack_start(*kept, Gtk::PACK_SHRINK);
    box->pack_start(*other, Gtk::PACK_SHRINK);
    present(*box);
    // The new initials are laid out before they are drawn on their own.
    const auto layOut = [&] {
        quorvane::viewtest::settle(loop);
        window->check_resize();
    };
    Gtk::Widget* disc = kept->get_children().front();
    const auto before = quorvane::uitest::drawnPixels(*kept);

    kept->setParams(discOf("priya.n", "PN"));
    layOut();
    EXPECT_EQ(kept->discText(), "PN");
    EXPECT_EQ(kept->get_children().front(), disc) << "the disc is kept, not made again";
    EXPECT_NE(quorvane::uitest::drawnPixels(*kept), before);
    EXPECT_EQ(quorvane::uitest::drawnPixels(*kept), quorvane::uitest::drawnPixels(*other));

    // A member with a photo, then one without again.
    auto withPhoto = discOf("o.reyes", "OR");
    withPhoto.photo = photoWith("avatar1", "");
    withPhoto.photo->body = quorvane::testing::splitJpeg(64, 64);
    kept->setParams(withPhoto);
    ASSERT_TRUE(settleUntil([&] { return kept->canvas() && kept->canvas()->image(); }));
    EXPECT_FALSE(kept->shownFallback());
    kept->setParams(discOf("j.doe", "JD"));
    layOut();
    EXPECT_EQ(kept->shownFallback(), quorvane::CachedImageFallback::initialsDisc);
    EXPECT_EQ(kept->discText(), "JD");
    EXPECT_EQ(quorvane::uitest::drawnPixels(*kept), before);

    // Shown to assistive tools now, where it was left out: as a new disc is.
    auto shownDisc = discOf("j.doe", "JD");
    shownDisc.excludeFromSemantics = false;
    auto* fresh = Gtk::make_managed<quorvane::CachedImage>(shownDisc);
    box->pack_start(*fresh, Gtk::PACK_SHRINK);
    kept->setParams(shownDisc);
    layOut();
    const auto roleOf = [](quorvane::CachedImage& image) {
        return atk_object_get_role(gtk_widget_get_accessible(image.get_children().front()->gobj()));
    };
    EXPECT_NE(roleOf(*kept), ATK_ROLE_REDUNDANT_OBJECT);
    EXPECT_EQ(roleOf(*kept), roleOf(*fresh));
}

TEST_F(ImageViewsUiTest, TheFeedPhotoShowsTheThumbThenFadesTheMediumIn) {
    quorvane::PhotoModel photo = photoWith("feed1", signedAt("t", 900, "a"), signedAt("slow", 900, "b"));
    quorvane::ProgressiveFeedPhoto::Params params{photo, false, fresh};
    auto* feed = Gtk::make_managed<quorvane::ProgressiveFeedPhoto>(params);
    EXPECT_TRUE(feed->shimmerShown());
    // The medium's server holds its answer: settling must not wait for it.
    present(*feed, false);
    ASSERT_TRUE(settleUntil([&] { return feed->flags().thumbReady(); }));
    EXPECT_FALSE(feed->flags().mediumReady());
    EXPECT_FALSE(feed->shimmerShown());
    ASSERT_TRUE(feed->thumbLayer());
    EXPECT_EQ(feed->thumbLayer()->get_name(), quorvane::ProgressiveFeedPhoto::kThumbKey);
    EXPECT_EQ(feed->thumbLayer()->canvas()->image()->width(), 400);

    storage.openGate();
    ASSERT_TRUE(settleUntil([&] { return feed->flags().mediumReady(); }));
    auto* medium = feed->mediumLayer()->canvas();
    // Decoded no wider than 1080 and never enlarged.
    EXPECT_EQ(medium->image()->width(), 800);
    EXPECT_LT(medium->shownOpacity(), 1.0);
    for (int i = 0; i < 20; ++i) loop.advance(std::chrono::milliseconds(16));
    EXPECT_DOUBLE_EQ(medium->shownOpacity(), 1.0);
    EXPECT_FALSE(feed->errorShown());

    // Covered by the medium, the thumb is never seen again: its decoded copy
    // goes, from the memory cache too, and nothing asks for it again.
    SignedNetworkImage* thumb = feed->thumbLayer();
    ASSERT_TRUE(settleUntil([&] { return thumb->canvas()->image() == nullptr; }));
    EXPECT_EQ(ImageMemoryCache::shared().bytesHeld(), medium->image()->byteSize());
    quorvane::viewtest::settle(loop, 3);
    EXPECT_EQ(thumb->canvas()->image(), nullptr);
    EXPECT_TRUE(thumb->requestedUrl().empty());
    EXPECT_EQ(ImageMemoryCache::shared().bytesHeld(), medium->image()->byteSize());
    EXPECT_EQ(medium->image()->width(), 800) << "the medium stays";
    EXPECT_FALSE(feed->shimmerShown());
}

TEST_F(ImageViewsUiTest, AFeedPhotoWithoutItsOwnThumbShowsTheErrorIconWhenTheMediumFails) {
    const std::string url = signedAt("gone", 900, "a");
    quorvane::PhotoModel photo = photoWith("feed2", url, url);
    auto* feed = Gtk::make_managed<quorvane::ProgressiveFeedPhoto>(quorvane::ProgressiveFeedPhoto::Params{photo, false, fresh});
    present(*feed);
    EXPECT_EQ(feed->thumbLayer(), nullptr);
    fresh->next = photo;  // the renewal after the 404 brings nothing new
    ASSERT_TRUE(settleUntil([&] { return feed->errorShown(); }));
    EXPECT_FALSE(feed->shimmerShown());

    // Another photo: the shimmer again until its frames arrive.
    const std::string slow = signedAt("slow", 900, "c");
    feed->setParams({photoWith("feed3", slow, slow), false, fresh});
    EXPECT_TRUE(feed->shimmerShown());
    EXPECT_FALSE(feed->errorShown());
    storage.openGate();
    ASSERT_TRUE(settleUntil([&] { return feed->flags().mediumReady(); }));
    EXPECT_FALSE(feed->shimmerShown());
}

// A kept feed tile shows the next post's photo in the layers it has: the last
// photo is gone at once, the shimmer is back until the new frames come, and
// they come into the same layers and canvases.
TEST_F(ImageViewsUiTest, AFeedPhotoShowsAnotherPhotoInTheLayersItHas) {
    auto* feed = Gtk::make_managed<quorvane::ProgressiveFeedPhoto>(quorvane::ProgressiveFeedPhoto::Params{
        photoWith("k1", signedAt("t", 900, "a"), signedAt("m", 900, "b")), false, fresh});
    present(*feed, false);
    ASSERT_TRUE(settleUntil([&] { return feed->flags().thumbReady() && feed->flags().mediumReady(); }));
    SignedNetworkImage* thumb = feed->thumbLayer();
    SignedNetworkImage* medium = feed->mediumLayer();
    ASSERT_TRUE(thumb && medium && thumb->canvas() && medium->canvas());
    quorvane::ImageCanvas* thumbCanvas = thumb->canvas();
    quorvane::ImageCanvas* mediumCanvas = medium->canvas();
    const auto lastThumb = thumbCanvas->image();

    feed->setParams({photoWith("k2", signedAt("t2", 900, "c"), signedAt("slow", 900, "d")), false, fresh});
    EXPECT_EQ(feed->thumbLayer(), thumb);
    EXPECT_EQ(feed->mediumLayer(), medium);
    EXPECT_TRUE(feed->shimmerShown());
    for (SignedNetworkImage* layer : {thumb, medium})
        if (layer->canvas()) EXPECT_EQ(layer->canvas()->image(), nullptr) << "the last photo still shows";
    ASSERT_TRUE(settleUntil([&] { return feed->flags().thumbReady(); }));
    EXPECT_FALSE(feed->shimmerShown());
    EXPECT_EQ(thumb->canvas(), thumbCanvas);
    ASSERT_NE(thumbCanvas->image(), nullptr);
    EXPECT_NE(thumbCanvas->image(), lastThumb);
    EXPECT_NE(thumb->requestedUrl().find("/bucket/t2.jpg"), std::string::npos);
    EXPECT_FALSE(feed->flags().mediumReady());
    storage.openGate();
    ASSERT_TRUE(settleUntil([&] { return feed->flags().mediumReady(); }));
    EXPECT_EQ(medium->canvas(), mediumCanvas);
    EXPECT_LT(mediumCanvas->shownOpacity(), 1.0) << "the next medium fades in as the first did";
    for (int i = 0; i < 20; ++i) loop.advance(std::chrono::milliseconds(16));
    EXPECT_DOUBLE_EQ(mediumCanvas->shownOpacity(), 1.0);
    // Its thumb goes under it as the first one's did; the next photo asks
    // for its thumb in the same layer again, which goes in turn once that
    // photo's medium (here in memory already) covers it.
    ASSERT_TRUE(settleUntil([&] { return thumbCanvas->image() == nullptr; }));
    EXPECT_TRUE(thumb->requestedUrl().empty());
    const std::size_t held = ImageMemoryCache::shared().bytesHeld();
    feed->setParams({photoWith("k4", signedAt("t4", 900, "f"), signedAt("slow", 900, "g")), false, fresh});
    EXPECT_EQ(feed->thumbLayer(), thumb);
    EXPECT_TRUE(thumb->get_visible());
    EXPECT_NE(thumb->requestedUrl().find("/bucket/t4.jpg"), std::string::npos);
    ASSERT_TRUE(settleUntil([&] { return feed->flags().mediumReady() && thumb->requestedUrl().empty(); }));
    quorvane::viewtest::settle(loop, 3);
    EXPECT_EQ(ImageMemoryCache::shared().bytesHeld(), held) << "the thumb decoded after it went is not kept";

    // A photo without a thumb of its own has no thumb layer.
    const std::string only = signedAt("m3", 900, "e");
    feed->setParams({photoWith("k3", only, only), false, fresh});
    EXPECT_EQ(feed->thumbLayer(), nullptr);
    EXPECT_EQ(feed->mediumLayer(), medium);
    ASSERT_TRUE(settleUntil([&] { return feed->flags().mediumReady(); }));
    EXPECT_NE(medium->requestedUrl().find("/bucket/m3.jpg"), std::string::npos);
}

namespace {

// A picture of one colour, `w` x `h`.
std::shared_ptr<const platform::image::DecodedImage> solidPicture(int w, int h, std::uint8_t r, std::uint8_t g,
                                                                  std::uint8_t b) {
    platform::image::RgbaImage rgba;
    rgba.width = w;
    rgba.height = h;
    for (int i = 0; i < w * h; ++i) rgba.pixels.insert(rgba.pixels.end(), {r, g, b, 255});
    return std::make_shared<const platform::image::DecodedImage>(rgba);
}

}  // namespace

// A photo drawn with every scrolled frame is scaled and clipped once, onto a
// copy painted as it is in later frames; another picture, fit or size makes
// the copy again, the opacity of a fade applies to the copy, and a drawing
// that is itself scaled draws the picture directly.
TEST_F(ImageViewsUiTest, ACanvasScalesItsPictureOnceAndPaintsThatCopy) {
    auto* canvas = Gtk::make_managed<quorvane::ImageCanvas>(quorvane::ImageShape::rectangle, 8);
    canvas->set_size_request(200, 150);
    canvas->set_hexpand(false);
    canvas->set_vexpand(false);
    auto* holder = Gtk::make_managed<Gtk::Box>();
    holder->set_valign(Gtk::ALIGN_START);
    holder->pack_start(*canvas, Gtk::PACK_SHRINK);
    present(*holder);
    ASSERT_EQ(canvas->get_allocated_height(), 150);
    canvas->setImage(solidPicture(400, 300, 255, 0, 0));
    const auto red = quorvane::uitest::drawnPixels(*canvas);
    const int made = canvas->copiesMade();
    EXPECT_GE(made, 1);
    const std::size_t middle = 75 * 200 + 100;
    EXPECT_EQ(red[middle], 0xffff0000u);
    EXPECT_EQ(red[0] >> 24, 0u) << "the rounded corner is cut";
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(quorvane::uitest::drawnPixels(*canvas), red);
    EXPECT_EQ(canvas->copiesMade(), made) << "scaled again for the same picture";

    canvas->setImage(solidPicture(400, 300, 0, 0, 255));
    const auto blue = quorvane::uitest::drawnPixels(*canvas);
    EXPECT_EQ(blue[middle], 0xff0000ffu) << "the last picture's copy still shows";
    EXPECT_GT(canvas->copiesMade(), made);

    canvas->setShownOpacity(0.5);
    const std::uint32_t faded = quorvane::uitest::drawnPixels(*canvas)[middle];
    EXPECT_NEAR(double(faded >> 24), 128.0, 2.0);
    canvas->setShownOpacity(1.0);

    // Contained, a wide picture leaves bands above and below it.
    canvas->setImage(solidPicture(400, 100, 0, 0, 255));
    canvas->setFit(quorvane::ImageFit::contain);
    const int beforeFit = canvas->copiesMade();
    const auto contained = quorvane::uitest::drawnPixels(*canvas);
    EXPECT_EQ(contained[10 * 200 + 100] >> 24, 0u);
    EXPECT_EQ(contained[middle], 0xff0000ffu);
    EXPECT_GT(canvas->copiesMade(), beforeFit);

    // Another size.
    canvas->set_size_request(240, 150);
    window->check_resize();
    quorvane::viewtest::settle(loop);
    ASSERT_EQ(canvas->get_allocated_width(), 240);
    const int beforeSize = canvas->copiesMade();
    EXPECT_EQ(quorvane::uitest::drawnPixels(*canvas)[75 * 240 + 120], 0xff0000ffu);
    EXPECT_GT(canvas->copiesMade(), beforeSize);

    // Drawn at twice the size: directly, filling what it covers.
    cairo_matrix_t twice;
    cairo_matrix_init_scale(&twice, 2, 2);
    const int beforeScaled = canvas->copiesMade();
    const auto scaled = quorvane::uitest::drawnPixels(*canvas, 0, &twice);
    EXPECT_EQ(canvas->copiesMade(), beforeScaled);
    EXPECT_EQ(scaled[100 * 240 + 200], 0xff0000ffu);
}

TEST_F(ImageViewsUiTest, PrecachingAThumbLetsTheLayerPaintFromMemory) {
    quorvane::PhotoModel photo = photoWith("pre", signedAt("t", 900, "a"), signedAt("m", 900, "b"));
    auto done = quorvane::precacheFeedThumb(photo, container.get());
    loop.runUntilIdle();
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(storage.count("/bucket/t.jpg"), 1u);
    auto soon = quorvane::precacheFeedThumb(photoWith("pre2", signedAt("s", 30, "a"), signedAt("m", 900, "b")),
                                            container.get());
    loop.runUntilIdle();
    EXPECT_EQ(storage.count("/bucket/s.jpg"), 0u);

    auto* view = Gtk::make_managed<SignedNetworkImage>([&] {
        auto p = thumbParams(photo);
        p.width = p.height = std::nullopt;
        p.cacheWidth = quorvane::kFeedThumbDecodeWidth;
        return p;
    }());
    bool synchronous = false;
    auto params = view->params();
    params.onFrame = [&](bool sync) { synchronous = sync; };
    view->setParams(params);
    present(*view);
    ASSERT_TRUE(view->canvas() && view->canvas()->image());
    EXPECT_TRUE(synchronous);
    EXPECT_EQ(storage.count("/bucket/t.jpg"), 1u);
}

TEST_F(ImageViewsUiTest, TheUrlBuilderRenewsAndStartsAfreshForAnotherPhoto) {
    auto original = [](const std::string& url) {
        quorvane::PhotoModel p;
        p.originalUrl = url;
        return p;
    };
    quorvane::PhotoModel first = original(signedAt("a", 30, "old"));
    first.id = "first";
    quorvane::PhotoModel renewed = original(signedAt("a", 900, "new", "20260314T095900Z"));
    renewed.id = "first";
    fresh->next = renewed;
    std::vector<std::string> built;
    auto builder = [&](const std::string& url) {
        built.push_back(url);
        return Gtk::make_managed<Gtk::Box>();
    };
    auto* view = Gtk::make_managed<quorvane::SignedPhotoUrlBuilder>(
        quorvane::SignedPhotoUrlBuilder::Params{first, builder, fresh});
    EXPECT_TRUE(view->showingProgress());
    present(*view);
    ASSERT_TRUE(settleUntil([&] { return !view->showingProgress(); }));
    EXPECT_EQ(fresh->reads, 1);
    EXPECT_EQ(view->builtUrl(), renewed.originalUrl);

    // Reused for another photo: its own URL, not the first photo's renewal.
    quorvane::PhotoModel second = original(signedAt("b", 900, "b1"));
    second.id = "second";
    view->setParams({second, builder, fresh});
    EXPECT_EQ(view->builtUrl(), second.originalUrl);
    EXPECT_EQ(view->renewal().lastTriedUrl(), std::nullopt);
    EXPECT_EQ(built.back(), second.originalUrl);
}
