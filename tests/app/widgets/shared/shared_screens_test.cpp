// The dead end, not-found, error and loading pages.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/core/errors/developer_log.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/image_view.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/shared/widgets/small_views.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/zoomable_image_viewer.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;

namespace {

class SharedScreens : public ::testing::Test {
protected:
    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    platform::TestEventLoop loop_;
    std::unique_ptr<Gtk::Window> window_ = std::make_unique<Gtk::Window>();
    std::shared_ptr<platform::Router> router_;
    std::vector<std::string> log_;

    void SetUp() override {
        DeveloperLog::setEnabled(true);
        DeveloperLog::setSink([this](LogLevel, const std::string& l) { log_.push_back(l); });
    }
    void TearDown() override { DeveloperLog::setSink(nullptr); }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            loop_.runUntilIdle();
            uitest::pumpGtk();
        }
    }
    void show(std::function<Gtk::Widget*()> page, bool withBack) {
        platform::RouterConfig config;
        config.initialLocation = withBack ? "/" : "/page";
        config.routes = {
            {.path = "/", .name = "home",
             .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                 return Gtk::make_managed<Gtk::Label>("home");
             }},
            {.path = "/page", .name = "page",
             .builder = [page](platform::RouteContext&, const platform::RouterState&) { return page(); }},
        };
        for (auto& r : notFoundRoutes()) config.routes.push_back(r);
        router_ = platform::Router::create(std::move(config));
        window_->set_default_size(600, 700);
        window_->add(*platform::createNavigator(router_));
        window_->show_all();
        settle();
        if (withBack) {
            router_->push("/page").ignore();
            settle();
        }
    }
    MButton* button(const std::string& label) {
        for (auto* b : uitest::descendantsOf<MButton>(*window_))
            if (b->params().label == label && b->get_mapped()) return b;
        return nullptr;
    }
    Gtk::Button* leading() {
        for (auto* b : uitest::descendantsOf<Gtk::Button>(*window_))
            if (b->get_name() == "page-bar-leading" && b->get_mapped()) return b;
        return nullptr;
    }
    int logged(const std::string& place) {
        int n = 0;
        for (const auto& l : log_) n += l.find("UI error in " + place) != std::string::npos;
        return n;
    }
};

DeadEndScreen* deadEnd() {
    return Gtk::make_managed<DeadEndScreen>(
        DeadEndScreen::Params{.title = "Case unavailable", .message = "You don't have access to this case.",
                              .icon = "lock_outline"});
}

}  // namespace

TEST_F(SharedScreens, DeadEndOpenedDirectlyOffersHomeOnly) {
    show(deadEnd, false);
    ASSERT_NE(leading(), nullptr);
    EXPECT_EQ(leading()->get_tooltip_text(), "Go home");
    EXPECT_NE(button("Go home"), nullptr);
    EXPECT_EQ(button("Go back"), nullptr);
    leading()->clicked();
    settle();
    EXPECT_EQ(router_->location(), "/");
}

TEST_F(SharedScreens, DeadEndWithAPageBelowGoesBack) {
    show(deadEnd, true);
    ASSERT_NE(leading(), nullptr);
    EXPECT_EQ(leading()->get_tooltip_text(), "Back");
    ASSERT_NE(button("Go back"), nullptr);
    button("Go back")->clicked();
    settle();
    EXPECT_EQ(router_->location(), "/");
    EXPECT_FALSE(router_->canPop());
}

TEST_F(SharedScreens, AnUnknownPlaceLandsOnNotFound) {
    show(deadEnd, false);
    router_->go("/not-found");
    settle();
    auto texts = uitest::labelTexts(*window_);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Page not found"), texts.end());
    ASSERT_NE(button("Go home"), nullptr);
    button("Go home")->clicked();
    settle();
    EXPECT_EQ(router_->location(), "/");
}

TEST_F(SharedScreens, ErrorScreenChoices) {
    int retried = 0;
    struct Case {
        bool retry, withBack;
        bool showsRetry, showsBack, showsHome;
    } cases[] = {
        {true, false, true, false, false},
        {false, false, false, false, true},
        {true, true, true, true, false},
        {false, true, false, true, false},
    };
    for (const auto& c : cases) {
        window_ = std::make_unique<Gtk::Window>();
        show([&] {
            return Gtk::make_managed<ErrorScreen>(ErrorScreen::Params{
                .onRetry = c.retry ? std::function<void()>([&] { ++retried; }) : nullptr,
                .title = "Couldn't load this case"});
        }, c.withBack);
        EXPECT_EQ(button("Retry") != nullptr, c.showsRetry);
        EXPECT_EQ(button("Back") != nullptr, c.showsBack);
        EXPECT_EQ(button("Go home") != nullptr, c.showsHome);
        auto texts = uitest::labelTexts(*window_);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Something went wrong. Please try again."), texts.end());
        if (c.showsRetry) button("Retry")->clicked();
        if (c.showsBack) {
            button("Back")->clicked();
            settle();
            EXPECT_EQ(router_->location(), "/");
        }
        if (c.showsHome) {
            button("Go home")->clicked();
            settle();
            EXPECT_EQ(router_->location(), "/");
        }
    }
    EXPECT_EQ(retried, 2);
}

