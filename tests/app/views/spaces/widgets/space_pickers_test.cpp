// The grouped and flat space pickers and the share field in a window, over a
// member's tree given to the tree provider, with the preferences in memory.
#include <gtest/gtest.h>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/spaces/utils/recent_practice_location_store.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/widgets/space_pickers.h"
#include "app/views/spaces/widgets/space_share_field.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

SpaceModel spaceOf(std::string id, std::string name, std::optional<std::string> parent = std::nullopt,
                   std::optional<SubspaceKind> kind = std::nullopt, std::optional<std::string> address = std::nullopt) {
    SpaceModel s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.parentSpaceId = std::move(parent);
    s.subspaceKind = kind;
    s.address = std::move(address);
    s.currentUserRole = SpaceRole::member;
    return s;
}

SpaceModel noRole(SpaceModel s) {
    s.currentUserRole.reset();
    return s;
}

bool hasRole(const SpaceModel& s) { return s.currentUserRole.has_value(); }

// A school Dana has no role in with two courses she belongs to; a group of
// three practice locations under a practice group she belongs to; a club
// without subspaces.
std::vector<SpaceTreeGroup> memberTree() {
    const auto loc = SubspaceKind::practiceLocation;
    return {
        {noRole(spaceOf("school", "Lakeside School of Dentistry")),
         {spaceOf("course-a", "Endodontics I", "school", SubspaceKind::course),
          spaceOf("course-b", "Periodontics II", "school", SubspaceKind::course)}},
        {spaceOf("smiles", "Bright Smiles"),
         {spaceOf("aurora", "Bright Smiles Aurora", "smiles", loc, "14200 E Alameda Ave, Aurora"),
          spaceOf("boulder", "Bright Smiles Boulder", "smiles", loc, "1942 Broadway, Boulder"),
          noRole(spaceOf("denver", "Bright Smiles Denver", "smiles", loc, "1600 Champa St, Denver"))}},
        {spaceOf("club", "Endo Study Club"), {}},
    };
}

TEST(ShareGroupsTest, GroupsSplitLocationsCountAndDropWhatCannotBeChosen) {
    auto groups = buildShareGroups(memberTree(), hasRole);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_FALSE(groups[0].rootSelectable);
    EXPECT_EQ(groups[0].children.size(), 2u);
    EXPECT_EQ(groups[0].countLabel(), "2 spaces");
    EXPECT_EQ(groups[0].members().size(), 2u) << "the root the member cannot post to is no member";
    EXPECT_EQ(groups[1].locations.size(), 2u) << "Denver cannot be chosen";
    EXPECT_EQ(groups[1].countLabel(), "2 locations");
    EXPECT_EQ(groups[2].countLabel(), "0 locations");

    struct Case {
        std::vector<SpaceModel> children;
        const char* label;
    };
    const auto loc = SubspaceKind::practiceLocation;
    for (const Case& c : {Case{{spaceOf("l", "L", "r", loc)}, "1 location"},
                          Case{{spaceOf("c", "C", "r", SubspaceKind::course), spaceOf("l", "L", "r", loc)}, "2 spaces"},
                          Case{{spaceOf("c", "C", "r", SubspaceKind::course)}, "1 space"}}) {
        auto one = buildShareGroups({{spaceOf("r", "Root"), c.children}}, hasRole);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].countLabel(), c.label);
    }
    EXPECT_TRUE(buildShareGroups({{noRole(spaceOf("r", "Root")), {}}}, hasRole).empty());
}

TEST(ShareGroupsTest, SelectedEntriesNameSpacesExtraLabelsOrAFallback) {
    std::map<std::string, SpaceModel> selectable{
        {"aurora", spaceOf("aurora", "Bright Smiles Aurora", "smiles", SubspaceKind::practiceLocation)},
        {"club", spaceOf("club", "Endo Study Club")}};
    auto entries = selectedSpaceEntries({"gone", "aurora", "old", "club"}, {{"old", "Old Forum"}}, selectable);
    EXPECT_EQ(entries, (std::vector<SelectedSpaceEntry>{{"gone", "Selected space", false},
                                                        {"aurora", "Bright Smiles Aurora", true},
                                                        {"old", "Old Forum", false},
                                                        {"club", "Endo Study Club", false}}));
}

