// The practice information card as a widget: loading, empty, its rows and
// the links that open only when the system can open them and they are safe.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/views/shared/npi/enhanced_practice_info_card.h"
#include "app/views/shared/npi/npi_links.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
using quorvane::EnhancedPracticeInfoCard;

class PracticeCardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::externalUrlLauncherProvider.overrideWithValue(quorvane::ExternalUrlLauncher{
            [this](const std::string& url) {
                checked.push_back(url);
                return platform::makeReadyFuture(canOpen);
            },
            [this](const std::string& url) {
                opened.push_back(url);
                return platform::makeReadyFuture(true);
            }}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    EnhancedPracticeInfoCard& show(const Json& data, bool loading = false) {
        window = std::make_unique<Gtk::Window>();
        auto* card = Gtk::make_managed<EnhancedPracticeInfoCard>(data, loading);
        window->add(*card);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        quorvane::viewtest::settle(loop);
        return *card;
    }
    Gtk::Button* button(const std::string& key) {
        auto found = quorvane::viewtest::findAll(window.get(), key, false);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    }
    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    std::vector<std::string> checked;
    std::vector<std::string> opened;
    bool canOpen = true;
};

TEST_F(PracticeCardTest, LoadingAndEmptyData) {
    auto& loading = show(Json{{"google_phone", "1"}}, true);
    EXPECT_TRUE(loading.get_visible());
    EXPECT_EQ(button("practiceInfoPhone"), nullptr);
    auto& empty = show(Json::object());
    EXPECT_FALSE(empty.get_visible());
}

TEST_F(PracticeCardTest, LinksOpenOnlyWhenSafeAndOpenable) {
    show(Json{{"google_phone", "+1 734 555 0100"},
              {"google_website", "javascript:alert(document.cookie)"},
              {"google_business_status", "operational"}});
    Gtk::Button* site = button("practiceInfoWebsite");
    ASSERT_NE(site, nullptr);
    EXPECT_FALSE(site->get_sensitive());
    EXPECT_EQ(quorvane::uitest::accessibleOf(*site).role, ATK_ROLE_LABEL);
    site->clicked();
    loop.runUntilIdle();
    EXPECT_TRUE(checked.empty());
    Gtk::Button* phone = button("practiceInfoPhone");
    ASSERT_NE(phone, nullptr);
    phone->clicked();
    loop.runUntilIdle();
    EXPECT_EQ(checked, std::vector<std::string>{"tel:+1 734 555 0100"});
    EXPECT_EQ(opened, std::vector<std::string>{"tel:+1 734 555 0100"});

    show(Json{{"google_website", "reyes.example"}});
    canOpen = false;
    button("practiceInfoWebsite")->clicked();
    loop.runUntilIdle();
    EXPECT_EQ(checked.back(), "https://reyes.example");
    EXPECT_EQ(opened.size(), 1u);  // the system could not open it
}

}  // namespace
