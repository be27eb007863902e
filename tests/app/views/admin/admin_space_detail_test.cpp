// The administrators' space page: which tabs each kind of space brings, the
// full timestamp text, the "Created" age and the details tab's card.
#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "tests/app/views/view_test_support.h"

using namespace quorvane;
using platform::DateTime;

namespace {

TEST(AdminSpaceDetailTabsTest, EachKindOfSpaceBringsItsTabs) {
    using Keys = std::vector<std::string>;
    const Keys base{"details", "members", "subspaces", "about"};
    struct Case {
        const char* why;
        std::optional<std::string> templateId;
        SpaceType type;
        std::optional<SubspaceKind> kind;
        bool child;
        Keys extra;
    };
    const Case cases[] = {
        {"an ordinary space", std::string("study_club"), SpaceType::public_, std::nullopt, false, {}},
        {"a top-level school", std::string("dental_school"), SpaceType::dentalSchool, std::nullopt, false,
         {"pending_signoffs", "rubrics", "calibration"}},
        {"a school under another", std::string("dental_school"), SpaceType::dentalSchool, std::nullopt, true,
         {"pending_signoffs", "rubrics"}},
        {"a course", std::nullopt, SpaceType::public_, SubspaceKind::course, true, {"cases", "assignments"}},
        {"a course with the school's template", std::string("dental_school"), SpaceType::public_, SubspaceKind::course,
         true, {"cases", "assignments", "pending_signoffs", "rubrics"}},
        {"the school type without a template", std::nullopt, SpaceType::dentalSchool, std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        SpaceModel s;
        s.templateId = c.templateId;
        s.type = c.type;
        s.subspaceKind = c.kind;
        if (c.child) s.parentSpaceId = "parent";
        Keys want = base;
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(AdminSpaceDetailPage::tabKeys(s), want) << c.why;
    }
}

TEST(AdminSpaceDetailTextTest, TheFullTimestampShowsMicrosecondsOnlyWhenThereAreAny) {
    EXPECT_EQ(adminSpaceTimestampText(DateTime::utc(2024, 3, 5, 14, 7, 9, 120000)), "2024-03-05 14:07:09.120Z");
    EXPECT_EQ(adminSpaceTimestampText(DateTime::utc(2024, 3, 5, 14, 7, 9, 120045)), "2024-03-05 14:07:09.120045Z");
    EXPECT_EQ(adminSpaceTimestampText(DateTime::local(2026, 12, 1, 0, 0, 0, 0)), "2026-12-01 00:00:00.000");
}

TEST(AdminSpaceDetailTextTest, TheCreatedAgeCountsDaysHoursAndMonthsOfThirtyDays) {
    const DateTime now = DateTime::utc(2026, 6, 30, 12, 0, 0);
    struct Case {
        std::int64_t minutesAgo;
        const char* text;
    };
    const Case cases[] = {
        {30, "Today"},          {-90, "Today"},          {60, "1h ago"},          {23 * 60 + 59, "23h ago"},
        {24 * 60, "1d ago"},    {30 * 24 * 60, "30d ago"}, {31 * 24 * 60, "1mo ago"}, {59 * 24 * 60, "1mo ago"},
        {60 * 24 * 60, "2mo ago"},
    };
    for (const Case& c : cases) {
        const DateTime created = DateTime::fromMicrosecondsSinceEpoch(
            now.microsecondsSinceEpoch() - c.minutesAgo * 60'000'000LL, true);
        EXPECT_EQ(adminSpaceCreatedText(created, now), c.text) << c.minutesAgo;
    }
}

std::string cardText(Gtk::Widget* card, const std::string& name) {
    auto all = viewtest::findAll(card, name, false);
    if (all.empty()) return "<none>";
    return dynamic_cast<Gtk::Label*>(all.front())->get_text();
}

TEST(AdminSpaceDetailsHeaderTest, TheCardShowsTheLetterTheListingAndTheDescriptionWhenThereIsOne) {
    viewtest::startGtk();
    struct Case {
        const char* name;
        bool isPrivate;
        const char* description;
        const char* letter;
        const char* listing;
        const char* shownDescription;
    };
    const Case cases[] = {
        {"perio club", false, "Monthly reviews", "P", "Listed in Discover", "Monthly reviews"},
        {"Hidden Practice", true, "", "H", "Hidden from Discover", "<none>"},
        {"", false, "", "S", "Listed in Discover", "<none>"},
        {"\u00e9cole dentaire", true, "x", "\u00c9", "Hidden from Discover", "x"},
    };
    for (const Case& c : cases) {
        SpaceModel space;
        space.id = "s";
        space.name = c.name;
        space.isPrivate = c.isPrivate;
        space.description = c.description;
        Gtk::Widget* card = adminSpaceDetailsHeader(space);
        EXPECT_EQ(cardText(card, "admin-space-details-avatar"), c.letter) << c.name;
        EXPECT_EQ(cardText(card, "admin-space-details-listing"), c.listing) << c.name;
        EXPECT_EQ(cardText(card, "admin-space-details-description"), c.shownDescription) << c.name;
        if (auto all = viewtest::findAll(card, "admin-space-details-description", false); !all.empty()) {
            EXPECT_EQ(dynamic_cast<Gtk::Label*>(all.front())->get_lines(), 3);
            EXPECT_EQ(dynamic_cast<Gtk::Label*>(all.front())->get_ellipsize(), Pango::ELLIPSIZE_END);
        }
        delete card;
    }
}

}  // namespace