TEST(ShareGroupsTest, QueriesMatchNamesAndAddressesIgnoringCase) {
    const SpaceModel s = spaceOf("a", "Bright Smiles Aurora", "p", SubspaceKind::practiceLocation, "Alameda Ave");
    EXPECT_TRUE(spaceMatchesQuery(s, ""));
    EXPECT_TRUE(spaceMatchesQuery(s, "AURORA"));
    EXPECT_TRUE(spaceMatchesQuery(s, "alameda"));
    EXPECT_FALSE(spaceMatchesQuery(s, "boulder"));
    EXPECT_TRUE(spaceMatchesQuery(s, " aurora")) << "the blank before the word is in the name";
    EXPECT_FALSE(spaceMatchesQuery(s, " bright"));
}

class SpacePickersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override { makeContainer(memberTree()); }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        container.reset();
        loop.runUntilIdle();
    }
    void makeContainer(std::vector<SpaceTreeGroup> tree) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(mySpaceTreeProvider.overrideWithValue(std::move(tree)));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("dana")));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(preferences));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    template <class W>
    W& show(W* content) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 800);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->add(*holder);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        holder->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        settle();
        return *content;
    }
    void settle() { viewtest::settle(loop, 4); }
    Gtk::Widget* named(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    void tap(const std::string& name) {
        auto* t = dynamic_cast<MTappable*>(named(name));
        ASSERT_NE(t, nullptr) << name;
        t->activate();
        settle();
    }
    void click(const std::string& name) {
        auto* b = dynamic_cast<Gtk::Button*>(named(name));
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
        settle();
    }
    Gtk::CheckButton* box(const std::string& name) { return dynamic_cast<Gtk::CheckButton*>(named(name)); }
    std::string text(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(named(name));
        return l ? std::string(l->get_text()) : "<none>";
    }
    void type(Gtk::Entry& entry, const std::string& t) {
        entry.set_text(t);
        settle();
    }
    GroupedSpacePicker& grouped(bool multi, std::set<std::string> initial = {}) {
        GroupedSpacePicker::Params p;
        p.initialSelection = std::move(initial);
        p.multiSelect = multi;
        p.canSelect = hasRole;
        p.onChanged = [this](std::vector<std::string> ids) { reports.push_back(std::move(ids)); };
        p.onDone = [this] { ++dones; };
        return show(Gtk::make_managed<GroupedSpacePicker>(std::move(p)));
    }

    platform::TestEventLoop loop;
    std::shared_ptr<platform::Preferences> preferences = std::make_shared<testing::MemoryPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* holder = nullptr;
    std::vector<std::vector<std::string>> reports;
    int dones = 0;
};

TEST_F(SpacePickersTest, GroupsStartClosedAndARootWithoutSubspacesIsOneRow) {
    grouped(true);
    EXPECT_NE(named("space-group-school"), nullptr);
    EXPECT_EQ(text("space-group-count-school"), "2 spaces");
    EXPECT_EQ(named("space-row-course-a"), nullptr) << "closed at first";
    EXPECT_NE(named("space-row-club"), nullptr);
    EXPECT_EQ(named("space-group-club"), nullptr) << "a lone root has no header";

    tap("space-group-school");
    EXPECT_NE(named("space-row-course-a"), nullptr);
    EXPECT_EQ(named("space-row-school"), nullptr) << "no whole-organization row for a root Dana cannot post to";
    tap("space-group-smiles");
    EXPECT_EQ(text("space-row-smiles-subtitle"), "Whole organization");
    EXPECT_NE(named("space-group-locations-smiles"), nullptr);
    EXPECT_EQ(named("space-row-denver"), nullptr);
    EXPECT_EQ(text("space-row-aurora-subtitle"), "14200 E Alameda Ave, Aurora");
}

