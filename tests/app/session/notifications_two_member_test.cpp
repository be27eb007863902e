// Member A's notifications while A signs out and member B signs in: the
// controller runs as the app starts it (the notifications wiring's session
// slot, run by the root) over the real repository and a loopback server.
// A's list, and A's poll still on the wire at the switch, never reach B;
// B's first build shows the loading state before B's own list.
#include "tests/app/session/two_member_chat_support.h"

#include <algorithm>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/providers/notifications/notification_providers.h"
#include "app/repositories/notifications/notification_repository.h"

namespace quorvane::two_member {
namespace {

using nlohmann::json;

json noticesOf(const std::string& member, int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"id", "notice-" + member + "-" + std::to_string(i)},
                        {"senderId", "someone"},
                        {"receiverId", member},
                        {"type", "follow"},
                        {"referenceId", "ref"},
                        {"secReferenceId", nullptr},
                        {"isRead", false},
                        {"createdAt", "2030-04-01T09:0" + std::to_string(i % 10) + ":00.000Z"},
                        {"subject", nullptr}});
    return list;
}

class NotificationsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get(R"(/notifications/by_user/([^/]+))", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            const std::string member = req.matches[1];
            if (member == kMemberA) aHold.pass();
            res.set_content(noticesOf(member, 3).dump(), "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        std::vector<platform::ProviderOverride> out =
            chatWiringNarrowedTo({}, {"notificationsControllerProvider"});
        EXPECT_EQ(out.size(), 1u) << "the notifications wiring's session slot is missing";
        // The real repository over the session's client, ahead of the fake.
        out.push_back(notificationRepositoryProvider.overrideWith([](platform::Ref ref) {
            return std::static_pointer_cast<NotificationRepository>(
                std::make_shared<NotificationRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt))));
        }));
        return out;
    }
    void TearDown() override {
        aHold.release();
        watching.close();
        root.reset();
        TwoMemberTest::TearDown();
    }

    void startRoot() {
        root = QuorvaneAppController::create(*container);
        const auto running = root->runningServices();
        ASSERT_NE(std::find(running.begin(), running.end(), "notificationsControllerProvider"), running.end());
        watching = platform::listen(*container, notificationsControllerProvider,
                                    [this](const auto*, const platform::AsyncValue<NotificationsState>& v) {
                                        seen.push_back(v);
                                    });
    }
    std::optional<NotificationsState> shown() {
        const auto v = platform::read(*container, notificationsControllerProvider);
        if (v.isLoading() || !v.valueOrNull()) return std::nullopt;
        return *v.valueOrNull();
    }
    bool showsListOf(const std::string& member) {
        const auto s = shown();
        return s && s->status == StateStatus::success && !s->notifications.empty() &&
               s->notifications.front().receiverId == member;
    }

    WireHold aHold;
    std::shared_ptr<QuorvaneAppController> root;
    platform::ProviderSubscription watching;
    std::vector<platform::AsyncValue<NotificationsState>> seen;
};

TEST_F(NotificationsTwoMemberTest, APollOnTheWireAtTheSwitchNeverReachesB) {
    startRoot();
    ASSERT_TRUE(settleOpen([&] { return showsListOf(kMemberA); }));
    // A's poll, held on the wire.
    aHold.hold();
    auto poll = platform::notifier(*container, notificationsControllerProvider)->pollForNotificationUpdates();
    ASSERT_TRUE(settleOpen([&] { return aHold.arrived() == 2; }));

    signOut();
    const std::size_t fromB = seen.size();
    signIn(kMemberB);
    aHold.release();
    ASSERT_TRUE(settleOpen([&] { return showsListOf(kMemberB); }));
    settleFor(std::chrono::seconds(1));

    // Nothing of A's after the switch, and loading before B's list.
    ASSERT_LT(fromB, seen.size());
    bool loadingFirst = false;
    bool sawB = false;
    for (std::size_t i = fromB; i < seen.size(); ++i) {
        const NotificationsState* s = seen[i].valueOrNull();
        const bool loading = seen[i].isLoading() || (s && s->status == StateStatus::loading);
        if (loading && !sawB) loadingFirst = true;
        if (!s) continue;
        for (const auto& n : s->notifications) {
            EXPECT_EQ(n.receiverId, kMemberB) << "A's notification shown to B";
            sawB = true;
        }
    }
    EXPECT_TRUE(loadingFirst) << "B's first build did not show the loading state first";
    const auto s = shown();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->notifications.size(), 3u);
    for (const auto& n : s->notifications) EXPECT_EQ(n.receiverId, kMemberB);
}

}  // namespace
}  // namespace quorvane::two_member
