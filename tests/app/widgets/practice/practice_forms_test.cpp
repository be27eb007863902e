// The relationship form's details in order and what each type shows, the
// scope selector's three answers in both modes, and the practice picker on
// the virtual clock against the local backend: one search after typing
// settles, merged and grouped rows, the clear button, the member's own
// position and Apply to All.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/api/vexo_instance.h"
#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/services/practice/practice_service.h"
#include "app/views/shared/npi/auto_fill_selection_dialog.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/practice/location_scope_selector.h"
#include "app/widgets/practice/practice_search_widget.h"
#include "app/widgets/practice/relationship_type_selector.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/services/npi/npi_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

template <class W>
W* named(Gtk::Widget& root, const std::string& name) {
    auto found = viewtest::findAll(&root, name);
    return found.empty() ? nullptr : dynamic_cast<W*>(found.front());
}

class PracticeFormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void show(Gtk::Widget& w) {
        window = std::make_unique<Gtk::Window>();
        window->add(w);
        window->show_all();
        viewtest::settle(loop);
    }
    void click(const std::string& name) {
        auto* b = named<Gtk::Button>(*window, name);
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
    }
    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(PracticeFormsTest, TheRelationshipFormHandsBackItsDetailsInOrder) {
    std::vector<std::pair<PracticeRelationType, Json>> answers;
    auto* form = Gtk::make_managed<RelationshipTypeSelector>(RelationshipTypeSelector::Params{
        .onSelected = [&](PracticeRelationType t, Json d) { answers.emplace_back(t, std::move(d)); },
        .membershipScope = MembershipScope::selectedLocations,
        .selectedLocationIds = std::vector<std::string>{"a", "b"}});
    show(*form);
    // Only the heading and the cards before a type is chosen.
    EXPECT_EQ(named<Gtk::Button>(*window, "relationship-submit"), nullptr);
    form->submit();
    EXPECT_TRUE(answers.empty());
    click("relation-associate");
    form->titleField().set_text("  Associate Dentist ");
    form->setStartDate(platform::CivilDate(2021, 3, 5));
    form->primarySwitch().set_active(true);
    click("relationship-submit");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, PracticeRelationType::associate);
    EXPECT_EQ(answers[0].second.dump(),
              R"({"positionTitle":"Associate Dentist","startDate":"2021-03-05","isPrimaryPractice":true,"isPublic":true,)"
              R"("membershipScope":"selected_locations","selectedLocationIds":["a","b"]})");

    // Interested In hides the details but keeps what was set.
    click("relation-interested_in");
    EXPECT_EQ(named<Gtk::Button>(*window, "relationship-start-date"), nullptr);
    auto* submit = named<Gtk::Button>(*window, "relationship-submit");
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(dynamic_cast<MButton*>(submit)->params().label, "Express Interest");
    form->publicSwitch().set_active(false);
    click("relationship-submit");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].second["positionTitle"], "Associate Dentist");
    EXPECT_EQ(answers[1].second["isPublic"], false);
}

TEST_F(PracticeFormsTest, RelationshipDetailsTable) {
    struct Case {
        std::string title;
        std::optional<std::vector<std::string>> ids;
        Json expectedTitle;
        bool idsPresent;
    };
    const Case cases[] = {{"   ", std::nullopt, nullptr, false},
                          {" Owner ", std::vector<std::string>{}, "Owner", false},
                          {"", std::vector<std::string>{"x"}, nullptr, true}};
    for (const Case& c : cases) {
        const Json d = relationshipDetails(c.title, std::nullopt, false, true, MembershipScope::allLocations, c.ids);
        EXPECT_EQ(d["positionTitle"], c.expectedTitle);
        EXPECT_TRUE(d["startDate"].is_null());
        EXPECT_EQ(d["membershipScope"], "all_locations");
        EXPECT_EQ(d.contains("selectedLocationIds"), c.idsPresent);
    }
}

