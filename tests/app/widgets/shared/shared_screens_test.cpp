// The dead end, not-found, error and loading pages.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/core/errors/developer_log.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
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
