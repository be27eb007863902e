// The shared pickers in a window under Xvfb: the school picker over one
// shared list (its loading, failure and Retry, the lookup of a stored
// school id, the search by city), the residency selectors, the year
// pickers on the loop's clock, the interest chips and the specialty sheet.
#include <gtest/gtest.h>

#include <atk/atk.h>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "app/repositories/dental_schools/dental_school_providers.h"
#include "app/repositories/dental_schools/dental_school_repository.h"
#include "app/repositories/dental_schools/dental_school_repository_provider.h"
#include "app/views/profile/widgets/specialty_picker.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/view_test_support.h"

namespace profile_pickers_test {
namespace {

using namespace quorvane;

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

// Answers searches as scripted and counts them; a read by id knows "s2".
class FakeSchools : public DentalSchoolRepository {
public:
    platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int limit, std::string) override {
        ++searches;
        lastLimit = limit;
        if (failNext) {
            failNext = false;
            return platform::makeFailedFuture<std::vector<DentalSchoolModel>>(std::runtime_error("down"));
        }
        return platform::makeReadyFuture(schools);
    }
    platform::Future<DentalSchoolModel> getDentalSchoolById(std::string id) override {
        ++reads;
        for (const auto& s : schools)
            if (s.id == id) return platform::makeReadyFuture(s);
        return platform::makeFailedFuture<DentalSchoolModel>(DentalSchoolNotFound());
    }
    std::vector<DentalSchoolModel> schools{school("s1", "Harbor School of Dentistry", "Boston", "MA", "HS"),
                                           school("s2", "Lakes Dental College", "Ann Arbor", "MI"),
                                           school("s3", "Prairie Dental", "Omaha", "NE", "P")};
    bool failNext = false;
    int searches = 0;
    int reads = 0;
    int lastLimit = 0;
};

class ProfilePickersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options options;
        options.overrides.push_back(
            dentalSchoolRepositoryProvider.overrideWithValue(std::static_pointer_cast<DentalSchoolRepository>(fake)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 800);
        overlays = Gtk::make_managed<platform::OverlayHost>();
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        overlays->add(*column);
        window->add(*overlays);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        container.reset();
    }
    template <class W>
    W* place(W* widget) {
        column->pack_start(*widget, Gtk::PACK_SHRINK);
        widget->show();
        viewtest::settle(loop);
        return widget;
    }
    DentalSchoolSelectorCompact* schoolPicker(DentalSchoolSelectorCompact::Params p) {
        p.label = "Dental School";
        if (!p.onSchoolSelected) p.onSchoolSelected = [this](const DentalSchoolModel& s) { picked.push_back(s.id); };
        return place(Gtk::make_managed<DentalSchoolSelectorCompact>(*container, std::move(p)));
    }

    platform::TestEventLoop loop;
    std::shared_ptr<FakeSchools> fake = std::make_shared<FakeSchools>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* overlays = nullptr;
    Gtk::Box* column = nullptr;
    std::vector<std::string> picked;
};

TEST_F(ProfilePickersTest, TwoSchoolPickersShareOneLoadAndOneRetry) {
    fake->failNext = true;
    auto* first = schoolPicker({});
    auto* second = schoolPicker({});
    EXPECT_EQ(fake->searches, 1);
    EXPECT_EQ(fake->lastLimit, 200);
    ASSERT_TRUE(first->loadErrorBox()->get_visible());
    EXPECT_EQ(first->statusText(), "Couldn't load dental schools. Check your connection and try again.");
    EXPECT_FALSE(first->header()->get_visible());
    EXPECT_EQ(first->loadErrorBox()->get_name(), "dentalSchools.loadError");
    {
        AtkObject* live = gtk_widget_get_accessible(first->loadErrorBox()->gobj());
        AtkAttributeSet* attributes = atk_object_get_attributes(live);
        std::string politeness;
        for (GSList* a = attributes; a; a = a->next) {
            auto* attribute = static_cast<AtkAttribute*>(a->data);
            if (std::string(attribute->name) == "live") politeness = attribute->value;
        }
        atk_attribute_set_free(attributes);
        EXPECT_EQ(politeness, "polite");
    }
    first->retryButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(fake->searches, 2);
    EXPECT_FALSE(first->loadErrorBox()->get_visible());
    EXPECT_FALSE(second->loadErrorBox()->get_visible());
    EXPECT_TRUE(second->header()->get_visible());

    // The header unfolds the list; a city finds its school; a blank after
    // the text matches only texts holding it.
    first->header()->clicked();
    viewtest::settle(loop);
    ASSERT_TRUE(first->expanded());
    EXPECT_EQ(first->visibleSchools().size(), 3u);
    first->setSearchText("ann arbor");
    EXPECT_EQ(first->visibleSchools().size(), 1u);
    first->setSearchText("boston ");
    EXPECT_TRUE(first->visibleSchools().empty());
    first->setSearchText("ANN");
    ASSERT_TRUE(first->pick("s2"));
    viewtest::settle(loop);
    EXPECT_EQ(picked, (std::vector<std::string>{"s2"}));
    EXPECT_FALSE(first->expanded());
    EXPECT_EQ(first->searchField()->get_text(), "");
    // Tapping the chosen school again reports it again and folds.
    first->setExpanded(true);
    ASSERT_TRUE(first->pick("s2"));
    EXPECT_EQ(picked.size(), 2u);
    EXPECT_FALSE(first->expanded());
}

