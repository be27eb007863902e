// The people search bar in a window under Xvfb, on the virtual clock: the
// debounced query, the chips and their labels, and both filter sheets over
// a scripted school directory.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/repositories/dental_schools/dental_school_repository.h"
#include "app/repositories/dental_schools/dental_school_repository_provider.h"
#include "app/views/discover/user_search_bar.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"

namespace user_search_bar_test {
namespace {

using namespace quorvane;
using namespace std::chrono_literals;

DentalSchoolModel school(std::string id, std::string name, std::string city, std::string state,
                         std::optional<std::string> shortName = std::nullopt) {
    DentalSchoolModel s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.city = std::move(city);
    s.state = std::move(state);
    s.shortName = std::move(shortName);
    return s;
}

class ScriptedSchools : public DentalSchoolRepository {
public:
    platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int, std::string) override {
        if (fail) return platform::makeFailedFuture<std::vector<DentalSchoolModel>>(std::runtime_error("down"));
        return platform::makeReadyFuture(schools);
    }
    platform::Future<DentalSchoolModel> getDentalSchoolById(std::string) override {
        return platform::makeFailedFuture<DentalSchoolModel>(DentalSchoolNotFound());
    }
    std::vector<DentalSchoolModel> schools{school("s1", "Harbor School of Dentistry", "Boston", "MA", "HSD"),
                                           school("s2", "Lakes Dental College", "Ann Arbor", "MI"),
                                           school("s3", "Prairie Dental", "", "NE", "PD"),
                                           school("s4", "Nowhere Institute", "", "")};
    bool fail = false;
};

class UserSearchBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(dentalSchoolRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<DentalSchoolRepository>(schools)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 800);
        overlays = Gtk::make_managed<platform::OverlayHost>();
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        overlays->add(*column);
        window->add(*overlays);
        platform::ProviderScope::attach(*window, *container);
        bar = Gtk::make_managed<UserSearchBar>(*container);
        column->pack_start(*bar, Gtk::PACK_SHRINK);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
    }
    DiscoverSearchFilters filters() { return platform::read(*container, discoverSearchFiltersControllerProvider); }
    std::shared_ptr<DiscoverSearchFiltersController> controller() {
        return platform::notifier(*container, discoverSearchFiltersControllerProvider);
    }
    template <class W>
    W* find(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    void tick(const std::string& name) {
        auto* check = find<Gtk::CheckButton>(name);
        ASSERT_NE(check, nullptr) << name;
        check->set_active(!check->get_active());
        viewtest::settle(loop, 2);
    }
    void press(const std::string& name) {
        auto* button = find<Gtk::Button>(name);
        ASSERT_NE(button, nullptr) << name;
        button->clicked();
        viewtest::settle(loop);
    }
    std::vector<std::string> schoolRows() {
        std::vector<std::string> ids;
        for (const auto& s : schools->schools)
            if (find<Gtk::CheckButton>("discover_school_option_" + s.id)) ids.push_back(s.id);
        return ids;
    }

    platform::TestEventLoop loop;
    std::shared_ptr<ScriptedSchools> schools = std::make_shared<ScriptedSchools>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* overlays = nullptr;
    Gtk::Box* column = nullptr;
    UserSearchBar* bar = nullptr;
};

TEST_F(UserSearchBarTest, TypingSetsTheQueryOnce300msAfterTheLastKey) {
    int changes = 0;
    auto sub = platform::listen(
        *container, discoverSearchFiltersControllerProvider,
        [&](const DiscoverSearchFilters*, const DiscoverSearchFilters&) { ++changes; }, false);
    bar->field().set_text("a");
    loop.advance(200ms);
    bar->field().set_text("ab");
    loop.advance(299ms);
    EXPECT_EQ(filters().query, "");
    EXPECT_TRUE(bar->debouncePending());
    loop.advance(1ms);
    EXPECT_EQ(filters().query, "ab");
    EXPECT_EQ(changes, 1);
    viewtest::settle(loop);
    EXPECT_TRUE(bar->clearQueryButton().get_visible());
    EXPECT_EQ(bar->clearQueryButton().get_tooltip_text(), "Clear search");
}

TEST_F(UserSearchBarTest, ClearSearchEmptiesTheQueryAtOnce) {
    bar->field().set_text("grace");
    loop.advance(300ms);
    viewtest::settle(loop);
    bar->field().set_text("grace l");
    bar->clearQueryButton().clicked();
    EXPECT_EQ(filters().query, "");
    EXPECT_EQ(bar->field().get_text(), "");
    loop.advance(400ms);
    EXPECT_EQ(filters().query, "") << "the pending keystroke must not come back";
    viewtest::settle(loop);
    EXPECT_FALSE(bar->clearQueryButton().get_visible());
}

