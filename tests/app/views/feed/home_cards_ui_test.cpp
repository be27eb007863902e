// The people suggestions and checklist cards in a window: the first five
// suggestions with their "shown" event, the dismissal that hides the card
// at once and is kept under the member's key, and the checklist's rows;
// the events reach a loopback backend through the real events client.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <mutex>

#include "app/api/grpc_remote_flags.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/home_card_views.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using json = nlohmann::ordered_json;

class CardFlags final : public GrpcFlagSource {
public:
    platform::Future<RemoteFlags> fetch() override {
        return platform::makeReadyFuture(RemoteFlags::fromJsonObject(
            json{{"people_suggestions", "on"}, {"first_week_checklist", "on"}, {"product_events", "on"}}));
    }
};

class HomeCardsUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        PollEtagInterceptor::instance()->clear();
        server.server().Post("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            const json body = json::parse(req.body);
            for (const auto& e : body["events"]) events.push_back(e);
            res.set_content("{}", "application/json");
        });
        server.start();
        session.bearer = "tok";
        ApiConfig config;
        config.apiBaseUrl = server.url();
        UserModel me;
        me.id = "me";
        me.createdAt = platform::DateTime::utc(2026, 12, 10);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(remoteFlagsSessionStateProvider.overrideWithValue({true, 0}));
        o.overrides.push_back(grpcFlagSourceProvider.overrideWithValue(std::make_shared<CardFlags>()));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(currentUserProvider.overrideWithValue(me));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        o.overrides.push_back(firstWeekNowProvider.overrideWithValue(platform::DateTime::utc(2026, 12, 18)));
        o.overrides.push_back(peopleYouMayKnowProvider.overrideWith([](platform::Ref) {
            std::vector<PersonSuggestion> people;
            for (int i = 0; i < 7; ++i) people.push_back({"p" + std::to_string(i), "Person " + std::to_string(i), ""});
            return platform::makeReadyFuture(std::move(people));
        }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    void present(Gtk::Widget& w, int width = 700) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 400);
        window->add(w);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            viewtest::settle(loop, 2);
            loop.runUntil([] { return false; }, std::chrono::milliseconds(5));
        }
    }
    // Lets the client's flush delay pass and its request arrive.
    std::vector<json> sent(std::size_t atLeast) {
        for (int i = 0; i < 100; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (events.size() >= atLeast) return events;
            }
            loop.advanceOpen(std::chrono::milliseconds(500));
            loop.runUntil([] { return false; }, std::chrono::milliseconds(20));
        }
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::size_t named(const std::string& prefix) {
        std::size_t n = 0;
        for (Gtk::Widget* w : viewtest::findAll(window.get(), prefix)) n += w != nullptr;
        return n;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer server;
    std::mutex mutex;
    std::vector<json> events;
    std::shared_ptr<testing::MemoryPreferences> prefs = std::make_shared<testing::MemoryPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(HomeCardsUiTest, FiveOfSevenSuggestionsAreShownAndTheDismissalHidesTheCardAtOnce) {
    auto* card = Gtk::make_managed<PeopleSuggestionsCard>(false, container.get());
    present(*card);
    ASSERT_EQ(card->shownCount(), 5u);
    EXPECT_EQ(named("home.peopleSuggestions"), 1u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(named("home.peopleSuggestions.person.p" + std::to_string(i)), i < 5 ? 1u : 0u) << i;
    auto shown = sent(1);
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0]["name"], "people_suggestions_shown");
    EXPECT_EQ(shown[0]["props"]["count"], 5);

    auto* dismiss = dynamic_cast<Gtk::Button*>(viewtest::findAll(window.get(), "home.peopleSuggestions.dismiss").at(0));
    EXPECT_EQ(dismiss->get_tooltip_text(), "Dismiss");
    dismiss->clicked();
    settle();
    EXPECT_EQ(card->shownCount(), 0u);
    EXPECT_TRUE(viewtest::findAll(window.get(), "home.peopleSuggestions").empty());
    EXPECT_EQ(prefs->getBool("people_suggestions_dismissed_me"), true);
    auto all = sent(2);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[1]["name"], "people_suggestions_dismissed");
}

TEST_F(HomeCardsUiTest, TheChecklistShowsItsRowsAndItsShownEvent) {
    auto* card = Gtk::make_managed<FirstWeekChecklistCard>(container.get());
    present(*card);
    ASSERT_TRUE(card->cardShown());
    for (const char* key : {"photo", "practice", "follow", "certificate"})
        EXPECT_EQ(named(std::string("home.firstWeek.") + key), 1u) << key;
    auto* title = dynamic_cast<Gtk::Label*>(viewtest::findAll(window.get(), "home.firstWeek.title").at(0));
    EXPECT_EQ(title->get_text(), "Get started · 0 of 4");
    auto shown = sent(1);
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0]["name"], "first_week_checklist_shown");
    EXPECT_EQ(shown[0]["props"]["done"], 0);
    viewtest::screenshotIfAsked(*window, "home_first_week_checklist");
}

std::vector<Gtk::Widget*> stripTiles(int n) {
    std::vector<Gtk::Widget*> out;
    for (int i = 0; i < n; ++i) out.push_back(Gtk::make_managed<Gtk::Label>("Tile " + std::to_string(i)));
    return out;
}

TEST_F(HomeCardsUiTest, TheStripSharesARowFrom640AndScrollsSidewaysBelow) {
    auto tiles = stripTiles(3);
    auto* strip = Gtk::make_managed<ForYouStripLayout>(tiles);
    present(*strip, 700);
    settle();
    EXPECT_FALSE(strip->scrolls());
    const int w0 = tiles[0]->get_allocated_width();
    EXPECT_GT(w0, 150);
    EXPECT_EQ(tiles[1]->get_allocated_width(), w0);
    EXPECT_EQ(tiles[0]->get_allocated_height(), 80);
    EXPECT_EQ(tiles[1]->get_allocation().get_x() - (tiles[0]->get_allocation().get_x() + w0), 8);

    window.reset();
    auto narrow = stripTiles(3);
    auto* scrolling = Gtk::make_managed<ForYouStripLayout>(narrow);
    present(*scrolling, 500);
    settle();
    EXPECT_TRUE(scrolling->scrolls());
    EXPECT_EQ(narrow[0]->get_allocated_width(), 264);
    EXPECT_EQ(narrow[0]->get_allocated_height(), 92);
    EXPECT_FALSE(viewtest::findAll(window.get(), "home.forYou.scroller").empty());
}

}  // namespace
}  // namespace quorvane