TEST_F(SharedScreens, ErrorScreenLogsEachErrorObjectOnce) {
    auto error = std::make_exception_ptr(std::runtime_error("x"));
    ErrorScreen screen({.error = error, .title = "Couldn't load"});
    EXPECT_EQ(logged("ErrorScreen"), 1);
    screen.update({.error = error, .title = "Couldn't load"});
    EXPECT_EQ(logged("ErrorScreen"), 1);
    screen.update({.error = std::make_exception_ptr(std::runtime_error("x")), .title = "Couldn't load"});
    EXPECT_EQ(logged("ErrorScreen"), 2);
    screen.update({.title = "Couldn't load"});
    EXPECT_EQ(logged("ErrorScreen"), 2);
}

TEST_F(SharedScreens, LoadingWaveStartsAtTheFirstBar) {
    auto start = WaveIndicator::barHeights(150);
    ASSERT_EQ(start.size(), 5u);
    EXPECT_GT(start[0], start[1]);
    EXPECT_GT(start[1], start[2]);
    auto later = WaveIndicator::barHeights(150 + 1200);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(start[i], later[i], 1e-9);
    LoadingScreen screen("Loading case...", "Please wait while we fetch the case information.");
    auto texts = uitest::labelTexts(screen);
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading case...", "Please wait while we fetch the case information."}));
}

namespace {

// Sources of pixels a test controls: answers held until released.
class HeldImageSources final : public ImageViewSources {
public:
    platform::Promise<std::optional<std::vector<std::uint8_t>>> bytes;
    std::optional<std::string> signedAddress;
    std::vector<std::string> loaded;
    platform::PixbufPtr pixels;
    platform::Future<std::optional<std::vector<std::uint8_t>>> decodedBytes(const PhotoModel&) override {
        return bytes.future();
    }
    platform::Future<std::string> signedUrl(const PhotoModel&, ImageTier tier) override {
        EXPECT_EQ(tier, ImageTier::original);
        return platform::makeReadyFuture(signedAddress.value_or(""));
    }
    platform::Future<platform::PixbufPtr> load(const std::string& url) override {
        loaded.push_back(url);
        if (!pixels) return platform::makeFailedFuture<platform::PixbufPtr>(std::runtime_error("unreachable"));
        return platform::makeReadyFuture(pixels);
    }
};

platform::PixbufPtr solidPixels() {
    GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30);
    gdk_pixbuf_fill(p, 0x3727BFFF);
    return platform::adoptPixbuf(p);
}

std::vector<std::uint8_t> pngBytes() {
    auto pixels = solidPixels();
    gchar* buf = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixels.get(), &buf, &size, "png", nullptr, nullptr);
    std::vector<std::uint8_t> out(buf, buf + size);
    g_free(buf);
    return out;
}

}  // namespace

class ImageViewTest : public SharedScreens {
protected:
    std::shared_ptr<HeldImageSources> sources = std::make_shared<HeldImageSources>();
    std::vector<std::unique_ptr<platform::ProviderContainer>> containers;
    ImageView* open(ImageView::Params p, bool ownSources = true) {
        platform::ProviderContainer::Options options;
        // The launcher's hold, as the production wiring puts it in.
        options.overrides = {launcherFullScreenHoldOverride()};
        if (ownSources)
            options.overrides.push_back(
                imageViewSourcesProvider.overrideWithValue(std::static_pointer_cast<ImageViewSources>(sources)));
        containers.push_back(std::make_unique<platform::ProviderContainer>(std::move(options)));
        ImageView* view = nullptr;
        show(
            [&] {
                view = Gtk::make_managed<ImageView>(p);
                platform::ProviderScope::attach(*view, *containers.back());
                return view;
            },
            true);
        return view;
    }
    void TearDown() override {
        window_.reset();
        settle();
        SharedScreens::TearDown();
    }
};

TEST_F(ImageViewTest, APhotoShowsItsDecodedBytesAndHidesTheLauncher) {
    PhotoModel photo;
    photo.id = "p1";
    photo.originalUrl = "https://storage.test/p1.jpg";
    auto* view = open({.photo = photo, .accessibilityLabel = "Occlusal view of #30"});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shown(), ImageView::Shown::loading);
    EXPECT_TRUE(floatingLauncherSuppressionOf(containers.back().get())->isSuppressed());
    EXPECT_EQ(view->bar()->title().get_text(), "Image");
    sources->bytes.setValue(pngBytes());
    settle();
    ASSERT_EQ(view->shown(), ImageView::Shown::image);
    ASSERT_NE(view->viewer(), nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(view->viewer()->image().get()), 40);
    EXPECT_TRUE(sources->loaded.empty());
    router_->pop();
    settle();
    EXPECT_FALSE(floatingLauncherSuppressionOf(containers.back().get())->isSuppressed());
}

