#include <gtest/gtest.h>

#include "app/api/endpoints.h"

using quorvane::Endpoints;

TEST(EndpointsTest, BuildersPutArgumentsInTheirPlaces) {
    struct Case {
        std::string got, want;
    };
    for (const Case& c : std::vector<Case>{
             {Endpoints::photosByParentLast("p1"), "/photos/parent/p1/last"},
             {Endpoints::document("d1"), "/documents/d1"},
             {Endpoints::dropItemConfirm("i1"), "/api/drop/items/i1/confirm"},
             {Endpoints::dropItemRetype("i1"), "/api/drop/items/i1/retype"},
             {Endpoints::dropItemDismiss("i/1"), "/api/drop/items/i%2F1/dismiss"},
             {Endpoints::dropItemUndo("i1"), "/api/drop/items/i1/undo"},
             {Endpoints::dropBatchConfirm("b1"), "/api/drop/batches/b1/confirm"},
             {Endpoints::markChatAsRead("u1", "c1"), "/chat/messages/mark_read/u1/c1"},
             {Endpoints::unreadCountByChatId("u1", "c1"), "/chat/messages/unread_count/u1/c1"},
             {Endpoints::spacePollVote("s1", "p1"), "/spaces/s1/polls/p1/vote"},
             {Endpoints::spacePortfolio("s1", "m1"), "/api/spaces/s1/members/m1/portfolio"},
             {Endpoints::space("s/1"), "/spaces/s%2F1"},
             {Endpoints::spaceMembers("s1"), "/api/spaces/s1/members"},
             {Endpoints::spaceMember("s1", "u?1"), "/api/spaces/s1/members/u%3F1"},
             {Endpoints::spaceOwner("s1"), "/api/spaces/s1/owner"},
             {Endpoints::spaceMembership("s1", "u1"), "/api/spaces/s1/membership/u1"},
             {Endpoints::userSpaces(".."), "/users/%2E%2E/spaces"},
             {Endpoints::userMembershipById("u1", "m1"), "/api/users/u1/memberships/by-id/m1"},
             {Endpoints::organizationMembersById("o1"), "/organizations/members/by_org/o1"},
             {Endpoints::connectAccept("r1"), "/follows/connect/r1/accept"},
             {Endpoints::meSessionById("s 1"), "/sso/me/sessions/s%201"},
             {Endpoints::publicInviteVerificationConfirm("i1"), "/public/invites/i1/verification/confirm"},
             {Endpoints::cdtStagesByCode("D0150"), "/cdt-codes/D0150/stages"},
             {Endpoints::aiPlanCancel("p/1"), "/ai/plans/p%2F1/cancel"},
             {Endpoints::aiPlanResume("p1"), "/ai/plans/p1/resume"},
             {Endpoints::aiPlanAdvance("p1"), "/ai/plans/p1/advance"},
         })
        EXPECT_EQ(c.got, c.want);
}

TEST(EndpointsTest, IdsNeverChangeThePathOrQuery) {
    EXPECT_EQ(Endpoints::aiToolExecute("a/b c"), "/ai/tools/a%2Fb%20c/execute");
    EXPECT_EQ(Endpoints::document("a/b c"), "/documents/a%2Fb%20c");
    EXPECT_EQ(Endpoints::document("x?admin=1#f"), "/documents/x%3Fadmin%3D1%23f");
    EXPECT_EQ(Endpoints::userRecordById(".."), "/users/%2E%2E");
    EXPECT_EQ(Endpoints::spaceJoin("."), "/spaces/%2E/join");
    EXPECT_EQ(Endpoints::publicHandle("dr.smith"), "/public/handles/dr.smith");
    EXPECT_EQ(Endpoints::meBlockById("100%"), "/users/me/blocks/100%25");
}

TEST(EndpointsTest, ChatRoomCompositeAddsTheIncludeList) {
    EXPECT_EQ(Endpoints::chatRoomComposite("r1", {"members", "messages"}), "/chat/chat_rooms/r1?include=members,messages");
    EXPECT_EQ(Endpoints::chatRoomComposite("r1", {"members", "members"}), "/chat/chat_rooms/r1?include=members,members");
    EXPECT_EQ(Endpoints::chatRoomComposite("r1", {}), "/chat/chat_rooms/r1");
    EXPECT_EQ(Endpoints::chatRoomComposite("r1", {"a&b=c"}), "/chat/chat_rooms/r1?include=a%26b%3Dc");
}

TEST(EndpointsTest, WebAppBaseIsDerivedFromTheApiHost) {
    EXPECT_EQ(Endpoints::appBaseUrlFor("https://api.quorvane.com"), "https://app.quorvane.com");
    EXPECT_EQ(Endpoints::appBaseUrlFor("https://dev.api.quorvane.com/v1"), "https://dev.app.quorvane.com/v1");
    EXPECT_EQ(Endpoints::appBaseUrlFor("https://api.example.com:8443/api"), "https://app.example.com:8443/api");
    EXPECT_EQ(Endpoints::appBaseUrlFor("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
}

TEST(EndpointsTest, PublicLinks) {
    const std::string app = "https://app.example.com";
    EXPECT_EQ(Endpoints::publicSpaceLinkOn(app, std::string("  Perio_Club "), "s1"), app + "/@perio_club");
    EXPECT_EQ(Endpoints::publicSpaceLinkOn(app, std::string("   "), "s1"), app + "/space/s1");
    EXPECT_EQ(Endpoints::publicSpaceLinkOn(app, std::nullopt, "s1"), app + "/space/s1");
    EXPECT_EQ(Endpoints::publicProfileLinkOn(app, "dr smith"), app + "/@dr%20smith");
    EXPECT_EQ(Endpoints::publicCaseUuidLinkOn(app, "c-1"), app + "/case/c-1");
    EXPECT_EQ(Endpoints::publicCaseShortLinkOn(app, "Ab3"), app + "/c/Ab3");
    EXPECT_EQ(Endpoints::publicCaseShortLink("x").rfind(Endpoints::appBaseUrl(), 0), 0u);
}