TEST_F(ProfilePickersTest, TheKeyboardUnfoldsSearchesAndPicks) {
    auto* picker = schoolPicker({});
    window->present();
    viewtest::settle(loop);
    picker->header()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_space);
    ASSERT_TRUE(picker->expanded());
    EXPECT_TRUE(picker->searchField()->has_focus());
    picker->searchField()->set_text("ma");  // Boston, MA and Omaha
    viewtest::paintFrames(*window, loop, 3);
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(picked, (std::vector<std::string>{"s3"}));  // the second shown
    EXPECT_FALSE(picker->expanded());
    EXPECT_TRUE(picker->header()->has_focus());
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_TRUE(picker->expanded());

    std::vector<ResidencyProgram> chosen;
    SearchableResidencyProgramSelector::Params p;
    p.onChanged = [&](ResidencyProgram r) { chosen.push_back(r); };
    auto* residency = place(Gtk::make_managed<SearchableResidencyProgramSelector>(p));
    residency->header()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(residency->expanded());
    residency->searchField()->set_text("harvard");
    const auto shown = residency->visiblePrograms();
    ASSERT_GE(shown.size(), 2u);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    viewtest::sendKey(*window, loop, GDK_KEY_Down);
    viewtest::sendKey(*window, loop, GDK_KEY_space);
    EXPECT_EQ(chosen, (std::vector<ResidencyProgram>{shown[1]}));
}

TEST_F(ProfilePickersTest, AStoredSchoolIdIsLookedUpOnceOrShownUnderItsStoredName) {
    DentalSchoolSelectorCompact::Params known;
    known.initialSchoolId = "s2";
    known.initialSchoolName = "Lakes (stored)";
    auto* a = schoolPicker(known);
    viewtest::settle(loop);
    ASSERT_TRUE(a->chosen());
    EXPECT_EQ(a->chosen()->name, "Lakes Dental College");
    EXPECT_EQ(picked, (std::vector<std::string>{"s2"}));

    DentalSchoolSelectorCompact::Params unknown;
    unknown.initialSchoolId = "s9";
    unknown.initialSchoolName = "Old Name School";
    auto* b = schoolPicker(unknown);
    viewtest::settle(loop);
    ASSERT_TRUE(b->chosen());
    EXPECT_EQ(b->chosen()->name, "Old Name School");
    EXPECT_EQ(b->chosen()->locationString(), "Location not available");
    EXPECT_EQ(picked.size(), 1u);  // not reported

    DentalSchoolSelectorCompact::Params nameless;
    nameless.initialSchoolId = "s9";
    auto* c = schoolPicker(nameless);
    viewtest::settle(loop);
    EXPECT_FALSE(c->chosen());
    EXPECT_TRUE(c->header()->get_visible());  // the list presentation
    EXPECT_EQ(fake->reads, 2);  // one per id; the unknown id's answer is kept
}

TEST_F(ProfilePickersTest, ResidencySelectorsPickFromTheirOffer) {
    std::vector<ResidencyProgram> chosen;
    ResidencyProgramSelector::Params narrow;
    narrow.filteredResidencyPrograms = std::vector<ResidencyProgram>{ResidencyProgram::orthodontics, ResidencyProgram::other};
    narrow.onChanged = [&](ResidencyProgram p) { chosen.push_back(p); };
    auto* plain = place(Gtk::make_managed<ResidencyProgramSelector>(narrow));
    ASSERT_NE(plain->dropDown(), nullptr);
    EXPECT_EQ(plain->searchable(), nullptr);
    plain->dropDown()->set_active(1);
    EXPECT_EQ(chosen, (std::vector<ResidencyProgram>{ResidencyProgram::other}));

    ResidencyProgramSelector::Params empty;
    empty.filteredResidencyPrograms = std::vector<ResidencyProgram>{};
    EXPECT_NE(place(Gtk::make_managed<ResidencyProgramSelector>(empty))->dropDown(), nullptr);

    ResidencyProgramSelector::Params every;
    every.onChanged = [&](ResidencyProgram p) { chosen.push_back(p); };
    auto* full = place(Gtk::make_managed<ResidencyProgramSelector>(every))->searchable();
    ASSERT_NE(full, nullptr);
    full->toggleExpanded();
    EXPECT_EQ(full->visiblePrograms().size(), 587u);
    full->setSearchText("zz no such");
    EXPECT_EQ(full->emptyText(), "No programs found matching \"zz no such\"");
    full->setSearchText("orthodontics");
    ASSERT_FALSE(full->visiblePrograms().empty());
    ASSERT_TRUE(full->pick(full->visiblePrograms().front()));
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_FALSE(full->expanded());
    full->toggleExpanded();
    EXPECT_EQ(full->searchField()->get_text(), "");  // unfolding starts from an empty search

    auto* compact = place(Gtk::make_managed<ResidencyProgramSelectorCompact>(std::nullopt, nullptr, "Additional Residency",
                                                                            std::string("Select additional residency program (optional)")));
    compact->toggleExpanded();
    compact->setSearchText("zz no such");
    EXPECT_EQ(compact->emptyText(), "No programs match your search.");
}

