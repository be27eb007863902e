#include "app/services/grpc/contract/invite_reading.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(InviteStatus, FlagsFirstThenTheListedStatus) {
    struct Row {
        bool accepted;
        bool declined;
        const char* status;
        const char* resolved;
    };
    for (const Row& row : {
             Row{true, false, "pending", "accepted"},
             Row{false, true, "expired", "declined"},
             Row{true, true, "pending", "accepted"},
             Row{false, false, "pending", "pending"},
             Row{false, false, "expired", "expired"},
             Row{false, false, "cancelled", "cancelled"},
             Row{false, false, "accepted", "accepted"},
             Row{false, false, "revoked", "cancelled"},
             Row{false, false, "", "cancelled"},
             Row{false, false, "Pending", "cancelled"},
         })
        EXPECT_EQ(resolveInviteStatus(row.accepted, row.declined, row.status), row.resolved) << row.status;
}

TEST(SpaceInvites, AnErrorReadsAsAnEmptyList) {
    struct Row {
        const char* error;
        std::size_t invites;
    };
    for (const Row& row : {Row{"", 2}, Row{"not_found", 0}, Row{"permission_denied", 0}, Row{"boom", 0}}) {
        vorn::v1::ListSpaceInvitesResponse response;
        response.set_error(row.error);
        response.add_invites()->set_id("i1");
        response.add_invites()->set_id("i2");
        auto invites = readSpaceInvites(response);
        ASSERT_EQ(invites.size(), row.invites) << row.error;
        if (row.invites) {
            EXPECT_EQ(invites[1].id(), "i2");
        }
    }
    EXPECT_TRUE(readSpaceInvites(vorn::v1::ListSpaceInvitesResponse{}).empty());
}

TEST(AnswerInvite, RequestsForBothAnswers) {
    auto accept = makeAnswerInviteRequest("i1", true);
    EXPECT_EQ(accept.invite_id(), "i1");
    EXPECT_TRUE(accept.has_accepted());
    EXPECT_TRUE(accept.accepted());
    EXPECT_FALSE(accept.has_declined());
    auto decline = makeAnswerInviteRequest("i1", false);
    EXPECT_TRUE(decline.has_accepted());
    EXPECT_FALSE(decline.accepted());
    EXPECT_TRUE(decline.declined());
}

TEST(AnswerInvite, Outcomes) {
    vorn::v1::AnswerInviteResponse r;
    r.set_success(true);
    EXPECT_TRUE(answerInviteSucceeded(r, true));
    EXPECT_FALSE(answerInviteSucceeded(r, false));
    r.set_declined(true);
    EXPECT_TRUE(answerInviteSucceeded(r, false));
    r.set_error("already_exists");
    EXPECT_FALSE(answerInviteSucceeded(r, true));
    EXPECT_FALSE(answerInviteSucceeded(r, false));
}

TEST(ResendInvite, SentOnlyOnSuccessWithoutError) {
    vorn::v1::ResendInviteResponse r;
    EXPECT_EQ(readResendInvite(r), ResendInviteResult{});
    r.set_success(true);
    r.set_email_sent(true);
    EXPECT_EQ(readResendInvite(r), (ResendInviteResult{true, true}));
    r.set_error("failed_precondition");
    EXPECT_EQ(readResendInvite(r), ResendInviteResult{});
}

}  // namespace
}  // namespace quorvane
