// The action on a member tile in a window: the button each connection
// status shows with its key and accessible label, the status followed as
// it changes, and the withdraw dialog's answers.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/discover/colleague_tile_action.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/discover/discover_test_support.h"
#include "tests/app/views/view_test_support.h"

namespace colleague_tile_action_test {
namespace {

using namespace quorvane;
using discovertest::accessibleName;
using discovertest::edge;

// The signed-in member the test changes.
const platform::StateProvider<std::optional<UserModel>> tileTestMember(
    "tileTestMember", [](platform::Ref) { return std::optional<UserModel>(); }, platform::Lifetime::kept);

UserModel memberWith(ConnectionStatus status) {
    UserModel me;
    me.id = "me";
    me.firstName = "Mara";
    switch (status) {
        case ConnectionStatus::connected:
            me.followerModels.push_back(edge("o1", "me"));
            me.followingModels.push_back(edge("me", "o1"));
            break;
        case ConnectionStatus::incomingPending:
            me.connectRequests.push_back(edge("o1", "me"));
            break;
        case ConnectionStatus::outgoingPending:
            me.connectRequests.push_back(edge("me", "o1"));
            break;
        case ConnectionStatus::mutualPending:
            me.connectRequests.push_back(edge("o1", "me"));
            me.connectRequests.push_back(edge("me", "o1"));
            break;
        default:
            break;
    }
    return me;
}

class ColleagueTileActionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(currentUserProvider.overrideWith(
            [](platform::Ref ref) { return ref.watch(tileTestMember); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        window = discovertest::windowWith(*container, *column, 480, 320);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    void signInAs(ConnectionStatus status) {
        platform::notifier(*container, tileTestMember)->setState(memberWith(status));
        viewtest::settle(loop);
    }
    ColleagueTileAction* place() {
        auto* action = Gtk::make_managed<ColleagueTileAction>(*container, "o1", "Omar Reyes");
        column->pack_start(*action, Gtk::PACK_SHRINK);
        action->show();
        viewtest::settle(loop);
        return action;
    }
    Gtk::Button* dialogButton(const std::string& label) { return discovertest::buttonLabelled(window.get(), label); }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* column = nullptr;
};

TEST_F(ColleagueTileActionTest, EachStatusShowsItsButtonKeyAndAccessibleLabel) {
    struct Case {
        ConnectionStatus status;
        std::string label;
        std::string key;
        std::string semantic;
        std::string styleClass;
    };
    const std::vector<Case> cases{
        {ConnectionStatus::none, "Connect", "colleague_action_connect", "Send Omar Reyes a request to connect",
         "suggested-action"},
        {ConnectionStatus::incomingPending, "Accept", "colleague_action_accept",
         "Accept the request to connect from Omar Reyes", "suggested-action"},
        {ConnectionStatus::mutualPending, "Accept", "colleague_action_accept",
         "Accept the request to connect from Omar Reyes", "suggested-action"},
        {ConnectionStatus::outgoingPending, "Requested", "colleague_action_requested",
         "Request to connect sent to Omar Reyes. Opens withdraw.", "subtle"},
        {ConnectionStatus::connected, "Message", "colleague_action_message", "Send a private message to Omar Reyes",
         "outlined"},
    };
    signInAs(ConnectionStatus::none);
    auto* action = place();
    for (const auto& c : cases) {
        signInAs(c.status);
        EXPECT_EQ(action->status(), c.status);
        ASSERT_NE(action->button(), nullptr);
        Gtk::Button& b = *action->button();
        EXPECT_TRUE(b.get_visible()) << c.key;
        EXPECT_EQ(b.get_name(), c.key);
        EXPECT_EQ(accessibleName(b), c.semantic);
        EXPECT_TRUE(b.get_style_context()->has_class(c.styleClass)) << c.key;
        const auto look = tileButtonLookFor(c.status, "Omar Reyes");
        ASSERT_TRUE(look);
        EXPECT_EQ(look->label, c.label);
        // One node for assistive technology: the button, its text hidden.
        AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(b.gobj()));
        EXPECT_EQ(atk_object_get_role(node), ATK_ROLE_PUSH_BUTTON);
        EXPECT_EQ(atk_object_get_n_accessible_children(node), 0) << c.key;
    }
    EXPECT_FALSE(tileButtonLookFor(ConnectionStatus::blocked, "Omar Reyes"));
}

TEST_F(ColleagueTileActionTest, KeepingTheRequestWithdrawsNothing) {
    signInAs(ConnectionStatus::outgoingPending);
    auto* action = place();
    action->button()->clicked();
    viewtest::settle(loop);
    auto* keep = dialogButton("Keep");
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(dialogButton("Withdraw"), nullptr);
    keep->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(dialogButton("Keep"), nullptr);
    EXPECT_EQ(action->status(), ConnectionStatus::outgoingPending);
}

TEST_F(ColleagueTileActionTest, TheWithdrawDialogAnswersYesOnlyForWithdraw) {
    auto* anchor = Gtk::make_managed<Gtk::Box>();
    column->pack_start(*anchor, Gtk::PACK_SHRINK);
    anchor->show();
    viewtest::settle(loop);
    struct Case {
        std::string press;  // empty: dismissed with Escape
        bool answer;
    };
    const std::vector<Case> cases{{"Withdraw", true}, {"Keep", false}, {"", false}};
    for (const auto& c : cases) {
        auto asking = confirmWithdrawRequest(*anchor, "Omar Reyes");
        viewtest::settle(loop);
        EXPECT_TRUE(discovertest::showsText(window.get(), "Your request to connect with Omar Reyes will be cancelled."));
        if (c.press.empty()) {
            viewtest::giveToplevelFocus(*window);
            viewtest::sendKey(*window, loop, GDK_KEY_Escape);
        } else {
            auto* b = dialogButton(c.press);
            ASSERT_NE(b, nullptr);
            b->clicked();
        }
        viewtest::settle(loop);
        ASSERT_TRUE(asking.isReady()) << c.press;
        EXPECT_EQ(asking.get(), c.answer) << c.press;
    }
}

}  // namespace
}  // namespace colleague_tile_action_test