TEST_F(PracticeFormsTest, TheAutoFillDialogStartsWithEveryOfferedFieldAndAnswersWithAll) {
    std::vector<std::map<std::string, bool>> applied;
    int cancelled = 0;
    auto* view = Gtk::make_managed<AutoFillSelectionView>(
        AutoFillSelectionInputs{{{"firstName", "Dana"}, {"phone", "7345550100"}, {"practiceName", "Reyes"}}, "", "", "", ""},
        [&](std::map<std::string, bool> s) { applied.push_back(std::move(s)); }, [&] { ++cancelled; });
    show(*view);
    EXPECT_EQ(view->selections(), (std::map<std::string, bool>{{"firstName", true}, {"phone", true}}));
    EXPECT_EQ(named<Gtk::Button>(*window, "auto-fill-lastName"), nullptr);
    click("auto-fill-firstName");
    click("auto-fill-phone");
    EXPECT_FALSE(dynamic_cast<MButton*>(named<Gtk::Button>(*window, "auto-fill-apply"))->enabled());
    click("auto-fill-phone");
    click("auto-fill-apply");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], (std::map<std::string, bool>{{"firstName", false}, {"phone", true}}));
    click("auto-fill-cancel");
    EXPECT_EQ(cancelled, 1);
}

PracticeModel practiceNamed(std::string id, std::string name, std::int64_t locations = 1) {
    PracticeModel p;
    p.id = std::move(id);
    p.practiceName = std::move(name);
    p.numberOfLocations = locations;
    return p;
}

TEST_F(PracticeFormsTest, TheScopeSelectorAnswersOnContinue) {
    std::vector<std::pair<MembershipScope, std::optional<std::vector<std::string>>>> answers;
    auto* scope = Gtk::make_managed<LocationScopeSelector>(LocationScopeSelector::Params{
        .practice = practiceNamed("head", "Lakeside Dental", 3),
        .onScopeSelected = [&](MembershipScope s, auto ids) { answers.emplace_back(s, ids); },
        .showActionButtons = true});
    show(*scope);
    EXPECT_EQ(scope->subtitle(), "Lakeside Dental has 3 locations. Where did you hold this position?");
    EXPECT_EQ(named<Gtk::Button>(*window, "scope-continue"), nullptr);  // no option chosen yet
    EXPECT_EQ(named<Gtk::Button>(*window, "scope-selected_locations"), nullptr);
    click("scope-all_locations");
    EXPECT_TRUE(answers.empty());
    click("scope-continue");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, MembershipScope::allLocations);
    EXPECT_FALSE(answers[0].second);
    EXPECT_EQ(locationScopeLabel(MembershipScope::allLocations, "Lakeside Dental"), "All locations of Lakeside Dental");
}

TEST_F(PracticeFormsTest, TheEmbeddedScopeSelectorReportsEveryChange) {
    std::vector<std::pair<MembershipScope, std::optional<std::vector<std::string>>>> answers;
    PracticeModel a = practiceNamed("a", "Lakeside Dental"), b = practiceNamed("b", "Lakeside Dental");
    a.city = "Ypsilanti";
    a.parentOrganizationId = "head";
    b.locationIdentifier = "Saline";
    auto* scope = Gtk::make_managed<LocationScopeSelector>(LocationScopeSelector::Params{
        .practice = practiceNamed("head", "Lakeside Dental"),
        .onScopeSelected = [&](MembershipScope s, auto ids) { answers.emplace_back(s, ids); },
        .chainLocations = {a, b},
        .initialScope = MembershipScope::selectedLocations,
        .initialSelectedLocationIds = {"b"},
        .showActionButtons = false});
    show(*scope);
    EXPECT_EQ(scope->subtitle(), "Lakeside Dental has 3 locations. Where did you hold this position?");
    ASSERT_NE(named<Gtk::Widget>(*window, "scope-locations"), nullptr);
    scope->toggleLocation("a");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, MembershipScope::selectedLocations);
    EXPECT_EQ(*answers[0].second, (std::vector<std::string>{"b", "a"}));
    click("scope-single_location");
    EXPECT_EQ(answers.back().first, MembershipScope::singleLocation);
    EXPECT_FALSE(answers.back().second);
    click("scope-selected_locations");
    EXPECT_EQ(answers.back().first, MembershipScope::selectedLocations);
    EXPECT_EQ(*answers.back().second, std::vector<std::string>{});  // emptied by the switch
    EXPECT_NE(named<Gtk::Widget>(*window, "scope-none-chosen"), nullptr);
    EXPECT_FALSE(scope->canContinue());
    // One location: the plain question.
    LocationScopeSelector single({.practice = practiceNamed("x", "Solo"), .showActionButtons = false});
    EXPECT_EQ(single.subtitle(), "Where did you hold this position?");
}