TEST_F(ProfilePickersTest, YearPickersOfferTheYearsAroundTheLoopsDate) {
    loop.setWallTime(platform::DateTime::local(2026, 6, 15, 12).toWallTime());
    std::vector<int> years;
    auto* compact = place(Gtk::make_managed<GraduationYearPickerCompact>(
        std::nullopt, [&](int y) { years.push_back(y); }, "Graduation year", true));
    ASSERT_EQ(compact->years().size(), 61u);
    EXPECT_EQ(compact->years().front(), 2036);
    EXPECT_EQ(compact->years().back(), 1976);
    EXPECT_EQ(compact->shownText(), "—");
    compact->dropDown()->set_active_id("2020");
    EXPECT_EQ(years, (std::vector<int>{2020}));
    auto* disabled = place(Gtk::make_managed<GraduationYearPickerCompact>(2001, nullptr, "Year", false));
    EXPECT_EQ(disabled->shownText(), "2001");
    EXPECT_FALSE(disabled->dropDown()->get_sensitive());
    // A year outside the range is still shown.
    auto* full = place(Gtk::make_managed<GraduationYearPicker>(1960, nullptr));
    EXPECT_EQ(full->dropDown()->get_active_text(), "1960");
}

TEST_F(ProfilePickersTest, InterestChipsReportTheWholeNewSelection) {
    std::vector<std::vector<DentalInterest>> reported;
    auto* chips = place(Gtk::make_managed<DentalInterestsSelector>(
        std::vector<DentalInterest>{DentalInterest::research}, [&](std::vector<DentalInterest> next) { reported.push_back(next); },
        "", "Select areas of dentistry that interest you"));
    EXPECT_TRUE(chips->chip(DentalInterest::research)->get_active());
    chips->chip(DentalInterest::endodontics)->clicked();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (std::vector<DentalInterest>{DentalInterest::research, DentalInterest::endodontics}));
    // The owner has not passed it back: the chip shows the owner's selection.
    EXPECT_FALSE(chips->chip(DentalInterest::endodontics)->get_active());
    chips->setSelection(reported[0]);
    EXPECT_TRUE(chips->chip(DentalInterest::endodontics)->get_active());
}

TEST_F(ProfilePickersTest, TheSpecialtySheetOffersNpiSpecialtiesFirst) {
    std::vector<std::optional<JobPosition>> changes;
    SpecialtyPicker::Params p;
    DentalTaxonomy ortho;
    ortho.specialty = JobPosition(JobPosition::orthodontist);
    p.npiTaxonomies = {ortho};
    p.value = JobPosition(JobPosition::periodontist);
    p.npiDefault = JobPosition(JobPosition::orthodontist);
    p.onChanged = [&](std::optional<JobPosition> s) { changes.push_back(s); };
    auto* picker = place(Gtk::make_managed<SpecialtyPicker>(p));
    EXPECT_EQ(picker->valueLabel()->get_text(), "Periodontist");
    EXPECT_TRUE(picker->selfReportedHelper()->get_visible());
    auto closed = picker->open();
    viewtest::settle(loop);
    auto rows = viewtest::findAll(window.get(), "specialtyPicker.option.orthodontist");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(viewtest::findAll(window.get(), "specialtyPicker.option.periodontist").size(), 1u);
    EXPECT_EQ(viewtest::findAll(window.get(), "specialtyPicker.option.other").size(), 0u);
    auto resets = viewtest::findAll(window.get(), "specialtyPicker.reset");
    ASSERT_EQ(resets.size(), 1u);
    dynamic_cast<Gtk::ListBoxRow*>(resets[0])->activate();
    viewtest::settle(loop);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::nullopt);  // back to the automatic choice

    SpecialtyPicker::Params none;
    none.positionDefault = std::nullopt;
    auto* unset = place(Gtk::make_managed<SpecialtyPicker>(none));
    EXPECT_EQ(unset->valueLabel()->get_text(), "Not set");
    EXPECT_FALSE(unset->selfReportedHelper()->get_visible());
}

}  // namespace
}  // namespace profile_pickers_test
