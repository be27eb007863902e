// The people-you-may-know row in a window: suggestion rows read from the
// wire form, dismissed cards gone at once, and no row when none is left.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/discover/people_you_may_know_row.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/discover/discover_test_support.h"
#include "tests/app/views/view_test_support.h"

namespace people_you_may_know_row_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

AboutYouSuggestion suggested(const std::string& id, const std::string& name) {
    AboutYouSuggestion s;
    s.id = id;
    s.name = name;
    s.reason = "same_school";
    s.reasonLabel = "Went to your school";
    return s;
}

TEST(AboutYouSuggestionRows, ReadFromTheWireForm) {
    struct Case {
        Json row;
        std::optional<std::string> name;  // none: the row is dropped
        std::optional<std::string> credential;
    };
    const std::vector<Case> cases{
        {{{"id", "u1"}, {"first_name", "Sam"}, {"last_name", "Okafor"}, {"credential", "DDS"}}, "Sam Okafor", "DDS"},
        {{{"id", "u2"}, {"preferred_first_name", "Gigi"}, {"first_name", "Grace"}, {"last_name", "Liu"}},
         "Gigi Liu",
         std::nullopt},
        {{{"id", "u3"}, {"first_name", " "}, {"last_name", ""}}, "A colleague", std::nullopt},
        {{{"first_name", "No"}, {"last_name", "Id"}}, std::nullopt, std::nullopt},
        {{{"id", 7}, {"first_name", "Bad"}}, std::nullopt, std::nullopt},
        {Json::array(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = AboutYouSuggestion::tryParse(c.row);
        ASSERT_EQ(s.has_value(), c.name.has_value()) << c.row.dump();
        if (!s) continue;
        EXPECT_EQ(s->name, *c.name);
        EXPECT_EQ(s->credential, c.credential);
    }
}

class PeopleYouMayKnowRowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void present(std::vector<AboutYouSuggestion> suggestions) {
        platform::ProviderContainer::Options o;
        UserModel me;
        me.id = "me";
        o.overrides.push_back(currentUserProvider.overrideWithValue(me));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<discovertest::PendingMembers>(); }));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<discovertest::NoLazyMembers>(); }));
        o.overrides.push_back(aboutYouSuggestionsProvider.overrideWithValue(std::move(suggestions)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        row = Gtk::make_managed<PeopleYouMayKnowRow>(*container);
        window = discovertest::windowWith(*container, *row, 900, 400);
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    PeopleYouMayKnowRow* row = nullptr;
};

TEST_F(PeopleYouMayKnowRowTest, DismissingACardTakesItOutAtOnce) {
    present({suggested("u1", "Sam Okafor"), suggested("u2", "Grace Liu"), suggested("u3", "Ana Ruiz")});
    EXPECT_TRUE(row->get_visible());
    EXPECT_EQ(row->shownIds(), (std::vector<std::string>{"u1", "u2", "u3"}));
    ASSERT_EQ(viewtest::findAll(row, "pymk.card.u2").size(), 1u);
    auto dismiss = viewtest::findAll(row, "pymk.dismiss.u2");
    ASSERT_EQ(dismiss.size(), 1u);
    auto* button = static_cast<Gtk::Button*>(dismiss.front());
    EXPECT_EQ(button->get_tooltip_text(), "Dismiss Grace Liu");
    EXPECT_EQ(discovertest::accessibleName(*button), "Dismiss Grace Liu");
    button->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(row->shownIds(), (std::vector<std::string>{"u1", "u3"}));
    EXPECT_EQ(viewtest::findAll(row, "pymk.card.u2").size(), 0u);
    EXPECT_EQ(platform::read(*container, dismissedSuggestionIdsProvider), (std::set<std::string>{"u2"}));
    EXPECT_EQ(viewtest::findAll(row, "colleague_action_connect").size(), 2u);
}

TEST_F(PeopleYouMayKnowRowTest, NoRowWhenNoneIsLeft) {
    present({suggested("u1", "Sam Okafor")});
    EXPECT_TRUE(row->get_visible());
    platform::notifier(*container, dismissedSuggestionIdsProvider)->dismiss("u1");
    viewtest::settle(loop);
    EXPECT_FALSE(row->get_visible());
    window.reset();
    present({});
    EXPECT_FALSE(row->get_visible());
}

TEST_F(PeopleYouMayKnowRowTest, DismissedIdsOutliveTheRow) {
    present({suggested("u1", "Sam Okafor"), suggested("u2", "Grace Liu")});
    platform::notifier(*container, dismissedSuggestionIdsProvider)->dismiss("u1");
    viewtest::settle(loop);
    window.reset();
    viewtest::settle(loop);
    EXPECT_EQ(platform::read(*container, dismissedSuggestionIdsProvider), (std::set<std::string>{"u1"}));
    EXPECT_EQ(shownSuggestions({suggested("u1", "a"), suggested("u2", "b")}, {"u1"}).size(), 1u);
}

}  // namespace
}  // namespace people_you_may_know_row_test