TEST_F(SpacePickersTest, TheGroupBoxCoversWhatTheQueryShowsAndTheCountAlsoWhatItHides) {
    auto& picker = grouped(true);
    tap("space-group-smiles");
    Gtk::CheckButton* all = box("space-group-all-smiles");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->get_tooltip_text(), "Select all in Bright Smiles");
    all->set_active(true);
    settle();
    EXPECT_EQ(reports.back(), (std::vector<std::string>{"smiles", "aurora", "boulder"}));
    EXPECT_TRUE(box("space-group-all-smiles")->get_active());
    EXPECT_EQ(box("space-group-all-smiles")->get_tooltip_text(), "Deselect all in Bright Smiles");
    EXPECT_EQ(text("space-group-count-smiles"), "2 locations \u00b7 3 selected");

    // Only Boulder is shown; the box then covers it alone.
    type(picker.searchField(), "  boulder ");
    EXPECT_EQ(picker.query(), "boulder");
    EXPECT_EQ(named("space-row-aurora"), nullptr);
    EXPECT_NE(named("space-row-boulder"), nullptr) << "a query opens every shown group";
    EXPECT_EQ(box("space-group-all-smiles")->get_tooltip_text(), "Deselect matching in Bright Smiles");
    EXPECT_EQ(text("space-group-count-smiles"), "2 locations \u00b7 3 selected");
    box("space-group-all-smiles")->set_active(false);
    settle();
    EXPECT_EQ(reports.back(), (std::vector<std::string>{"smiles", "aurora"})) << "hidden choices stay";
    EXPECT_EQ(box("space-group-all-smiles")->get_tooltip_text(), "Select matching in Bright Smiles");

    // Mixed: Aurora chosen, Boulder not; the box adds the missing ones.
    type(picker.searchField(), "");
    EXPECT_NE(named("space-row-aurora"), nullptr) << "opened by the tap before the query";
    EXPECT_TRUE(box("space-group-all-smiles")->get_inconsistent());
    box("space-group-all-smiles")->set_active(!box("space-group-all-smiles")->get_active());
    settle();
    EXPECT_EQ(reports.back(), (std::vector<std::string>{"smiles", "aurora", "boulder"}));
    EXPECT_EQ(dones, 0);
}

TEST_F(SpacePickersTest, NoMatchAndNoSpaceShowTheirEmptyStates) {
    auto& picker = grouped(true, {"club"});
    type(picker.searchField(), "orthodontics");
    EXPECT_NE(named("space-share-empty"), nullptr);
    EXPECT_NE(named("space-chip-club"), nullptr) << "the chips stay above the empty state";
    TearDown();
    makeContainer({{noRole(spaceOf("r", "Root")), {}}});
    grouped(true);
    EXPECT_NE(named("space-share-empty"), nullptr);
}

TEST_F(SpacePickersTest, SingleSelectionReportsOneIdClosesAndItsChipRemovesWithoutClosing) {
    grouped(false, {"club"});
    tap("space-group-school");
    EXPECT_EQ(named("space-group-all-school"), nullptr) << "no group box for a single choice";
    tap("space-row-course-b");
    EXPECT_EQ(reports.back(), std::vector<std::string>{"course-b"});
    EXPECT_EQ(dones, 1);
    tap("space-row-course-b");
    EXPECT_EQ(reports.back(), std::vector<std::string>{"course-b"}) << "tapping the chosen row keeps it";
    click("space-chip-course-b-remove");
    EXPECT_TRUE(reports.back().empty());
    EXPECT_EQ(dones, 2) << "removing a chip leaves the picker open";
    EXPECT_EQ(named("space-chip-course-b"), nullptr);
}

TEST_F(SpacePickersTest, ChipsRemoveInMultipleModeAndUnknownIdsShowAsSelectedSpace) {
    GroupedSpacePicker::Params p;
    p.initialSelection = {"gone", "club", "old"};
    p.canSelect = hasRole;
    p.extraLabels = {{"old", "Old Forum"}};
    p.onChanged = [this](std::vector<std::string> ids) { reports.push_back(std::move(ids)); };
    show(Gtk::make_managed<GroupedSpacePicker>(std::move(p)));
    ASSERT_NE(named("space-chip-gone"), nullptr);
    EXPECT_EQ(named("space-chip-gone-remove")->get_tooltip_text(), "Remove Selected space");
    EXPECT_EQ(named("space-chip-old-remove")->get_tooltip_text(), "Remove Old Forum");
    click("space-chip-club-remove");
    EXPECT_EQ(reports.back(), (std::vector<std::string>{"gone", "old"}));
    EXPECT_FALSE(box("space-row-club-box")->get_active());
}

