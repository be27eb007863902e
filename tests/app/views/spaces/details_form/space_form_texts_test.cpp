// The space form's words and rules: the referral link check with the
// button's own rule, template labels, the reach sentences and who may set
// a handle; and the share sheet's explainer for each kind of space.
#include <gtest/gtest.h>

#include "app/views/spaces/details_form/space_form_texts.h"
#include "app/views/spaces/share/referral_form_uri.h"
#include "app/views/spaces/share/share_space_sheet.h"

namespace space_form_texts_test {
namespace {

using namespace quorvane;

struct ReferralCase {
    const char* text;
    std::optional<std::string> uri;
    std::optional<std::string> error;
};

const char* const kNotHttps = "Use a full https:// link to your referral form";

TEST(ReferralFormUriTest, AcceptsOnlyHttpsOnADottedHostWithoutUserInformation) {
    const std::vector<ReferralCase> cases{
        {"https://www.smilecare.com/refer", "https://www.smilecare.com/refer", std::nullopt},
        {"  https://smilecare.com/refer?from=app#form \n", "https://smilecare.com/refer?from=app#form", std::nullopt},
        {"HTTPS://SmileCare.com/Refer", "HTTPS://SmileCare.com/Refer", std::nullopt},
        {"http://smilecare.com/refer", std::nullopt, kNotHttps},
        {"https://intranet/refer", std::nullopt, kNotHttps},
        {"https://dana@smilecare.com/refer", std::nullopt, kNotHttps},
        {"https://dana:secret@smilecare.com/refer", std::nullopt, kNotHttps},
        {"smilecare.com/refer", std::nullopt, kNotHttps},
        {"ftp://smilecare.com/refer", std::nullopt, kNotHttps},
        {"https://", std::nullopt, kNotHttps},
        {"   ", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(referralFormUri(std::string(c.text)), c.uri) << c.text;
        EXPECT_EQ(spaceReferralFormUrlError(std::string(c.text)), c.error) << c.text;
    }
    EXPECT_EQ(referralFormUri(std::nullopt), std::nullopt);
    EXPECT_EQ(spaceReferralFormUrlError(std::nullopt), std::nullopt);
}

TEST(ReferralFormUriTest, RefusesALinkPastFiveHundredCharactersEvenWhenValid) {
    const std::string base = "https://smilecare.com/";
    const std::string at500 = base + std::string(500 - base.size(), 'a');
    const std::string at501 = at500 + "a";
    ASSERT_EQ(at500.size(), 500u);
    EXPECT_EQ(spaceReferralFormUrlError(at500), std::nullopt);
    EXPECT_EQ(spaceReferralFormUrlError("  " + at500 + "  "), std::nullopt);
    EXPECT_TRUE(referralFormUri(at501).has_value());
    EXPECT_EQ(spaceReferralFormUrlError(at501), std::string("Use a link of 500 characters or fewer"));
}

TEST(SpaceTemplateTest, LabelsKnownIdsAndCapitalisesEachWordOfOthers) {
    EXPECT_EQ(humanizeSpaceTemplateId("dso"), "DSO");
    EXPECT_EQ(humanizeSpaceTemplateId("org_root"), "Organization (Generic)");
    EXPECT_EQ(humanizeSpaceTemplateId("pediatric_study_group"), "Pediatric Study Group");
    EXPECT_EQ(humanizeSpaceTemplateId("__odd__id_"), "Odd Id");
    EXPECT_EQ(spaceTypeLabel(std::nullopt), "Not set");
    EXPECT_EQ(spaceTypeLabel(std::string("study_club")), "Study Club");
    EXPECT_EQ(spaceTemplateDescription("pediatric_study_group"), "Classification only: sets the category header.");
    EXPECT_EQ(spaceTemplateIds().size(), 7u);
    EXPECT_EQ(spaceTemplateIds().front(), "dental_school");
}

TEST(SpaceVisibilityTextTest, EachCombinationHasItsOwnSentences) {
    struct Row {
        bool hidden;
        const char* policy;
        const char* outcome;
        const char* example;
    };
    const std::vector<Row> rows{
        {false, "public", "Anyone on Quorvane will be able to find this space in Discover and join it instantly.",
         "Good for an open community or a CE course anyone may attend."},
        {false, "organization",
         "Anyone on Quorvane will be able to find this space in Discover, and you will approve each person who asks "
         "to join.",
         "Good for a regional study club or association that wants to be found, but vets who gets in."},
        {false, "private",
         "Anyone on Quorvane will be able to find this space in Discover, but people will be able to join only from "
         "an invite you send.",
         "Good for a space you advertise but staff by invitation."},
        {true, "public",
         "This space will not appear in Discover, but anyone who has a direct link will be able to join it instantly.",
         "Good for a space you share by direct link only."},
        {true, "organization",
         "This space will not appear in Discover. People already in the owning organization will be able to join it; "
         "everyone else will need your approval or an invite.",
         "Good for a course or an internal group inside a school or practice."},
        {true, "private", "This space will stay hidden, and people will be able to join only from an invite you send.",
         "Good for a private practice or a closed case-review group."},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(spaceVisibilityOutcome(r.hidden, r.policy), r.outcome) << r.hidden << r.policy;
        EXPECT_EQ(spaceVisibilityExample(r.hidden, r.policy), r.example) << r.hidden << r.policy;
    }
    // Any other stored policy reads as invitation only.
    EXPECT_EQ(spaceVisibilityOutcome(true, ""), spaceVisibilityOutcome(true, "private"));
    EXPECT_EQ(spaceVisibilityExample(false, "Public"), spaceVisibilityExample(false, "private"));
}

TEST(SpaceHandleRightsTest, OwnerOrAManagingRoleMaySetTheHandle) {
    SpaceModel s;
    s.ownerId = "u-owner";
    EXPECT_TRUE(canSetSpaceHandle(s, "u-owner"));
    EXPECT_FALSE(canSetSpaceHandle(s, "u-other"));
    s.ownerId = "";
    EXPECT_FALSE(canSetSpaceHandle(s, ""));
    s.currentUserRole = SpaceRole::admin;
    EXPECT_TRUE(canSetSpaceHandle(s, "u-other"));
    s.currentUserRole = SpaceRole::member;
    EXPECT_FALSE(canSetSpaceHandle(s, "u-other"));
    // A platform administrator without a role in the space gets no exception.
    s.currentUserRole.reset();
    s.isQuorvaneAdmin = true;
    EXPECT_FALSE(canSetSpaceHandle(s, "u-admin"));
}

TEST(ShareSpaceExplainerTest, SaysWhoCanOpenTheLinkForEachKindOfSpace) {
    SpaceModel s;
    s.id = "s1";
    s.isPrivate = true;
    for (const char* policy : {"public", "organization", "private"}) {
        s.visibility = policy;
        EXPECT_EQ(shareSpaceExplainer(s), "Only members can open this link. Share it with people you have invited.");
    }
    s.isPrivate = false;
    s.visibility = "public";
    EXPECT_EQ(shareSpaceExplainer(s), "Anyone on Quorvane with the link can find this space and join it.");
    s.handle = "endo_forum";
    EXPECT_EQ(shareSpaceExplainer(s), "Anyone on Quorvane with the link can find @endo_forum and join it.");
    for (const char* policy : {"organization", "private", "odd"}) {
        s.visibility = policy;
        EXPECT_EQ(shareSpaceExplainer(s),
                  "Anyone on Quorvane with the link can find @endo_forum. Only members can see what is inside.");
    }
}

}  // namespace
}  // namespace space_form_texts_test