// The sources the app uses: the photo decoder turns the photo's inline
// base64 into bytes on a worker, so nothing goes to the network.
TEST_F(ImageViewTest, ThePhotoCachesShowThePhotosInlineBytes) {
    PhotoModel photo;
    photo.id = "p2";
    photo.originalUrl = "https://storage.test/p2.jpg";
    auto png = pngBytes();
    gchar* text = g_base64_encode(png.data(), png.size());
    photo.bodyBase64 = std::string(text);
    g_free(text);
    auto* view = open({.photo = photo}, false);
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 50 && view->shown() == ImageView::Shown::loading; ++i) settle();
    ASSERT_EQ(view->shown(), ImageView::Shown::image) << view->message();
    EXPECT_EQ(gdk_pixbuf_get_width(view->viewer()->image().get()), 40);
}

TEST_F(ImageViewTest, WithoutBytesThePhotoComesFromItsSignedAddress) {
    struct Case {
        const char* plainUrl;
        bool fail;
        std::optional<std::string> signedAddress;
        bool loads;
        ImageView::Shown shown;
        std::string message;
    };
    const Case cases[] = {
        {"", false, std::nullopt, false, ImageView::Shown::message, ImageView::kEmptyText},
        {"", true, std::nullopt, false, ImageView::Shown::message, ImageView::kFallbackText},
        {"https://storage.test/p.jpg", false, "https://storage.test/p.jpg?X-Goog-Signature=1", true,
         ImageView::Shown::image, ""},
        {"https://storage.test/p.jpg", true, "https://storage.test/p.jpg?X-Goog-Signature=1", true,
         ImageView::Shown::image, ""},
    };
    for (const Case& c : cases) {
        sources = std::make_shared<HeldImageSources>();
        sources->signedAddress = c.signedAddress;
        sources->pixels = solidPixels();
        PhotoModel photo;
        // Without an id or a signed address a photo has no address at all.
        if (*c.plainUrl) {
            photo.id = "p";
            photo.originalUrl = c.plainUrl;
        }
        window_ = std::make_unique<Gtk::Window>();
        auto* view = open({.photo = photo});
        ASSERT_NE(view, nullptr);
        if (c.fail)
            sources->bytes.setError(std::make_exception_ptr(42));  // nothing a member could read
        else
            sources->bytes.setValue(std::nullopt);
        settle();
        EXPECT_EQ(view->shown(), c.shown) << c.plainUrl << c.fail;
        EXPECT_EQ(view->message(), c.message) << c.plainUrl << c.fail;
        EXPECT_EQ(sources->loaded.size(), c.loads ? 1u : 0u);
    }
}

TEST_F(ImageViewTest, ASignedImageThatFailsToLoadSaysTheDataIsEmpty) {
    sources->signedAddress = "https://storage.test/gone.jpg";
    PhotoModel photo;
    photo.id = "p";
    photo.originalUrl = "https://storage.test/gone.jpg";
    auto* view = open({.photo = photo});
    sources->bytes.setValue(std::vector<std::uint8_t>{});
    settle();
    EXPECT_EQ(view->shown(), ImageView::Shown::message);
    EXPECT_EQ(view->message(), ImageView::kEmptyText);
}

TEST_F(ImageViewTest, ALocalFileAlwaysWorks) {
    const std::string path = uitest::screenshotDir() + "/image_view_local.png";
    gdk_pixbuf_save(solidPixels().get(), path.c_str(), "png", nullptr, nullptr);
    auto* view = open({.localFile = path});
    settle();
    ASSERT_EQ(view->shown(), ImageView::Shown::image);
    EXPECT_EQ(gdk_pixbuf_get_height(view->viewer()->image().get()), 30);
    window_ = std::make_unique<Gtk::Window>();
    auto* missing = open({.localFile = std::string("/nonexistent/quorvane.png")});
    settle();
    EXPECT_EQ(missing->shown(), ImageView::Shown::message);
    EXPECT_EQ(missing->message(), ImageView::kFallbackText);
}

TEST_F(SharedScreens, AppBackLeadingPopsOrGoesToItsFallback) {
    for (bool withBack : {true, false}) {
        window_ = std::make_unique<Gtk::Window>();
        AppBackLeading* button = nullptr;
        show(
            [&] {
                button = Gtk::make_managed<AppBackLeading>("/", "close", "Close");
                return button;
            },
            withBack);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->get_name(), AppBackLeading::kKey);
        EXPECT_EQ(button->get_tooltip_text(), "Close");
        EXPECT_EQ(uitest::accessibleOf(*button).name, "Close");
        EXPECT_EQ(router_->canPop(), withBack);
        button->clicked();
        settle();
        EXPECT_EQ(router_->location(), "/") << withBack;
        EXPECT_FALSE(router_->canPop()) << withBack;
    }
}