TEST_F(SpacePickersTest, AChosenLocationIsRememberedAndMarkedLastUsedOnTheNextOpening) {
    grouped(true);
    tap("space-group-smiles");
    tap("space-row-boulder");
    EXPECT_EQ(preferences->getString("recentPracticeLocation:dana:smiles"), std::optional<std::string>("boulder"));
    EXPECT_EQ(text("space-row-boulder-subtitle"), "1942 Broadway, Boulder") << "marked only on the next opening";
    TearDown();
    makeContainer(memberTree());
    grouped(true);
    tap("space-group-smiles");
    EXPECT_EQ(text("space-row-boulder-subtitle"), "Last used \u00b7 1942 Broadway, Boulder");
    // The remembered location comes first.
    auto* first = named("space-row-boulder");
    ASSERT_NE(first, nullptr);
    auto* list = dynamic_cast<Gtk::Box*>(first->get_parent());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> order;
    for (Gtk::Widget* w : list->get_children())
        if (w->get_name() == "space-row-boulder" || w->get_name() == "space-row-aurora") order.push_back(w->get_name());
    EXPECT_EQ(order, (std::vector<std::string>{"space-row-boulder", "space-row-aurora"}));
}

TEST_F(SpacePickersTest, TheFlatPickerCaptionsWhatCannotBeChosenAndSearchesUntrimmed) {
    preferences->setString("recentPracticeLocation:dana:smiles", "boulder").ignore();
    SpacePicker::Params p;
    p.initialSelection = {"gone"};
    p.canSelect = hasRole;
    p.onChanged = [this](std::vector<std::string> ids) { reports.push_back(std::move(ids)); };
    auto& picker = show(Gtk::make_managed<SpacePicker>(std::move(p)));
    EXPECT_EQ(text("space-caption-school"), "Lakeside School of Dentistry");
    EXPECT_EQ(named("space-row-school"), nullptr);
    EXPECT_NE(named("space-row-course-a"), nullptr);
    EXPECT_EQ(text("space-caption-denver"), "Bright Smiles Denver");
    EXPECT_EQ(text("space-row-boulder-subtitle"), "Last used \u00b7 1942 Broadway, Boulder");

    tap("space-row-course-a");
    EXPECT_EQ(reports.back(), (std::vector<std::string>{"gone", "course-a"})) << "an id outside the tree stays";

    type(picker.searchField(), " Smiles");
    EXPECT_NE(named("space-row-smiles"), nullptr);
    EXPECT_EQ(named("space-caption-school"), nullptr);
    type(picker.searchField(), " Lakeside");
    EXPECT_NE(named("space-picker-empty"), nullptr) << "no name begins a word after a blank with Lakeside";
    type(picker.searchField(), "Lakeside");
    EXPECT_NE(named("space-caption-school"), nullptr);
}

TEST_F(SpacePickersTest, TheShareFieldSummarisesChipsAndOpensThePickerInADialog) {
    EXPECT_EQ(spaceShareSummary(0), "No spaces selected");
    EXPECT_EQ(spaceShareSummary(1), "1 space selected");
    EXPECT_EQ(spaceShareSummary(4), "4 spaces selected");
    SpaceShareField::Params p;
    p.initialSelection = {"school", "club"};
    p.canSelect = hasRole;
    p.onChanged = [this](std::vector<std::string> ids) { reports.push_back(std::move(ids)); };
    auto& field = show(Gtk::make_managed<SpaceShareField>(std::move(p)));
    EXPECT_EQ(text("space-share-summary"), "2 spaces selected");
    EXPECT_EQ(field.extraLabels().at("school"), "Lakeside School of Dentistry") << "named though it cannot be chosen";
    EXPECT_NE(named("space-chip-school"), nullptr);

    tap("space-share-field");
    ASSERT_NE(named("grouped-space-picker"), nullptr);
    tap("space-row-club");
    EXPECT_EQ(reports.back(), std::vector<std::string>{"school"});
    EXPECT_EQ(text("space-share-summary"), "1 space selected");
    click("space-share-done");
    EXPECT_EQ(named("grouped-space-picker"), nullptr);
    click("space-chip-school-remove");
    EXPECT_TRUE(reports.back().empty());
    EXPECT_EQ(text("space-share-summary"), "No spaces selected");
}

}  // namespace
}  // namespace quorvane
