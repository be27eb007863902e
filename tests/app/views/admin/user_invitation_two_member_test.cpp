// The invite form across a change of member: administrator A's invitation
// is on the wire when A signs out and B signs in; its answer shows nothing
// of A's (no banner, no field) and the form B opens is empty.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/config/root/root_providers.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/views/admin/views/user_invitation_page.h"
#include "app/views/admin/widgets/invite_identity_section.h"
#include "platform/ui/counted_text.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class UserInvitationTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Post("/admin/invites", [this](const httplib::Request& req, httplib::Response& res) {
            if (bearerMemberOf(req) == kMemberA) inviteHold.pass();
            res.status = 201;
            res.set_content(Json{{"success", true}, {"message", "Invitation sent"}}.dump(), "application/json");
        });
        server.server().Get("/admin/invites", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json{{"invites", Json::array()}}.dump(), "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        std::vector<platform::ProviderOverride> out;
        out.push_back(quorvaneApplicationIdProvider.overrideWithValue(std::optional<std::string>("quorvane-desktop")));
        out.push_back(isQuorvaneAdminProvider.overrideWithValue(true));
        return out;
    }
    void TearDown() override {
        inviteHold.release();
        windowB.reset();
        windowA.reset();
        TwoMemberTest::TearDown();
    }
    static std::vector<std::string> texts(Gtk::Widget* root) {
        std::vector<std::string> out;
        viewtest::shownTexts(root, out);
        return out;
    }

    WireHold inviteHold;
    std::unique_ptr<Gtk::Window> windowA;
    std::unique_ptr<Gtk::Window> windowB;
};

TEST_F(UserInvitationTwoMemberTest, AsInvitationAnsweredAfterTheSwitchShowsNothingOfAsAndBsFormIsEmpty) {
    viewtest::startGtk();
    signIn(kMemberA);
    auto* pageA = Gtk::make_managed<UserInvitationPage>(*container);
    auto hostedA = viewtest::hostedWindow(*container, *pageA, 1000, 800);
    windowA = std::move(hostedA.window);
    AdminInviteUserForm& formA = pageA->form();
    formA.identity().email().entry().set_text("a.colleague@example.test");
    formA.identity().preferredName().entry().set_text("Casey");
    formA.setPersonalMessage("From A");
    viewtest::settle(loop);

    inviteHold.hold();
    formA.sendButton().clicked();
    ASSERT_TRUE(settleOpen([&] { return inviteHold.arrived() == 1; }));
    EXPECT_TRUE(formA.submitting());

    switchToB();
    inviteHold.release();
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return !formA.submitting();
    }));
    settleFor(300ms);
    viewtest::settle(loop);
    EXPECT_FALSE(formA.resultBanner()) << "A's confirmation is not shown in B's session";
    EXPECT_FALSE(formA.errorBanner());
    EXPECT_TRUE(formA.identity().email().entry().get_text().empty()) << "nor A's fields";
    EXPECT_TRUE(formA.messageField().text().empty());
    for (const std::string& t : texts(windowA.get())) {
        EXPECT_EQ(t.find("a.colleague@example.test"), std::string::npos) << t;
        EXPECT_EQ(t.find("Casey"), std::string::npos) << t;
    }

    auto* pageB = Gtk::make_managed<UserInvitationPage>(*container);
    auto hostedB = viewtest::hostedWindow(*container, *pageB, 1000, 800);
    windowB = std::move(hostedB.window);
    viewtest::settle(loop);
    AdminInviteUserForm& formB = pageB->form();
    EXPECT_FALSE(formB.resultBanner());
    EXPECT_FALSE(formB.errorBanner());
    EXPECT_TRUE(formB.identity().email().entry().get_text().empty());
    for (const std::string& t : texts(windowB.get())) EXPECT_EQ(t.find("a.colleague@example.test"), std::string::npos) << t;
}

}  // namespace
}  // namespace quorvane::two_member
