// The words shown for tool calls and their outcomes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/ai/veska_tool_copy.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

VeskaToolProposal proposal(std::string tool, Json arguments = Json::object(), Json preview = Json::object()) {
    VeskaToolProposal p;
    p.tool = std::move(tool);
    p.arguments = std::move(arguments);
    p.preview = std::move(preview);
    return p;
}

TEST(VeskaToolCopyTest, Headlines) {
    struct Case {
        VeskaToolProposal p;
        std::string headline;
    };
    const std::vector<Case> cases{
        {proposal("save_summary_to_case"), "Save this summary to the case"},
        {proposal("share_case_to_space", {{"space_name", "Args"}}, {{"spaceName", " Endo Forum "}}),
         "Share this case to Endo Forum"},
        {proposal("share_case_to_space"), "Share this case to a space"},
        {proposal("invite_colleague", Json::object(), {{"email", " a@b.test "}}), "Invite a@b.test to a space"},
        {proposal("invite_colleague", {{"space", "Circle"}}, {{"invitee_email", "a@b.test"}}), "Invite a@b.test to Circle"},
        {proposal("invite_colleague"), "Invite a colleague to a space"},
        {proposal("add_follow_up_reminder"), "Add a follow-up reminder to this case"},
        {proposal("post_case_comment"), "Post case comment"},
        {proposal("createCase"), "CreateCase"},
        {proposal("___"), "Run this action"},
    };
    for (const auto& c : cases) EXPECT_EQ(VeskaToolCopy::headline(c.p), c.headline) << c.p.tool;
}

TEST(VeskaToolCopyTest, ConfirmLabelsAndSuccessLines) {
    EXPECT_EQ(VeskaToolCopy::confirmLabel(proposal("set_primary_photo")), "Set cover image");
    EXPECT_EQ(VeskaToolCopy::confirmLabel(proposal("add_follow_up_reminder")), "Confirm");
    EXPECT_EQ(VeskaToolCopy::confirmLabel(proposal("unknown_tool")), "Confirm");
    const VeskaToolResult ok{true, Json::object(), std::nullopt, std::nullopt};
    EXPECT_EQ(VeskaToolCopy::resultLine(ok, proposal("share_case_to_space")), "Shared to the space.");
    EXPECT_EQ(VeskaToolCopy::resultLine(ok, proposal("unknown_tool")), "Done.");
    EXPECT_EQ(VeskaToolCopy::resultLine({true, Json::object(), " Saved 2 ", std::nullopt}, proposal("x")), "Saved 2");
}

TEST(VeskaToolCopyTest, FailureLines) {
    struct Case {
        std::optional<std::string> error;
        std::optional<std::string> summary;
        std::string line;
    };
    const std::vector<Case> cases{
        {"request_failed", std::nullopt, "That didn't go through. Check your connection and try again."},
        {"confirmation_expired", std::nullopt, "This action timed out. Ask Veska again to get a fresh one."},
        {"invalid_confirmation_token", "ignored", "This action timed out. Ask Veska again to get a fresh one."},
        {"forbidden", std::nullopt, "You don't have permission to do that."},
        {"timed_out", std::nullopt, "That took too long to confirm. Check whether it went through before asking again."},
        {std::nullopt, "A summary", "That didn't go through. Try again."},
        {"space_full", " The space is full. ", "The space is full."},
        {"space_full", "  ", "That didn't go through. Try again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VeskaToolCopy::resultLine({false, Json::object(), c.summary, c.error}, proposal("t")), c.line)
            << c.error.value_or("none");
}

TEST(VeskaToolCopyTest, EffectLines) {
    EXPECT_EQ(VeskaToolCopy::effectLine("   ", std::nullopt), VeskaToolCopy::kWriteEffect);
    EXPECT_EQ(VeskaToolCopy::effectLine("Posts a comment.", false), VeskaToolCopy::kReadOnlyEffect);
    EXPECT_EQ(VeskaToolCopy::effectLine(" Posts a comment. ", true), "Posts a comment.");
    EXPECT_EQ(VeskaToolCopy::effectLine(std::nullopt, true), VeskaToolCopy::kWriteEffect);
}

TEST(VeskaToolCopyTest, PreviewRowsHideIdentifiersTokensAndUuids) {
    const Json preview{{"case_id", "1"},
                       {"caseId", "2"},
                       {"spaceIds", Json::array({"3"})},
                       {"confirmation_token", "t"},
                       {"title", "Crown prep"},
                       {"identity", "kept"},
                       {"valid", true},
                       {"paid", 3},
                       {"owner", "0A1B2C3D-0000-4000-8000-00000000000F"},
                       {"note", "see 0a1b2c3d-0000-4000-8000-00000000000f"},
                       {"space", {{"id", "x"}}},
                       {"people", Json::array({{{"name", "A"}}, {{"displayName", "B"}}, {{"title", "C"}}, {{"label", "D"}},
                                               {{"space_name", "E"}}})},
                       {"nobody", Json::array({{{"id", "x"}}})}};
    const auto rows = VeskaToolCopy::previewRows(preview, false);
    const std::vector<VeskaPreviewRow> expected{{"Title", "Crown prep"},
                                                {"Identity", "kept"},
                                                {"Valid", "Yes"},
                                                {"Paid", "3"},
                                                {"Note", "see 0a1b2c3d-0000-4000-8000-00000000000f"},
                                                {"People", "A, B, C and 2 more"}};
    EXPECT_EQ(rows, expected);
}

TEST(VeskaToolCopyTest, OptionListsHiddenOnlyWhenAsked) {
    const Json one{{"options", Json::array({"Only"})}};
    const Json two{{"options", Json::array({"A", "B"})}};
    EXPECT_TRUE(VeskaToolCopy::previewRows(one, true).empty());
    EXPECT_EQ(VeskaToolCopy::previewRows(one, false), (std::vector<VeskaPreviewRow>{{"Options", "Only"}}));
    EXPECT_EQ(VeskaToolCopy::previewRows(two, true), (std::vector<VeskaPreviewRow>{{"Options", "A, B"}}));
}

TEST(VeskaToolCopyTest, HumanizedNamesAndFormattedValues) {
    struct Case {
        std::string key;
        std::string field;
    };
    for (const auto& c : std::vector<Case>{{"primaryCdtCode", "Primary cdt code"}, {"due_date", "Due date"},
                                           {"displayName", "Display name"}, {"a.b--c", "A b c"}, {"___", "___"}})
        EXPECT_EQ(VeskaToolCopy::humanizeFieldName(c.key), c.field);
    EXPECT_EQ(VeskaToolCopy::humanizeToolName(" post__case-comment "), "Post case comment");
    EXPECT_EQ(VeskaToolCopy::formatFieldValue(Json::array({"  x  ", "", true})), "x, Yes");
    EXPECT_EQ(VeskaToolCopy::formatFieldValue(nullptr), "");
    EXPECT_EQ(VeskaToolCopy::formatFieldValue(false), "No");
    EXPECT_EQ(VeskaToolCopy::formatFieldValue(2.5), "2.5");
}

}  // namespace
}  // namespace quorvane
