// The Create Case page's rules as tables: the space default, the audience
// summary, the missing-requirements sentence, the submit messages, the tooth
// site read back from a device draft, and the typed title the draft keeps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/repositories/cases/case_draft.h"
#include "app/services/import/case_import_drafts.h"
#include "app/views/cases/create/create_case_destinations.h"
#include "app/views/cases/create/create_case_drafts.h"
#include "app/views/cases/create/create_case_submit.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

SpaceModel rulesSpace(const std::string& id, bool member) {
    SpaceModel s;
    s.id = id;
    s.name = "Space " + id;
    if (member) s.currentUserRole = SpaceRole::member;
    return s;
}

TEST(CreateCaseSpaceDefault, FollowsTheRouteThenTheMemoryThenTheOnlySpace) {
    struct Row {
        std::vector<std::string> remembered;
        std::optional<std::string> route;
        std::vector<std::string> postable;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {{"A"}, std::string("X"), {"A", "B"}, {"X"}},           // the route, postable or not
        {{"A", "B"}, std::nullopt, {"B"}, {"B"}},               // only what is still postable
        {{"B", "A", "B"}, std::nullopt, {"A", "B"}, {"B", "A"}},  // remembered order, once each
        {{}, std::nullopt, {"C"}, {"C"}},                       // the only space
        {{}, std::nullopt, {"C", "D"}, {}},                     // two or more: nothing
        {{"Z"}, std::nullopt, {}, {}},
        {{"A"}, std::string(""), {"A"}, {"A"}},                 // an empty route id counts as none
    };
    for (const Row& r : rows) EXPECT_EQ(resolveCaseSpaceDefault(r.remembered, r.route, r.postable), r.expected);
}

TEST(CreateCaseSpaceDefault, PostableSpacesAreTheRolesRootFirstGroupAfterGroup) {
    SpaceTreeGroup one{rulesSpace("r1", true), {rulesSpace("c1", false), rulesSpace("c2", true)}};
    SpaceTreeGroup two{rulesSpace("r2", false), {rulesSpace("c3", true)}};
    std::vector<std::string> ids;
    for (const SpaceModel& s : postableSpaces({one, two})) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"r1", "c2", "c3"}));
}

TEST(CreateCaseAudience, SummaryTexts) {
    struct Row {
        bool featured, inFeed;
        std::optional<std::string> name;
        int count;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {false, false, std::nullopt, 0, "No space picked"},
        {false, true, std::nullopt, 0, "The Quorvane feed"},
        {false, true, std::string("Endo club"), 1, "Endo club and the Quorvane feed"},
        {false, false, std::nullopt, 1, "your space only"},
        {false, false, std::nullopt, 3, "3 spaces only"},
        {true, false, std::string("Endo club"), 1, "Endo club only. Featured on your profile"},
        {true, true, std::nullopt, 0, "The Quorvane feed. Featured on your profile"},
    };
    for (const Row& r : rows) EXPECT_EQ(caseAudienceSummary(r.featured, r.inFeed, r.name, r.count), r.expected);
}

TEST(CreateCaseReadiness, MissingSentence) {
    struct Row {
        bool attested, story, destination, photos, procedure, toothMissing;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {false, false, false, false, false, false,
         "Add a photo or a description, pick a procedure, pick a space or show it in the feed."},
        {false, false, false, true, false, false,
         "Confirm the photos are de-identified, pick a procedure, pick a space or show it in the feed."},
        {true, false, true, true, true, true, "Pick a tooth for this code."},
        {false, true, true, false, true, false, ""},
        {true, true, true, true, true, false, ""},
    };
    for (const Row& r : rows) {
        const auto missing =
            missingCreateCaseRequirements(r.attested, r.story, r.destination, r.photos, r.procedure, r.toothMissing);
        EXPECT_EQ(createCaseMissingSentence(missing), r.expected);
    }
}

TEST(CreateCaseMessages, JoinsAndCounts) {
    EXPECT_EQ(joinSpaceNames({}), "");
    EXPECT_EQ(joinSpaceNames({"A"}), "A");
    EXPECT_EQ(joinSpaceNames({"A", "B"}), "A and B");
    EXPECT_EQ(joinSpaceNames({"A", "B", "C"}), "A, B and C");
    EXPECT_EQ(photoUploadFailureMessage(1), "1 photo couldn't upload.");
    EXPECT_EQ(photoUploadFailureMessage(2), "2 photos couldn't upload.");
    EXPECT_EQ(partialPostMessage({"Endo club"}, 3), "Posted to 2 of 3 spaces. Couldn't post to Endo club.");
}

TEST(CreateCaseMessages, TheNoticeAfterACreate) {
    struct Row {
        CreateCaseOutcome outcome;
        std::string message;
        int seconds;
        std::string action;
        // The notice says the photos are uploading and goes once they settle.
        bool whileUploading = false;
    };
    const std::vector<Row> rows = {
        {{.hadPhotos = true}, "Case created. Your photos are uploading.", 4, "", true},
        {{.hadPhotos = false}, "Case created.", 4, ""},
        {{.failedSpaceNames = {"Endo club"}, .hadPhotos = true, .spaceCount = 3, .canRetry = true},
         "Posted to 2 of 3 spaces. Couldn't post to Endo club.", 6, "Retry"},
        {{.failedSpaceNames = {"A", "B"}, .failedPhotoUploads = 1, .spaceCount = 3},
         "Posted to 1 of 3 spaces. Couldn't post to A and B. 1 photo couldn't upload.", 6, ""},
        {{.failedPhotoUploads = 2, .hadPhotos = true}, "2 photos couldn't upload. Open the case and add them again.", 6,
         ""},
        {{.importedDraftsLeft = 1}, "Case created. 1 imported draft left.", 6, "Open next"},
        {{.importedDraftsLeft = 3}, "Case created. 3 imported drafts left.", 6, "Open next"},
    };
    for (const Row& r : rows) {
        const CreateCaseNotice n = createCaseNotice(r.outcome);
        EXPECT_EQ(n.message, r.message);
        EXPECT_EQ(n.duration, std::chrono::seconds(r.seconds)) << r.message;
        EXPECT_EQ(n.actionLabel, r.action) << r.message;
        EXPECT_EQ(n.whileUploading, r.whileUploading) << r.message;
    }
}

