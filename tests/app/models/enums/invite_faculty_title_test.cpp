#include <gtest/gtest.h>

#include <algorithm>

#include "app/models/enums/invite_faculty_title.h"

using quorvane::InviteFacultyTitle;
using Text = std::optional<std::string_view>;

namespace {

TEST(InviteFacultyTitle, EveryLabelButOtherParsesBack) {
    ASSERT_EQ(InviteFacultyTitle::values().size(), 21u);
    for (InviteFacultyTitle t : InviteFacultyTitle::selectable()) {
        EXPECT_EQ(InviteFacultyTitle::fromLabel(t.label()), t) << t;
    }
    EXPECT_EQ(InviteFacultyTitle(InviteFacultyTitle::other).label(), "Other…");
    EXPECT_FALSE(InviteFacultyTitle::fromLabel("Other…"));
}

TEST(InviteFacultyTitle, FromLabel) {
    struct Case {
        Text text;
        std::optional<InviteFacultyTitle> expected;
    };
    const Case cases[] = {
        {"  clinical faculty  ", InviteFacultyTitle::clinicalFaculty},
        {"PROFESSOR EMERITUS", InviteFacultyTitle::emeritus},
        {"dean", InviteFacultyTitle::dean},
        {"emeritus", std::nullopt},  // names are not labels
        {"Chief Wizard", std::nullopt},
        {"other", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InviteFacultyTitle::fromLabel(c.text), c.expected) << (c.text ? *c.text : "<null>");
    }
}

TEST(InviteFacultyTitle, RankFor) {
    struct Case {
        Text text;
        int rank;
    };
    const Case cases[] = {
        {"Dean", 0},
        {"Clinical Director", 6},
        {"Professor", 7},
        {"Clinical Professor", 8},
        {"Associate Professor", 9},
        {"Clinical Associate Professor", 10},
        {"Assistant Professor", 11},
        {"Clinical Assistant Professor", 12},
        {"professor emeritus", 19},
        {"Chief Wizard", 20},
        {"Other…", 20},
        {"   ", 21},
        {"", 21},
        {std::nullopt, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InviteFacultyTitle::rankFor(c.text), c.rank) << (c.text ? *c.text : "<null>");
    }
}

TEST(InviteFacultyTitle, RankingOrderCoversEverySelectableTitleOnce) {
    const auto& ranking = InviteFacultyTitle::rankingOrder();
    ASSERT_EQ(ranking.size(), 20u);
    for (InviteFacultyTitle t : InviteFacultyTitle::selectable()) {
        EXPECT_EQ(std::count(ranking.begin(), ranking.end(), t), 1) << t;
        const auto pos = std::find(ranking.begin(), ranking.end(), t) - ranking.begin();
        EXPECT_EQ(InviteFacultyTitle::rankFor(t.label()), pos) << t;
    }
}

TEST(InviteFacultyTitle, SelectableAndLeadership) {
    const auto& selectable = InviteFacultyTitle::selectable();
    ASSERT_EQ(selectable.size(), 20u);
    EXPECT_EQ(std::count(selectable.begin(), selectable.end(), InviteFacultyTitle::other), 0);
    EXPECT_EQ(selectable.front(), InviteFacultyTitle::dean);
    EXPECT_EQ(selectable.back(), InviteFacultyTitle::emeritus);

    int leaders = 0;
    for (InviteFacultyTitle t : InviteFacultyTitle::values()) {
        if (InviteFacultyTitle::isLeadershipTitle(t.label())) ++leaders;
    }
    EXPECT_EQ(leaders, 7);
    EXPECT_TRUE(InviteFacultyTitle::isLeadershipTitle(" senior associate dean "));
    EXPECT_TRUE(InviteFacultyTitle::isLeadershipTitle("Clinical Director"));
    EXPECT_FALSE(InviteFacultyTitle::isLeadershipTitle("Professor"));
    EXPECT_FALSE(InviteFacultyTitle::isLeadershipTitle("Dean of Fun"));
    EXPECT_FALSE(InviteFacultyTitle::isLeadershipTitle(std::nullopt));
}

}  // namespace
