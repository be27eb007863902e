// A bulk action of the administrators' directory across a change of member:
// administrator A's role change is on the wire when A signs out and B signs
// in; its answer tells B nothing, and the directory B opens is read with
// B's bearer and shows B's accounts only.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/views/admin/users/user_list_provider.h"
#include "app/views/admin/views/user_list_management_page.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class AdminUsersTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                listReaders.push_back(member);
            }
            Json page = Json::array();
            if (req.get_param_value("offset") == "0")
                page.push_back({{"id", member + "-user"}, {"role", "dentist"}, {"email", member + "@example.com"}});
            res.set_content(page.dump(), "application/json");
        });
        server.server().Post("/sso/admin/users/bulk-actions", [this](const httplib::Request& req, httplib::Response& res) {
            if (bearerMemberOf(req) == kMemberA) bulkHold.pass();
            res.set_content(Json{{"success", true},
                                 {"summary", {{"action", "updateRole"}, {"totalUsers", 1}, {"successCount", 1}, {"errorCount", 0}}}}
                                .dump(),
                            "application/json");
        });
    }
    void TearDown() override {
        bulkHold.release();
        windowB.reset();
        windowA.reset();
        TwoMemberTest::TearDown();
    }
    std::vector<std::string> readers() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return listReaders;
    }
    std::vector<std::string> shownIds(UserListManagementPage& page) {
        std::vector<std::string> out;
        for (const UserModel* u : page.shown()) out.push_back(u->id.value_or(""));
        return out;
    }

    WireHold bulkHold;
    std::vector<std::string> listReaders;
    std::unique_ptr<Gtk::Window> windowA;
    std::unique_ptr<Gtk::Window> windowB;
};

TEST_F(AdminUsersTwoMemberTest, AsRoleChangeAnsweredAfterTheSwitchTellsBNothingAndBsDirectoryIsBs) {
    viewtest::startGtk();
    signIn(kMemberA);
    auto* pageA = Gtk::make_managed<UserListManagementPage>(*container);
    auto hostedA = viewtest::hostedWindow(*container, *pageA, 1000, 800);
    windowA = std::move(hostedA.window);
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return pageA->shownState() == "list";
    }));
    EXPECT_EQ(shownIds(*pageA), std::vector<std::string>{std::string(kMemberA) + "-user"});

    bulkHold.hold();
    pageA->setSelectionMode(true);
    pageA->setSelected(std::string(kMemberA) + "-user", true);
    auto running = pageA->runBulk(UserBulkAction::updateRole, UserRole::student);
    ASSERT_TRUE(settleOpen([&] { return bulkHold.arrived() == 1; }));

    switchToB();
    bulkHold.release();
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return running.isReady();
    }));
    settleFor(300ms);
    viewtest::settle(loop);
    EXPECT_EQ(hostedA.snacks->currentMessage(), "") << "A's outcome is not told in B's session";

    auto* pageB = Gtk::make_managed<UserListManagementPage>(*container);
    auto hostedB = viewtest::hostedWindow(*container, *pageB, 1000, 800);
    windowB = std::move(hostedB.window);
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return pageB->shownState() == "list";
    }));
    EXPECT_EQ(shownIds(*pageB), std::vector<std::string>{std::string(kMemberB) + "-user"});
    EXPECT_EQ(hostedB.snacks->currentMessage(), "");
    const auto sentBy = readers();
    ASSERT_FALSE(sentBy.empty());
    EXPECT_EQ(sentBy.front(), kMemberA);
    bool readByB = false;
    for (const auto& who : sentBy) readByB = readByB || who == kMemberB;
    EXPECT_TRUE(readByB) << "B's directory is read with B's bearer";
}

}  // namespace
}  // namespace quorvane::two_member