TEST(CreateCaseDraftSite, ReadFromTheDraftObject) {
    struct Row {
        Json object;
        std::optional<std::string> expected;  // toString of the site
    };
    const std::vector<Row> rows = {
        {Json{{"value", "3"}, {"label", "old"}, {"mode", "tooth"}, {"values", {"3", "40", "x"}}},
         std::string("ToothSiteSelection(tooth: 3)")},
        {Json{{"value", "40"}, {"label", "#40"}, {"mode", "tooth"}, {"values", {"40"}}}, std::nullopt},
        {Json{{"value", " 5 "}, {"label", "x"}, {"mode", "tooth"}, {"values", {" 5 ", "4"}}},
         std::string("ToothSiteSelection(tooth: 4,5)")},
        {Json{{"value", "UR"}, {"label", "Upper right"}, {"mode", "quadrant"}},
         std::string("ToothSiteSelection(quadrant: UR)")},
        {Json{{"value", "UR"}, {"label", "Upper right"}, {"mode", "mouth"}}, std::nullopt},
        {Json{{"value", 3}, {"label", "#3"}, {"mode", "tooth"}}, std::nullopt},
        {Json{{"label", "#3"}, {"mode", "tooth"}}, std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const Row& r : rows) {
        const auto site = siteFromDraftObject(r.object);
        EXPECT_EQ(site ? std::optional<std::string>(site->toString()) : std::nullopt, r.expected) << r.object.dump();
    }
    // Teeth get a fresh label, never the stored one.
    const auto teeth = siteFromDraftObject(Json{{"value", "3"}, {"label", "stale"}, {"mode", "tooth"}});
    ASSERT_TRUE(teeth);
    EXPECT_NE(teeth->label(), "stale");
    // What the page writes reads back as it was.
    const ToothSiteSelection two = ToothSiteSelection::teeth({8, 9});
    EXPECT_EQ(siteFromDraftObject(siteDraftObject(two)), std::optional<ToothSiteSelection>(two));
}

TEST(CreateCaseDraftSite, AMalformedCodeObjectGivesNone) {
    EXPECT_FALSE(codeFromDraftObject(Json{{"code", 7}}));
    EXPECT_FALSE(codeFromDraftObject(Json::array()));
}

TEST(CreateCaseDraftTitle, ATypedTitleIsKeptAndAnOlderDraftHasNone) {
    CaseDraft d;
    d.savedAt = platform::DateTime::utc(2026, 12, 1, 9);
    d.title = "Calcified MB2, #3";
    EXPECT_FALSE(d.isEmpty()) << "a typed title alone is work worth keeping";
    const Json json = d.toJson();
    EXPECT_EQ(json.at("title"), "Calcified MB2, #3");
    EXPECT_EQ(json.at("titleEdited"), true);
    const auto back = CaseDraft::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, d.title);

    Json older = json;
    older.erase("title");
    older.erase("titleEdited");
    ASSERT_TRUE(CaseDraft::fromJson(older));
    EXPECT_FALSE(CaseDraft::fromJson(older)->title);
    Json notTyped = json;
    notTyped["titleEdited"] = false;
    EXPECT_FALSE(CaseDraft::fromJson(notTyped)->title);
}

TEST(CreateCaseImportDrafts, MarkTakeAndRemove) {
    CaseImportDrafts drafts;
    drafts.add({.id = "a", .source = CaseImportSource::instagramExport, .caption = "one"});
    drafts.add({.id = "b", .source = CaseImportSource::instagramExport, .caption = "two"});
    EXPECT_FALSE(drafts.takePending());
    drafts.markPending("nope");
    EXPECT_FALSE(drafts.takePending());
    drafts.markPending("b");
    auto taken = drafts.takePending();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->caption, "two");
    EXPECT_FALSE(drafts.takePending()) << "taking clears the mark";
    drafts.markPending("a");
    drafts.remove("a");
    EXPECT_FALSE(drafts.takePending()) << "removing a draft drops its mark";
    ASSERT_EQ(drafts.drafts().size(), 1u);
    EXPECT_EQ(drafts.drafts()[0].id, "b");
}

TEST(CreateCaseLeave, TextsFollowWhetherADraftIsStored) {
    EXPECT_EQ(caseLeaveTexts(false).title, "Discard this case?");
    EXPECT_FALSE(caseLeaveTexts(false).keepLabel);
    EXPECT_EQ(caseLeaveTexts(true).title, "Leave this case?");
    EXPECT_EQ(caseLeaveTexts(true).keepLabel, std::optional<std::string>("Keep draft"));
    EXPECT_EQ(missingDraftPhotosMessage(1), "1 photo from your draft is no longer on this device. Add it again.");
    EXPECT_EQ(missingDraftPhotosMessage(2), "2 photos from your draft are no longer on this device. Add them again.");
}

}  // namespace