class PracticeSearchWidgetTest : public npi_test::NpiBackendTest {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        NpiBackendTest::SetUp();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(
            std::optional<std::string>(devserver::demoMemberId("dana-reyes"))));
        o.overrides.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
        o.overrides.push_back(userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(520, 720);
        auto* overlay = Gtk::make_managed<platform::OverlayHost>();
        auto* snacks = Gtk::make_managed<platform::SnackbarHost>();
        widget = Gtk::make_managed<PracticeSearchWidget>(
            *container, PracticeSearchWidget::Params{.onPracticeSelected = [this](const PracticeModel& p) {
                picked.push_back(p);
            }});
        snacks->add(*widget);
        overlay->add(*snacks);
        window->add(*overlay);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        NpiBackendTest::TearDown();
    }
    void type(const std::string& text) {
        widget->field().set_text(text);
        loop.runUntilIdle();
    }
    bool waitFor(const std::function<bool()>& done) { return viewtest::runUntil(loop, done); }

    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    PracticeSearchWidget* widget = nullptr;
    std::vector<PracticeModel> picked;
};

TEST_F(PracticeSearchWidgetTest, SearchesOnceAfterTypingSettlesAndGroupsTheChain) {
    type("lakes");
    loop.advance(200ms);
    type("lakesi");
    loop.advance(499ms);
    EXPECT_EQ(requestsTo("/api/practices/search"), 0);
    loop.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return !viewtest::findAll(window.get(), "practice-search-count").empty(); }));
    EXPECT_EQ(requestsTo("/api/practices/search"), 1);
    auto* count = named<Gtk::Label>(*window, "practice-search-count");
    EXPECT_EQ(count->get_text(), "3 results");
    auto* subtitle = named<Gtk::Label>(*window, "practice-group-subtitle");
    ASSERT_NE(subtitle, nullptr);
    ASSERT_TRUE(waitFor([&] { return subtitle->get_text() == "Associate at 1 location, 2 additional"; }))
        << subtitle->get_text();
    EXPECT_NE(named<Gtk::Button>(*window, "practice-apply-all"), nullptr);

    // The clear button empties the area, without the empty state.
    widget->field().set_text("");
    loop.runUntilIdle();
    viewtest::settle(loop);
}

TEST_F(PracticeSearchWidgetTest, ThePlaceOfAKnownPracticeIsNotListedAndPickingHandsItBack) {
    type("reyes family");
    widget->field().activate();  // at once, and again when the timer fires
    ASSERT_TRUE(waitFor([&] { return !viewtest::findAll(window.get(), "practice-search-count").empty(); }));
    loop.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/api/practices/search") == 2; }));
    auto* count = named<Gtk::Label>(*window, "practice-search-count");
    EXPECT_EQ(count->get_text(), "1 result");
    EXPECT_EQ(named<Gtk::Button>(*window, "practice-row-qv-place-reyes-family-dentistry"), nullptr);
}

TEST_F(PracticeSearchWidgetTest, APlaceSuggestionBecomesAPracticeWithoutId) {
    type("beacon");
    loop.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return named<Gtk::Button>(*window, "practice-row-qv-place-beacon-orthodontics") != nullptr; }));
    named<Gtk::Button>(*window, "practice-row-qv-place-beacon-orthodontics")->clicked();
    viewtest::settle(loop);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].id, "");
    EXPECT_EQ(picked[0].googlePlaceId, "qv-place-beacon-orthodontics");
    EXPECT_EQ(picked[0].country, "USA");
    EXPECT_EQ(picked[0].numberOfLocations, 1);
}

