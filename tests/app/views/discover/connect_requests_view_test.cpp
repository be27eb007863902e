// The Requests tab in a window: which members are received and sent, the
// tab labels with each member counted once, and each tile's part following
// the status with that member.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/discover/connect_requests_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/discover/discover_test_support.h"
#include "tests/app/views/view_test_support.h"

namespace connect_requests_view_test {
namespace {

using namespace quorvane;

const platform::StateProvider<std::optional<UserModel>> requestsTestMember(
    "requestsTestMember", [](platform::Ref) { return std::optional<UserModel>(); }, platform::Lifetime::kept);

UserModel requestMember(const std::string& id) {
    UserModel m;
    m.id = id;
    m.firstName = "Member";
    m.lastName = id;
    return m;
}

class ListedMembers final : public AllUsersController {
public:
    platform::Future<MemberList> build() override {
        return platform::makeReadyFuture(MemberList({requestMember("a"), requestMember("b"), requestMember("c"),
                                                     requestMember("d"), requestMember("e")}));
    }
};

// a asked me; I asked b; c and I asked each other; d and I follow each other
// with an old request left; e is unrelated. a's request arrives twice.
UserModel requestsMe() {
    UserModel me = requestMember("me");
    me.connectRequests = {discovertest::edge("a", "me"), discovertest::edge("a", "me"), discovertest::edge("me", "b"),
                          discovertest::edge("c", "me"), discovertest::edge("me", "c"), discovertest::edge("d", "me")};
    me.followerModels = {discovertest::edge("d", "me")};
    me.followingModels = {discovertest::edge("me", "d")};
    return me;
}

std::vector<std::string> idsOf(const std::vector<UserModel>& members) {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.id.value_or(""));
    return out;
}

class ConnectRequestsViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            currentUserProvider.overrideWith([](platform::Ref ref) { return ref.watch(requestsTestMember); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<ListedMembers>(); }));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<discovertest::NoLazyMembers>(); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::notifier(*container, requestsTestMember)->setState(requestsMe());
        view = Gtk::make_managed<ConnectRequestsView>(*container);
        window = discovertest::windowWith(*container, *view, 900, 700);
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    ConnectRequestsView* view = nullptr;
};

TEST_F(ConnectRequestsViewTest, ReceivedAndSentFromTheRequestIds) {
    const MemberList all({requestMember("a"), requestMember("b"), requestMember("c"), requestMember("a"),
                          requestMember("d"), requestMember("e"), requestMember("me")});
    const auto lists = connectRequestLists(all, requestsMe());
    EXPECT_EQ(idsOf(lists.received), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(idsOf(lists.sent), (std::vector<std::string>{"b"}));
    EXPECT_EQ(receivedTabLabel(2), "Received (2)");
    EXPECT_EQ(sentTabLabel(0), "Sent (0)");
}

TEST_F(ConnectRequestsViewTest, TheTabsCountEachMemberOnce) {
    ASSERT_EQ(view->tabs().count(), 2u);
    EXPECT_EQ(view->tabs().shownText(0), "Received (2)");
    EXPECT_EQ(view->tabs().shownText(1), "Sent (1)");
    EXPECT_EQ(viewtest::findAll(view, "connect-request-tile").size(), 2u);
    EXPECT_EQ(viewtest::findAll(view, "connect_request_withdraw").size(), 0u);
    view->tabs().tab(1).clicked();
    viewtest::settle(loop);
    EXPECT_EQ(viewtest::findAll(view, "connect_request_withdraw").size(), 1u);
}

TEST_F(ConnectRequestsViewTest, AnAnsweredRequestLeavesTheTab) {
    UserModel me = requestsMe();
    me.connectRequests = {discovertest::edge("me", "b")};
    me.followerModels.push_back(discovertest::edge("a", "me"));
    me.followingModels.push_back(discovertest::edge("me", "a"));
    platform::notifier(*container, requestsTestMember)->setState(me);
    viewtest::settle(loop);
    EXPECT_EQ(view->tabs().shownText(0), "Received (0)");
    EXPECT_EQ(view->tabs().shownText(1), "Sent (1)");
    std::vector<Gtk::Widget*> empty = viewtest::findAll(view, "users-list-empty");
    ASSERT_EQ(empty.size(), 1u);
}

}  // namespace
}  // namespace connect_requests_view_test
