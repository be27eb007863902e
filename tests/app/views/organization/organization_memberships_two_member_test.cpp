// The affiliations page in a real window while member A signs out and
// member B signs in (the two-member harness): A's set-primary held on the
// wire answers after B's page shows and says nothing on it, and the sheet A
// was typing in is gone before B sees the page.
#include "tests/app/views/network/network_window_test.h"

#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/membership_card.h"
#include "app/views/organization/membership_form_sheet.h"
#include "app/views/organization/organization_memberships_page.h"
#include "app/views/shared/providers/membership_providers.h"

namespace quorvane::two_member {
namespace {

class AffiliationsPageTwoMemberTest : public NetworkWindowTest {
protected:
    void addRoutes() override {
        server.server().Get(R"(/api/users/([^/]+)/memberships)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            const std::string owner = req.matches[1].str();
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member + ":" + owner);
            }
            nlohmann::json list = nlohmann::json::array();
            for (int n : {1, 2})
                list.push_back({{"id", owner + "-m" + std::to_string(n)},
                                {"userId", owner},
                                {"organizationId", owner + "-org" + std::to_string(n)},
                                {"roleType", "owner"},
                                {"isPrimary", n == 1},
                                {"isCurrent", true}});
            res.set_content(nlohmann::json{{"success", true}, {"data", list}}.dump(), "application/json");
        });
        server.server().Patch(R"(/api/users/([^/]+)/memberships/by-id/([^/]+))",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  const std::string member = bearerMemberOf(req).value_or("");
                                  {
                                      std::lock_guard<std::mutex> lock(backendMutex);
                                      writers.push_back(member + ":" + req.matches[2].str());
                                  }
                                  if (member == kMemberA) writeHold.pass();
                                  const std::string owner = req.matches[1].str();
                                  nlohmann::json m{{"id", req.matches[2].str()}, {"userId", owner},
                                                   {"organizationId", owner + "-org2"}, {"roleType", "owner"},
                                                   {"isPrimary", true}, {"isCurrent", true}};
                                  res.set_content(nlohmann::json{{"success", true}, {"data", m}}.dump(),
                                                  "application/json");
                              });
        server.server().Get("/organizations", [](const httplib::Request&, httplib::Response& res) {
            nlohmann::json list = nlohmann::json::array();
            for (const char* member : {kMemberA, kMemberB})
                for (int n : {1, 2})
                    list.push_back({{"id", std::string(member) + "-org" + std::to_string(n)},
                                    {"name", std::string(member) + " Dental " + std::to_string(n)},
                                    {"organization_type", "private_practice"}});
            res.set_content(list.dump(), "application/json");
        });
        server.server().Get(R"(/organizations/([^/]+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1].str();
            res.set_content(nlohmann::json{{"data", {{"id", id}, {"name", id}, {"organization_type", "private_practice"}}}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {userMembershipsProvider.overrideWith(loadUserMemberships),
                userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships)};
    }
    std::vector<std::string> cardIds() {
        std::vector<std::string> out;
        for (MembershipCard* card : page->cards()) out.push_back(card->membership().id);
        return out;
    }
    static std::vector<std::string> idsOf(const std::string& member) { return {member + "-m1", member + "-m2"}; }
    MembershipFormSheet* sheet() {
        auto found = viewtest::findAll(window.get(), "membership-form-sheet");
        return found.empty() ? nullptr : dynamic_cast<MembershipFormSheet*>(found.front());
    }
    void showPage() {
        page = Gtk::make_managed<OrganizationMembershipsPage>(*container);
        showInWindow(*page, 1440, 900);
        ASSERT_TRUE(until([&] { return cardIds() == idsOf(kMemberA); }));
    }
    void switchToBAndWaitForItsList() {
        switchToB();
        ASSERT_TRUE(until([&] { return cardIds() == idsOf(kMemberB); }));
    }

    OrganizationMembershipsPage* page = nullptr;
    WireHold writeHold;
    std::vector<std::string> readers;
    std::vector<std::string> writers;
};

TEST_F(AffiliationsPageTwoMemberTest, AsSetPrimaryAnsweredAfterTheSwitchSaysNothingOnBsPage) {
    showPage();
    writeHold.hold();
    ASSERT_TRUE(page->cards()[1]->choose("Set as Primary"));
    ASSERT_TRUE(until([&] { return writeHold.arrived() == 1; }));

    switchToBAndWaitForItsList();
    writeHold.release();
    settleFor(300ms);
    pumpGtk();

    EXPECT_EQ(cardIds(), idsOf(kMemberB));
    for (const char* said : {"Primary affiliation updated", "Couldn't update your primary affiliation. Please try again."})
        EXPECT_FALSE(shown(window.get(), said)) << said;
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_EQ(writers, std::vector<std::string>{std::string(kMemberA) + ":" + kMemberA + "-m2"});
    ASSERT_FALSE(readers.empty());
    EXPECT_EQ(readers.back(), std::string(kMemberB) + ":" + kMemberB);
}

TEST_F(AffiliationsPageTwoMemberTest, TheSheetATypedInIsGoneForB) {
    showPage();
    auto adding = page->edit(page->cards()[0]->membership());
    ASSERT_TRUE(until([&] { return sheet() != nullptr; }));
    sheet()->title().set_text("A's private title");
    pumpGtk();

    switchToBAndWaitForItsList();
    settleFor(300ms);
    pumpGtk();

    EXPECT_EQ(sheet(), nullptr) << "A's sheet stays open over B's page";
    EXPECT_TRUE(adding.isReady());
    for (Gtk::Widget* w : viewtest::findAll(window.get(), "membership-form-title"))
        if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) EXPECT_NE(entry->get_text(), "A's private title");
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_TRUE(writers.empty()) << "nothing of A's was sent";
}

}  // namespace
}  // namespace quorvane::two_member