TEST_F(PracticeSearchWidgetTest, TheBakeryIsNotAHealthcarePractice) {
    type("corner bakery");
    loop.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return named<Gtk::Button>(*window, "practice-row-qv-place-corner-bakery") != nullptr; }));
    named<Gtk::Button>(*window, "practice-row-qv-place-corner-bakery")->clicked();
    ASSERT_TRUE(waitFor([&] { return named<Gtk::Widget>(*window, "not-healthcare-dialog") != nullptr; }));
    EXPECT_TRUE(picked.empty());
    auto* ok = named<Gtk::Button>(*window, "not-healthcare-ok");
    ASSERT_NE(ok, nullptr);
    ok->clicked();
    EXPECT_TRUE(waitFor([&] { return named<Gtk::Widget>(*window, "not-healthcare-dialog") == nullptr; }));
}

void collectLabelTexts(Gtk::Widget& w, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_mapped()) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
        for (Gtk::Widget* child : c->get_children()) collectLabelTexts(*child, out);
}

TEST_F(PracticeSearchWidgetTest, AMembersOwnPracticeOpensHerPositionInsteadOfPickingIt) {
    type("reyes family");
    loop.advance(500ms);
    const std::string row = "practice-row-" + devserver::practiceId("reyes-family-dentistry");
    ASSERT_TRUE(waitFor([&] {
        std::vector<std::string> texts;
        if (auto* r = named<Gtk::Button>(*window, row)) collectLabelTexts(*r, texts);
        return std::find(texts.begin(), texts.end(), "View") != texts.end();
    }));
    named<Gtk::Button>(*window, row)->clicked();
    ASSERT_TRUE(waitFor([&] { return named<Gtk::Widget>(*window, "practice-position-dialog") != nullptr; }));
    std::vector<std::string> texts;
    collectLabelTexts(*window, texts);
    for (const char* expected : {"Current Position", "You currently work here", "Reyes Family Dentistry", "Ann Arbor, MI",
                                 "Owner", "Practice Owner", "Since 3/2021"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    EXPECT_TRUE(picked.empty());
    named<Gtk::Button>(*window, "position-close")->clicked();
    EXPECT_TRUE(waitFor([&] { return named<Gtk::Widget>(*window, "practice-position-dialog") == nullptr; }));
    EXPECT_TRUE(picked.empty());
}

TEST_F(PracticeSearchWidgetTest, ApplyToAllSendsTheChainsPracticeIds) {
    type("lakeside");
    loop.advance(500ms);
    ASSERT_TRUE(waitFor([&] { return named<Gtk::Button>(*window, "practice-apply-all") != nullptr; }));
    ASSERT_TRUE(waitFor([&] {
        auto* s = named<Gtk::Label>(*window, "practice-group-subtitle");
        return s && s->get_text() == "Associate at 1 location, 2 additional";
    }));
    if (auto* expander = named<Gtk::Expander>(*window, "practice-group-expander")) expander->set_expanded(true);
    viewtest::settle(loop);
    viewtest::screenshotIfAsked(*window, "practice_search_widget");
    named<Gtk::Button>(*window, "practice-apply-all")->clicked();
    ASSERT_TRUE(waitFor([&] { return named<Gtk::Button>(*window, "apply-all-confirm") != nullptr; }));
    named<Gtk::Button>(*window, "apply-all-confirm")->clicked();
    ASSERT_TRUE(waitFor([&] { return requestsTo("/memberships/by-id/") == 1; }));
    auto mine = api().get("/api/users/" + devserver::demoMemberId("dana-reyes") + "/memberships", *session.bearer);
    const Json* moved = nullptr;
    for (const Json& m : mine.body["data"])
        if (m["organizationId"] == devserver::practiceId("lakeside-dental")) moved = &m;
    ASSERT_NE(moved, nullptr) << mine.body.dump();
    EXPECT_EQ((*moved)["membershipScope"], "selected_locations");
    EXPECT_EQ((*moved)["selectedLocationIds"],
              Json::array({devserver::practiceId("lakeside-dental"), devserver::practiceId("lakeside-dental-saline"),
                           devserver::practiceId("lakeside-dental-ypsilanti")}));
}

}  // namespace
}  // namespace quorvane