TEST_F(UserSearchBarTest, BlanksAreNoFilterAndTheFieldFollowsTheFilters) {
    bar->field().set_text("   ");
    loop.advance(300ms);
    EXPECT_EQ(filters().query, "   ");
    EXPECT_FALSE(filters().hasAnyFilter());
    controller()->setQuery("sam");
    viewtest::settle(loop);
    EXPECT_EQ(bar->field().get_text(), "sam");
    EXPECT_FALSE(bar->debouncePending()) << "the record's own change is no keystroke";
    controller()->clearAll();
    viewtest::settle(loop);
    EXPECT_EQ(bar->field().get_text(), "");
}

TEST_F(UserSearchBarTest, ChipLabelsFollowTheSelection) {
    struct Case {
        std::vector<std::string> positions;
        std::vector<std::string> schools;
        std::string position;
        std::string school;
    };
    const std::vector<Case> cases{
        {{}, {}, "Position", "School"},
        {{"orthodontist"}, {"s1"}, std::string(JobPosition(JobPosition::orthodontist).label()), "School (1)"},
        {{"orthodontist", "dentalStudent"}, {"s1", "s2", "s3"}, "Position (2)", "School (3)"},
    };
    for (const auto& c : cases) {
        DiscoverSearchFilters f{"", c.positions, c.schools};
        EXPECT_EQ(positionChipLabel(f), c.position);
        EXPECT_EQ(schoolChipLabel(f), c.school);
        controller()->setPositions(c.positions);
        controller()->setSchoolIds(c.schools);
        viewtest::settle(loop);
        EXPECT_EQ(bar->positionChipText(), c.position);
        EXPECT_EQ(bar->schoolChipText(), c.school);
        EXPECT_EQ(bar->clearChipsButton().get_visible(), f.hasAnyChipFilter());
        EXPECT_EQ(bar->positionChip().get_style_context()->has_class("selected"), !c.positions.empty());
    }
}

TEST_F(UserSearchBarTest, ClearFiltersKeepsTheQuery) {
    controller()->setQuery("lee");
    controller()->setPositions({"endodontist"});
    controller()->setSchoolIds({"s2"});
    viewtest::settle(loop);
    press("discover_search_clear_chips");
    EXPECT_EQ(filters(), (DiscoverSearchFilters{"lee", {}, {}}));
    EXPECT_FALSE(bar->clearChipsButton().get_visible());
}

TEST_F(UserSearchBarTest, ThePositionSheetOffersEighteenPositionsAndAppliesInTickOrder) {
    press("discover_filter_chip_position");
    ASSERT_NE(find<Gtk::Widget>("discover-position-sheet"), nullptr);
    int rows = 0;
    for (JobPosition p : JobPosition::values())
        if (find<Gtk::CheckButton>("discover_position_option_" + std::string(p.name()))) ++rows;
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(find<Gtk::CheckButton>("discover_position_option_aiDentalAssistant"), nullptr);
    EXPECT_FALSE(find<Gtk::Button>("discover_position_apply")->get_label().empty());
    EXPECT_EQ(find<Gtk::Button>("discover_position_apply")->get_label(), "Apply");
    tick("discover_position_option_periodontist");
    tick("discover_position_option_endodontist");
    EXPECT_EQ(find<Gtk::Button>("discover_position_apply")->get_label(), "Apply (2)");
    EXPECT_EQ(filters().positions, std::vector<std::string>{}) << "nothing reaches the filters before Apply";
    viewtest::paintFrames(*window, loop, 2);
    viewtest::shotLightAndDark(*window, loop, "discover-position-sheet");
    press("discover_position_apply");
    EXPECT_EQ(filters().positions, (std::vector<std::string>{"periodontist", "endodontist"}));
    EXPECT_EQ(find<Gtk::Widget>("discover-position-sheet"), nullptr);
    EXPECT_EQ(bar->positionChipText(), "Position (2)");
}

TEST_F(UserSearchBarTest, ResetThenCancelOrApply) {
    struct Case {
        std::string closeWith;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases{{"Cancel", {"dentalStudent"}}, {"Apply", {}}};
    for (const auto& c : cases) {
        controller()->setPositions({"dentalStudent"});
        viewtest::settle(loop);
        press("discover_filter_chip_position");
        auto* sheet = find<PositionMultiSelectSheet>("discover-position-sheet");
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->resetButton().get_sensitive());
        EXPECT_TRUE(find<Gtk::CheckButton>("discover_position_option_dentalStudent")->get_active());
        sheet->resetButton().clicked();
        viewtest::settle(loop, 2);
        EXPECT_FALSE(sheet->resetButton().get_sensitive());
        EXPECT_FALSE(find<Gtk::CheckButton>("discover_position_option_dentalStudent")->get_active());
        (c.closeWith == "Cancel" ? sheet->cancelButton() : sheet->applyButton()).clicked();
        viewtest::settle(loop);
        EXPECT_EQ(filters().positions, c.after) << c.closeWith;
        EXPECT_EQ(find<Gtk::Widget>("discover-position-sheet"), nullptr);
    }
}

