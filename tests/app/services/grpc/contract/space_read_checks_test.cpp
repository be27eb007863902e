#include "app/services/grpc/contract/space_read_checks.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using vorn::v1::ListNotificationsResponse;

vorn::v1::Notification notification(const std::string& id, const std::string& receiver = "me") {
    vorn::v1::Notification n;
    n.set_id(id);
    n.set_receiver_id(receiver);
    n.mutable_created_at()->set_seconds(1);
    return n;
}

ListNotificationsResponse notificationPage(std::vector<vorn::v1::Notification> entries, const std::string& next = "") {
    ListNotificationsResponse p;
    for (auto& n : entries) *p.add_notifications() = n;
    p.set_next_page_token(next);
    return p;
}

const SpaceReadFailure* failureOf(const NotificationPageRead& r) { return std::get_if<SpaceReadFailure>(&r); }

TEST(NotificationPage, ASoundPageIsAccepted) {
    PageTokenSequence listing;
    auto r = checkNotificationPage(notificationPage({notification("n1"), notification("n2")}, "t1"), 20, "me", listing);
    ASSERT_TRUE(std::holds_alternative<CheckedNotificationPage>(r));
    EXPECT_TRUE(std::get<CheckedNotificationPage>(r).withoutCreatedAt.empty());
    EXPECT_EQ(listing.nextToken(), "t1");
    EXPECT_EQ(notificationPageRequest(20, listing).page_token(), "t1");
}

TEST(NotificationPage, TheFirstRequestCarriesNoToken) {
    PageTokenSequence listing;
    auto r = notificationPageRequest(20, listing);
    EXPECT_EQ(r.page_size(), 20);
    EXPECT_FALSE(r.has_page_token());
    EXPECT_FALSE(r.has_is_read());
}

TEST(NotificationPage, AnEntryWithoutTimeIsReported) {
    PageTokenSequence listing;
    auto n = notification("n1");
    n.clear_created_at();
    auto r = checkNotificationPage(notificationPage({n}), 20, "me", listing);
    ASSERT_TRUE(std::holds_alternative<CheckedNotificationPage>(r));
    EXPECT_EQ(std::get<CheckedNotificationPage>(r).withoutCreatedAt, std::vector<std::string>{"n1"});
}

TEST(NotificationPage, MalformedPages) {
    std::vector<vorn::v1::Notification> many;
    for (int i = 0; i < 21; ++i) many.push_back(notification("n" + std::to_string(i)));
    vorn::v1::Notification noId;
    noId.set_receiver_id("me");
    vorn::v1::Notification noReceiver;
    noReceiver.set_id("n1");
    struct Case {
        const char* name;
        ListNotificationsResponse page;
    };
    std::vector<Case> cases = {
        {"21 entries for 20", notificationPage(many)},
        {"without id", notificationPage({noId})},
        {"empty id", notificationPage({notification("")})},
        {"without receiver", notificationPage({noReceiver})},
        {"the same id twice", notificationPage({notification("n1"), notification("n1")})},
        {"token on an empty page", notificationPage({}, "t1")},
    };
    for (const auto& c : cases) {
        PageTokenSequence listing;
        auto r = checkNotificationPage(c.page, 20, "me", listing);
        auto* f = failureOf(r);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->fault, SpaceReadFault::malformed) << c.name;
    }
}

TEST(NotificationPage, RepeatedTokensAreMalformed) {
    PageTokenSequence listing;
    ASSERT_TRUE(std::holds_alternative<CheckedNotificationPage>(
        checkNotificationPage(notificationPage({notification("n1")}, "t1"), 20, "me", listing)));
    auto again = checkNotificationPage(notificationPage({notification("n2")}, "t1"), 20, "me", listing);
    ASSERT_NE(failureOf(again), nullptr);
    EXPECT_EQ(failureOf(again)->fault, SpaceReadFault::malformed);
}

TEST(NotificationPage, AnotherMembersNotificationIsAnIdentityMismatch) {
    PageTokenSequence listing;
    auto r = checkNotificationPage(notificationPage({notification("n1", "someone")}), 20, "me", listing);
    ASSERT_NE(failureOf(r), nullptr);
    EXPECT_EQ(failureOf(r)->fault, SpaceReadFault::identityMismatch);
}

TEST(NotificationPage, AnInBandErrorFailsTheRead) {
    PageTokenSequence listing;
    auto p = notificationPage({notification("n1")});
    p.set_error("internal");
    auto r = checkNotificationPage(p, 20, "me", listing);
    ASSERT_TRUE(std::holds_alternative<InBandError>(r));
    EXPECT_FALSE(std::get<InBandError>(r).canonical.has_value());
}

vorn::v1::Follow follow(const std::string& following) {
    vorn::v1::Follow f;
    f.set_follower_id("x");
    f.set_following_id(following);
    return f;
}

TEST(Followers, EveryEntryMustBeForTheIdentifierAskedFor) {
    vorn::v1::ListFollowersResponse r;
    *r.add_follows() = follow("u1");
    auto ok = readFollowers(r, "u1");
    ASSERT_TRUE(std::holds_alternative<std::vector<vorn::v1::Follow>>(ok));
    EXPECT_EQ(std::get<0>(ok).size(), 1u);
    *r.add_follows() = follow("u2");
    EXPECT_TRUE(std::holds_alternative<SpaceReadFailure>(readFollowers(r, "u1")));
}

vorn::v1::BatchListFollowersResponse batch(std::vector<std::pair<std::string, std::vector<std::string>>> lists) {
    vorn::v1::BatchListFollowersResponse r;
    for (auto& [id, follows] : lists) {
        auto* l = r.add_lists();
        l->set_following_id(id);
        for (auto& f : follows) *l->add_follows() = follow(f);
    }
    return r;
}

TEST(BatchFollowers, OneListPerIdentifierAskedFor) {
    auto r = readBatchFollowers(batch({{"u2", {"u2"}}, {"u1", {}}}), {"u1", "u2"});
    ASSERT_EQ(r.index(), 0u);
    auto& map = std::get<0>(r);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(map.at("u1").empty());
    EXPECT_EQ(map.at("u2").size(), 1u);
}

TEST(BatchFollowers, MalformedAnswers) {
    struct Case {
        const char* name;
        vorn::v1::BatchListFollowersResponse response;
    };
    std::vector<Case> cases = {
        {"one list for two", batch({{"u1", {}}})},
        {"three lists for two", batch({{"u1", {}}, {"u2", {}}, {"u3", {}}})},
        {"two lists for one identifier", batch({{"u1", {}}, {"u1", {}}})},
        {"a list not asked for", batch({{"u1", {}}, {"u9", {}}})},
        {"an entry of another identifier", batch({{"u1", {"u2"}}, {"u2", {}}})},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(std::holds_alternative<SpaceReadFailure>(readBatchFollowers(c.response, {"u1", "u2"}))) << c.name;
}

TEST(Writes, JudgedByTheErrorAlone) {
    EXPECT_EQ(judgeWrite("").result, WriteResult::changed);
    EXPECT_FALSE(judgeWrite("").error.has_value());
    EXPECT_EQ(judgeWrite("not_found").result, WriteResult::unchanged);
    EXPECT_EQ(judgeWrite("Permission Denied").result, WriteResult::unchanged);
    auto failed = judgeWrite("invalid_argument");
    EXPECT_EQ(failed.result, WriteResult::failed);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(failed.error->canonical, CanonicalReason::invalidArgument);
    EXPECT_EQ(judgeWrite("boom").result, WriteResult::failed);
}

}  // namespace
}  // namespace quorvane
