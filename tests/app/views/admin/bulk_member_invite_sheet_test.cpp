// The bulk invite sheet's rules and texts as tables: what a space offers,
// each review tile's lines, the summaries and banners, and the batches of
// fifty with one outcome per person whatever became of its batch.
#include "app/views/admin/widgets/bulk_member_invite_sheet.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Sheet = BulkMemberInviteSheet;

std::vector<BulkInvitePreviewRow> review(const std::string& input, bool school = false, bool course = false,
                                         std::unordered_set<std::string> members = {},
                                         std::vector<std::string> domains = {}) {
    const auto types = Sheet::_roleChoices(school);
    const std::optional<MemberTypeCopy> defaultType =
        school ? std::optional<MemberTypeCopy>(MemberTypeCopy::dentalStudent) : std::nullopt;
    return buildBulkInvitePreview(domains, types, "member", defaultType, course, school, members, {},
                                  parseBulkInviteInput(input));
}

TEST(BulkInviteSheetTexts, KeysProgressAndLabels) {
    EXPECT_EQ(Sheet::previewRowKey(3), "bulkInvite.preview.3");
    EXPECT_EQ(Sheet::resultRowKey(0), "bulkInvite.result.0");
    EXPECT_EQ(Sheet::sendLabel(1), "Send 1 invite");
    EXPECT_EQ(Sheet::sendLabel(3), "Send 3 invites");
    EXPECT_EQ(Sheet::_roleChoices(true), (std::vector<MemberTypeCopy>{MemberTypeCopy::faculty,
                                                                      MemberTypeCopy::dentalResident,
                                                                      MemberTypeCopy::dentalStudent,
                                                                      MemberTypeCopy::dentalStaff}));
    EXPECT_EQ(Sheet::_roleChoices(false), (std::vector<MemberTypeCopy>{MemberTypeCopy::dentist, MemberTypeCopy::dentalStaff}));
    EXPECT_EQ(Sheet::_roleLabel(MemberTypeCopy::dentalStudent, true), "Student");
    EXPECT_EQ(Sheet::_roleLabel(MemberTypeCopy::dentalStaff, false), MemberTypeCopy(MemberTypeCopy::dentalStaff).label());
    EXPECT_EQ(Sheet::_domains({" @UMich.edu ", "", "  "}), (std::vector<std::string>{"umich.edu"}));
}

TEST(BulkInviteSheetTexts, TilesSayWhatEachRowCarriesAndWhyOneIsSkipped) {
    const auto course = review("a@x.edu,faculty\nb@x.edu,faculty,member\nc@x.edu,student", true, true);
    EXPECT_EQ(Sheet::_accessLabel(course[0]), "Admin (course faculty default)");
    EXPECT_EQ(Sheet::_accessLabel(course[1]), "Member");
    const auto school = review("a@x.edu,faculty", true, false);
    EXPECT_EQ(Sheet::_accessLabel(school[0]), "Member (faculty)");
    const auto practice = review("email,type\na@x.edu,\nb@x.edu,student\nc@x.edu,manager\nbad,\nA@x.edu,");
    EXPECT_EQ(practice[0].memberType, std::nullopt) << "no default: \"No member type\", and sendable";
    EXPECT_EQ(Sheet::_previewIssueText(practice[0]), std::nullopt);
    EXPECT_EQ(Sheet::_previewIssueText(practice[1]), "Member type not offered in this space");
    EXPECT_EQ(Sheet::_previewIssueText(practice[2]), "Member type \"manager\" not recognized");
    EXPECT_EQ(Sheet::_previewIssueText(practice[3]), "Not a valid email address");
    EXPECT_EQ(Sheet::_previewIssueText(practice[4]), "Duplicate of an earlier row");
    EXPECT_EQ(Sheet::previewSummary(practice), "1 ready to send \u00b7 4 will be skipped");
    EXPECT_EQ(Sheet::previewSummary(review("a@x.edu")), "1 ready to send");
}

TEST(BulkInviteSheetTexts, TheOffDomainBannerCountsOnlySendableRows) {
    const std::vector<std::string> domains{"umich.edu"};
    const auto rows = review("a@gmail.com\nb@yahoo.com\nc@umich.edu\nbad@", false, false, {}, domains);
    EXPECT_EQ(Sheet::offDomainBanner(rows, domains),
              "2 addresses are outside umich.edu. The server will reject them unless you are a Quorvane admin.");
    const auto one = review("a@gmail.com", false, false, {}, domains);
    EXPECT_EQ(Sheet::offDomainBanner(one, domains),
              "1 address is outside umich.edu. The server will reject it unless you are a Quorvane admin.");
    EXPECT_EQ(Sheet::offDomainBanner(review("a@gmail.com"), {}), std::nullopt);
    EXPECT_EQ(Sheet::offDomainLine({"umich.edu", "med.umich.edu"}), "Not a umich.edu / med.umich.edu address");
}

TEST(BulkInviteSheetBatches, OneHundredAndTwentyGoAsFiftyFiftyAndTwenty) {
    const auto batches = Sheet::batchesOf(120);
    ASSERT_EQ(batches.size(), 3u);
    std::vector<std::string> progress;
    for (auto [start, end] : batches) progress.push_back(Sheet::sendingProgress(start + 1, end, 120));
    EXPECT_EQ(progress, (std::vector<std::string>{"Sending 1-50 of 120", "Sending 51-100 of 120",
                                                  "Sending 101-120 of 120"}));
    EXPECT_EQ(Sheet::batchesOf(50).size(), 1u);
    EXPECT_EQ(Sheet::batchesOf(51), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 50}, {50, 51}}));
    EXPECT_TRUE(Sheet::batchesOf(0).empty());
}