TEST_F(UserSearchBarTest, ApplyingTheSameSelectionStartsNoNewSearch) {
    controller()->setPositions({"orthodontist", "dentist"});
    viewtest::settle(loop);
    int changes = 0;
    auto sub = platform::listen(
        *container, discoverSearchFiltersControllerProvider,
        [&](const DiscoverSearchFilters*, const DiscoverSearchFilters&) { ++changes; }, false);
    press("discover_filter_chip_position");
    press("discover_position_apply");
    EXPECT_EQ(changes, 0);
}

TEST_F(UserSearchBarTest, TheSchoolSheetFiltersByNameShortNameCityAndState) {
    press("discover_filter_chip_school");
    auto* sheet = find<SchoolMultiSelectSheet>("discover-school-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(schoolRows(), (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
    struct Case {
        std::string query;
        std::vector<std::string> rows;
        std::string status;
    };
    const std::vector<Case> cases{
        {"dental", {"s2", "s3"}, ""},       // name, any case
        {"hsd", {"s1"}, ""},                // short name
        {"ann arbor", {"s2"}, ""},          // city
        {"ne", {"s3"}, ""},                 // state ("Nowhere" has no "ne" in its name)
        {"  boston  ", {"s1"}, ""},         // trimmed
        {"lakes", {"s2"}, ""},              // no short name: still found by name
        {"zzz", {}, "No schools match that search."},
        {"", {"s1", "s2", "s3", "s4"}, ""},
    };
    for (const auto& c : cases) {
        sheet->searchField().set_text(c.query);
        viewtest::settle(loop, 2);
        EXPECT_EQ(schoolRows(), c.rows) << c.query;
        EXPECT_EQ(sheet->statusText(), c.status) << c.query;
        EXPECT_EQ(filterSchools(schools->schools, platform::asciiTrim(c.query)).size(), c.rows.size()) << c.query;
    }
    tick("discover_school_option_s2");
    viewtest::paintFrames(*window, loop, 2);
    viewtest::shotLightAndDark(*window, loop, "discover-school-sheet");
    sheet->searchField().set_text("harbor");
    viewtest::settle(loop, 2);
    tick("discover_school_option_s1");
    EXPECT_EQ(find<Gtk::Button>("discover_school_apply")->get_label(), "Apply (2)");
    press("discover_school_apply");
    EXPECT_EQ(filters().schoolIds, (std::vector<std::string>{"s2", "s1"}));
    EXPECT_EQ(bar->schoolChipText(), "School (2)");
}

TEST_F(UserSearchBarTest, ASchoolListThatFailsStillAppliesTheChosenIds) {
    schools->fail = true;
    controller()->setSchoolIds({"s9"});
    viewtest::settle(loop);
    press("discover_filter_chip_school");
    auto* sheet = find<SchoolMultiSelectSheet>("discover-school-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->statusText(), "Couldn't load schools. Please try again.");
    EXPECT_TRUE(schoolRows().empty());
    press("discover_school_apply");
    EXPECT_EQ(filters().schoolIds, std::vector<std::string>{"s9"});
}

TEST_F(UserSearchBarTest, TabReachesTheFieldAndTheChipsWithTheirNames) {
    controller()->setQuery("x");
    controller()->setPositions({"dentist"});
    viewtest::settle(loop);
    auto reached = viewtest::tabWalk(*window, loop, bar->field());
    auto has = [&](Gtk::Widget& w) { return std::find(reached.begin(), reached.end(), &w) != reached.end(); };
    EXPECT_TRUE(has(bar->clearQueryButton()));
    EXPECT_TRUE(has(bar->positionChip()));
    EXPECT_TRUE(has(bar->schoolChip()));
    EXPECT_TRUE(has(bar->clearChipsButton()));
    auto name = [](Gtk::Widget& w) {
        const char* n = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
        return std::string(n ? n : "");
    };
    EXPECT_EQ(name(bar->field()), "Search colleagues by name or school");
    EXPECT_EQ(name(bar->clearQueryButton()), "Clear search");
    EXPECT_EQ(name(bar->positionChip()), std::string(JobPosition(JobPosition::dentist).label()));
    EXPECT_EQ(name(bar->schoolChip()), "School");
    EXPECT_EQ(name(bar->clearChipsButton()), "Clear filters");
}

TEST_F(UserSearchBarTest, ATimerOfAGoneBarDoesNothing) {
    bar->field().set_text("late");
    column->remove(*bar);
    delete bar;
    bar = nullptr;
    loop.advance(400ms);
    EXPECT_EQ(filters().query, "");
}

}  // namespace
}  // namespace user_search_bar_test
