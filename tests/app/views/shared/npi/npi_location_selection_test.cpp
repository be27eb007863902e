// The NPI location dialog's state: what starts selected, the step labels,
// roles dropped on a deselecting tap, the summary's counts and tally,
// Current removing the end date, a later start removing an earlier end,
// the date bounds and the assignments Import hands back; and the auto-fill
// dialog's offered fields.
#include <gtest/gtest.h>

#include <optional>

#include "app/services/npi/npi_auto_population_service.h"
#include "app/views/shared/npi/auto_fill_selection_dialog.h"
#include "app/views/shared/npi/npi_location_selection_state.h"

namespace {

using namespace quorvane;
using platform::CivilDate;

EnrichedNPILocation at(std::optional<std::string> name, bool linked = false) {
    EnrichedNPILocation e;
    e.location.practiceName = std::move(name);
    e.location.addressLine1 = "1 Main St";
    e.location.city = "Ann Arbor";
    e.location.state = "MI";
    e.location.country = "USA";
    e.isAlreadyLinked = linked;
    return e;
}

TEST(NPILocationSelectionTest, NewLocationsStartSelectedAndLinkedOnesDoNot) {
    NPILocationSelectionState s({at("A"), at("B", true), at(std::nullopt)}, "Dana Reyes");
    EXPECT_TRUE(s.isSelected(0));
    EXPECT_FALSE(s.isSelected(1));
    EXPECT_TRUE(s.isSelected(2));
    EXPECT_EQ(s.foundText(), "Found 3 location(s) for Dana Reyes");
    EXPECT_EQ(s.linkedCount(), 1);
    EXPECT_EQ(s.nameOf(2), "Practice Location 3");
    EXPECT_EQ(s.linkedBadge(1), "Already linked");
    EXPECT_EQ(s.nextLabel(), "Next: Assign Roles (2)");
    EXPECT_EQ(s.stepBadge(), "Step 1 of 2");
    EXPECT_EQ(s.title(), "Import Practice Locations");

    NPILocationSelectionState all({at("A", true), at("B", true)}, "X");
    EXPECT_EQ(all.selectedCount(), 0);
    EXPECT_EQ(all.nextLabel(), "Next: Assign Roles");
    all.next();
    EXPECT_EQ(all.step(), 0);  // Next stays disabled
    all.toggle(1);
    all.next();
    EXPECT_EQ(all.step(), 1);
    EXPECT_EQ(all.title(), "Assign Roles");
    EXPECT_EQ(all.stepBadge(), "Step 2 of 2");
    EXPECT_EQ(all.nameOf(1), "B");
}

TEST(NPILocationSelectionTest, ADeselectingTapDropsTheRoleButSelectAllKeepsIt) {
    NPILocationSelectionState s({at("A"), at("B")}, "X");
    s.setRole(0, PracticeRelationType::owner);
    s.setRole(1, PracticeRelationType::associate);
    s.toggle(0);
    s.toggle(0);
    EXPECT_FALSE(s.role(0));
    EXPECT_EQ(s.rolesMissingCount(), 1);
    EXPECT_EQ(s.missingRolesBanner(), "Please select a role for 1 location(s)");
    EXPECT_FALSE(s.canConfirm());
    s.setRole(0, PracticeRelationType::owner);
    ASSERT_TRUE(s.allSelected());
    s.toggleAll();
    EXPECT_EQ(s.selectedCount(), 0);
    s.toggleAll();
    EXPECT_EQ(s.role(0), PracticeRelationType::owner);
    EXPECT_EQ(s.role(1), PracticeRelationType::associate);
    EXPECT_TRUE(s.canConfirm());
    EXPECT_FALSE(s.missingRolesBanner());
}

TEST(NPILocationSelectionTest, ImportLabelsCountTheLocations) {
    struct Case {
        int selected;
        const char* label;
    };
    const Case cases[] = {{0, "Import"}, {1, "Import 1 Location"}, {2, "Import 2 Locations"}, {3, "Import 3 Locations"}};
    for (const Case& c : cases) {
        NPILocationSelectionState s({at("A", true), at("B", true), at("C", true)}, "X");
        for (int i = 0; i < c.selected; ++i) s.toggle(static_cast<std::size_t>(i));
        EXPECT_EQ(s.importLabel(), c.label);
    }
}

TEST(NPILocationSelectionTest, TheSummaryCountsAndTalliesInFirstOrder) {
    NPILocationSelectionState s({at("A"), at("B", true), at("C"), at("D")}, "X");
    s.toggle(1);
    s.toggle(3);
    s.toggle(3);  // back, without a role
    s.setRole(0, PracticeRelationType::owner);
    s.setRole(1, PracticeRelationType::associate);
    s.setRole(2, PracticeRelationType::owner);
    s.setCurrent(2, false);
    s.setStartDate(0, CivilDate(2020, 1, 1));
    const NPIImportSummary sum = s.summary();
    EXPECT_EQ(sum.created, 3);
    EXPECT_EQ(sum.updated, 1);
    EXPECT_EQ(sum.current, 3);
    EXPECT_EQ(sum.previous, 1);
    EXPECT_EQ(sum.withDates, 1);
    ASSERT_EQ(sum.roles.size(), 2u);
    EXPECT_EQ(sum.roles[0], std::make_pair(PracticeRelationType(PracticeRelationType::owner), 2));
    EXPECT_EQ(sum.roles[1], std::make_pair(PracticeRelationType(PracticeRelationType::associate), 1));
    EXPECT_EQ(sum.lines(), (std::vector<std::string>{"Create 3 new practice relationship(s)",
                                                     "Update 1 existing relationship(s)"}));
}

TEST(NPILocationSelectionTest, CurrentDropsTheEndDateAndALaterStartDropsAnEarlierEnd) {
    NPILocationSelectionState s({at("A")}, "X");
    s.setCurrent(0, false);
    s.setStartDate(0, CivilDate(2018, 5, 1));
    s.setEndDate(0, CivilDate(2020, 6, 1));
    s.setCurrent(0, true);
    EXPECT_FALSE(s.endDate(0));
    s.setCurrent(0, false);
    EXPECT_FALSE(s.endDate(0));  // an empty end row again
    EXPECT_EQ(s.summary().withDates, 1);  // the start date alone

    s.setEndDate(0, CivilDate(2020, 6, 1));
    s.setStartDate(0, CivilDate(2019, 1, 1));  // before the end: both stay
    EXPECT_TRUE(s.endDate(0));
    s.setStartDate(0, CivilDate(2021, 1, 1));  // after it: the end goes
    EXPECT_FALSE(s.endDate(0));
    EXPECT_EQ(s.startDate(0), CivilDate(2021, 1, 1));
}

TEST(NPILocationSelectionTest, DateBoundsRunFromTheStartOr1970ToToday) {
    NPILocationSelectionState s({at("A")}, "X");
    const CivilDate today(2026, 12, 18);
    EXPECT_EQ(s.dateBounds(0, true, today), std::make_pair(CivilDate(1970, 1, 1), today));
    s.setStartDate(0, CivilDate(2015, 3, 2));
    EXPECT_EQ(s.dateBounds(0, true, today), std::make_pair(CivilDate(2015, 3, 2), today));
    EXPECT_EQ(s.dateBounds(0, false, today), std::make_pair(CivilDate(1970, 1, 1), today));
    EXPECT_EQ(npiMonthYear(CivilDate(2021, 3, 9)), "3/2021");
}

TEST(NPILocationSelectionTest, ConfirmHandsBackTheSelectedWithRolesInListOrder) {
    NPILocationSelectionState s({at("A"), at("B"), at("C"), at("D", true)}, "X");
    s.setRole(2, PracticeRelationType::employee);
    s.setRole(0, PracticeRelationType::partner);
    s.setCurrent(0, false);
    s.setStartDate(0, CivilDate(2017, 2, 3));
    s.setEndDate(0, CivilDate(2019, 4, 5));
    s.setEndDate(2, CivilDate(2019, 4, 5));  // stored, but the location is current
    s.setRole(3, PracticeRelationType::owner);  // not selected: left out
    const NPILocationSelectionResult r = s.confirm();
    ASSERT_EQ(r.roleAssignments.size(), 2u);  // B has no role
    EXPECT_EQ(r.roleAssignments[0].location.practiceName, "A");
    EXPECT_EQ(r.roleAssignments[0].relationType, PracticeRelationType::partner);
    EXPECT_FALSE(r.roleAssignments[0].isCurrent);
    EXPECT_EQ(r.roleAssignments[0].startDate->toIso8601(), "2017-02-03T00:00:00.000Z");
    EXPECT_EQ(r.roleAssignments[0].endDate->toIso8601(), "2019-04-05T00:00:00.000Z");
    EXPECT_TRUE(r.roleAssignments[1].isCurrent);
    EXPECT_FALSE(r.roleAssignments[1].endDate);
    EXPECT_EQ(r.selectedLocations().size(), 2u);
    EXPECT_EQ(r.selectedLocations()[1].practiceName, "C");
}

TEST(AutoFillSelectionTest, OffersPresentSuggestionsWithTheCurrentValueWhenItDiffers) {
    AutoFillSelectionInputs in{{{"firstName", "DANA"}, {"lastName", "Reyes"}, {"position", "DENTAL  HYGIENIST"},
                                {"practiceName", "Reyes Family Dentistry"}, {"phone", ""}},
                               "dana", "", "555", "Dentist"};
    const auto options = autoFillOptions(in);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].key, "firstName");
    EXPECT_FALSE(options[0].current);  // equal apart from case
    EXPECT_EQ(options[1].key, "lastName");
    EXPECT_EQ(options[1].current, "");  // shown, with nothing after it
    EXPECT_EQ(options[2].key, "position");
    EXPECT_EQ(options[2].suggested, "Dental  Hygienist");
    EXPECT_EQ(options[2].current, "Dentist");
    EXPECT_TRUE(autoFillOptions({{{"practiceName", "X"}}, "", "", "", ""}).empty());
    EXPECT_EQ(capitalizeAutoFillPosition(""), "");
    EXPECT_EQ(capitalizeAutoFillPosition("oRAL sURGEON"), "Oral Surgeon");
}

// The registry's position and the member's arrive as wire names.
TEST(AutoFillSelectionTest, PositionsShowTheirLabelsNotTheirWireNames) {
    struct Case {
        const char* suggested;
        const char* current;
        const char* shown;
        std::optional<std::string> shownCurrent;
    };
    const Case cases[] = {
        {"generalDentist", "dentist", "General Dentist", "Dentist"},
        {"oralSurgeon", "other", "Oral and Maxillofacial Surgeon", "Other"},
        {"generalDentist", "generalDentist", "General Dentist", std::nullopt},
        {"generalDentist", "General Dentist", "General Dentist", std::nullopt},
        {"generalDentist", "", "General Dentist", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suggested) + " over " + c.current);
        const auto options = autoFillOptions({{{"position", c.suggested}}, "", "", "", c.current});
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].suggested, c.shown);
        EXPECT_EQ(options[0].current, c.shownCurrent);
    }
}

}  // namespace