TEST(BulkInviteSheetBatches, ABlankNoteGivesEachPersonTheirOwnAndTheSchoolGoesWithEveryBatch) {
    const auto rows = review("email,first name,type\na@x.edu,Ana,student\nb@x.edu,,faculty", true, true);
    const auto own = Sheet::requestRows(rows, "  ", "Periodontics 101");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].inviterMessage, defaultInviteNote(std::string_view("Ana"), MemberTypeCopy::dentalStudent,
                                                       "Periodontics 101"));
    EXPECT_EQ(own[1].inviterMessage, defaultInviteNote(std::nullopt, MemberTypeCopy::faculty, "Periodontics 101"));
    EXPECT_EQ(own[0].memberType, "dental_student");
    EXPECT_EQ(own[1].roleOnAccept, "admin") << "course faculty";
    const auto shared = Sheet::requestRows(rows, "Welcome to the course", "Periodontics 101");
    EXPECT_EQ(shared[0].inviterMessage, std::nullopt);
    BulkInviteSpace space;
    space.facultyDentalSchoolId = "school-1";
    space.facultyDentalSchoolName = "  University of Michigan  ";
    EXPECT_EQ(Sheet::facultySchoolRecord(space)->dump(), R"({"name":"University of Michigan","id":"school-1"})");
    space.facultyDentalSchoolName = " ";
    EXPECT_EQ(Sheet::facultySchoolRecord(space), std::nullopt);
}

TEST(BulkInviteSheetBatches, EveryRowGetsAnOutcomeWhateverBecameOfItsBatch) {
    const auto rows = review("a@x.edu\nb@x.edu\nc@x.edu");
    // Unreachable, refused with and without a message, and any other failure.
    EXPECT_EQ(Sheet::batchError(false, nullptr), Sheet::kUnreachable);
    EXPECT_EQ(Sheet::batchError(true, nullptr), "");
    EXPECT_EQ(Sheet::batchError(false, std::make_exception_ptr(InviteRequestException(403, std::string(" Not yours. ")))),
              "Not yours.");
    EXPECT_EQ(Sheet::batchError(false, std::make_exception_ptr(InviteRequestException(400, std::string("  ")))),
              Sheet::kRefused);
    EXPECT_EQ(Sheet::batchError(false, std::make_exception_ptr(std::runtime_error("x"))), Sheet::kNotSent);
    const auto dropped = Sheet::outcomesOf(rows, std::nullopt, std::string(Sheet::kUnreachable));
    ASSERT_EQ(dropped.size(), 3u);
    for (const auto& o : dropped)
        EXPECT_EQ(Sheet::resultLine(o).text, "Failed: Could not reach the server. Try again.");
    EXPECT_EQ(Sheet::resultsSummary(dropped), "0 sent \u00b7 3 failed");

    BatchSpaceInviteResult answer;
    answer.rows = {{2, BatchSpaceInviteStatus::alreadyInvited, false, std::nullopt},
                   {0, BatchSpaceInviteStatus::sent, false, std::nullopt}};
    const auto answered = Sheet::outcomesOf(rows, answer, std::nullopt);
    EXPECT_EQ(Sheet::resultLine(answered[0]).text, "Invite created, email not delivered. Resend from the invites list.");
    EXPECT_EQ(Sheet::resultLine(answered[1]).text, "Failed: No result returned for this row.");
    EXPECT_EQ(Sheet::resultLine(answered[2]).text, "Already invited");
    EXPECT_EQ(Sheet::resultsSummary(answered), "1 sent \u00b7 1 skipped \u00b7 1 failed");
    EXPECT_EQ(Sheet::notDeliveredBanner(answered),
              "1 invite was created but the email was not delivered. Resend from the invites list.");

    const std::pair<BatchSpaceInviteRowResult, std::string> lines[] = {
        {{0, BatchSpaceInviteStatus::sent, true, std::nullopt}, "Sent"},
        {{0, BatchSpaceInviteStatus::alreadyMember, false, std::nullopt}, "Already a member"},
        {{0, BatchSpaceInviteStatus::domainRejected, false, std::nullopt}, "Failed: email domain not allowed"},
        {{0, BatchSpaceInviteStatus::failed, false, std::string("Only the owner can")}, "Failed: Only the owner can"},
        {{0, BatchSpaceInviteStatus::invalid, false, std::nullopt}, "Failed: could not create invite"},
    };
    for (const auto& [result, text] : lines)
        EXPECT_EQ(Sheet::resultLine({rows[0], result, std::nullopt}).text, text) << text;
}

TEST(BulkInviteSheetReview, RemovingTheFirstOfTwoEqualAddressesMakesTheSecondSendable) {
    auto drafts = parseBulkInviteInput("same@x.edu\nsame@x.edu");
    auto before = buildBulkInvitePreview({}, Sheet::_roleChoices(false), "member", std::nullopt, false, false, {}, {},
                                         drafts);
    EXPECT_EQ(before[1].issue, BulkInviteRowIssue::duplicate);
    drafts.erase(drafts.begin());
    auto after = buildBulkInvitePreview({}, Sheet::_roleChoices(false), "member", std::nullopt, false, false, {}, {},
                                        drafts);
    EXPECT_EQ(after[0].issue, BulkInviteRowIssue::none);
}

}  // namespace
}  // namespace quorvane
