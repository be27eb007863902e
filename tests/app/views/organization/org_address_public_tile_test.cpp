// The address switch of an organization: what it shows for an own, an
// inherited and a doubly public address, and against a loopback server
// what it does with the server's answers: the stored value wins, an answer
// without one leaves the reloaded organization to decide, a refusal hides
// it for good, any other failure puts the switch back and says so.
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>

#include "app/models/organization/organization_model.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/organization/widgets/org_address_public_tile.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace org_address_public_tile_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace vt = quorvane::viewtest;

OrganizationModel organization(bool own, std::optional<std::string> from, std::optional<std::string> fromName) {
    Json o{{"id", "o-1"}, {"name", "Harbor Family Dental"}, {"address_public", own}, {"can_edit_address_public", true}};
    if (from) o["address_public_inherited_from"] = *from;
    if (fromName) o["address_public_inherited_from_name"] = *fromName;
    return OrganizationModel::fromJson(o);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(OrgAddressPublicLook, OwnInheritedAndBoth) {
    struct Case {
        const char* what;
        OrganizationModel organization;
        std::optional<bool> override;
        bool saving;
        bool inherited, on, enabled;
        std::string title;
    };
    const Case cases[] = {
        {"own, off", organization(false, std::nullopt, std::nullopt), std::nullopt, false, false, false, true,
         "Show our address publicly"},
        {"own, on", organization(true, std::nullopt, std::nullopt), std::nullopt, false, false, true, true,
         "Show our address publicly"},
        {"own, a change pending", organization(false, std::nullopt, std::nullopt), true, false, false, true, true,
         "Show our address publicly"},
        {"own, saving", organization(false, std::nullopt, std::nullopt), true, true, false, true, false,
         "Show our address publicly"},
        {"inherited, named", organization(false, "dso", "Bright Smiles Dental Group"), false, false, true, true, false,
         "Public (inherited from Bright Smiles Dental Group)"},
        {"inherited, unnamed", organization(false, "dso", std::nullopt), std::nullopt, false, true, true, false,
         "Public (inherited from the parent organization)"},
        {"both: its own wins", organization(true, "dso", "Bright Smiles Dental Group"), std::nullopt, false, false, true,
         true, "Show our address publicly"},
    };
    for (const Case& c : cases) {
        const OrgAddressPublicLook look = orgAddressPublicLook(c.organization, c.override, c.saving);
        EXPECT_EQ(look.inherited, c.inherited) << c.what;
        EXPECT_EQ(look.on, c.on) << c.what;
        EXPECT_EQ(look.enabled, c.enabled) << c.what;
        EXPECT_EQ(look.title, c.title) << c.what;
    }
    const OrgAddressPublicLook unnamed = orgAddressPublicLook(organization(false, "dso", std::nullopt), std::nullopt, false);
    EXPECT_EQ(occurrences(unnamed.subtitle, "the parent organization"), 3u);
    EXPECT_EQ(orgAddressPublicInheritedHelperText("Bright Smiles"),
              "Your address is public because Bright Smiles shows its address publicly, and that covers every "
              "organization under it. It stays public while Bright Smiles does; only an admin of Bright Smiles can "
              "change that.");
    EXPECT_EQ(orgAddressPublicLook(organization(false, std::nullopt, std::nullopt), std::nullopt, false).subtitle.rfind(
                  "When this is on, anyone on Quorvane sees your full street address", 0),
              0u);
}

class OrgAddressPublicTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        auto& s = api.server();
        s.Get("/organizations/o-1", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++reads;
            res.set_content(Json{{"data",
                                  {{"id", "o-1"},
                                   {"name", "Harbor Family Dental"},
                                   {"address_public", stored},
                                   {"can_edit_address_public", mayEdit}}}}
                                .dump(),
                            "application/json");
        });
        s.Patch("/organizations/o-1", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex);
            ++writes;
            held.wait_for(lock, std::chrono::seconds(10), [&] { return !holding; });
            res.status = answerStatus;
            if (answerStatus != 200) {
                res.set_content(R"({"error":"refused"})", "application/json");
                return;
            }
            const bool wanted = Json::parse(req.body).value("addressPublic", false);
            if (storesIt) stored = wanted;
            res.set_content(answerCarriesValue ? Json{{"success", true}, {"data", {{"address_public", stored}}}}.dump()
                                               : std::string("{}"),
                            "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session);
    }
    void TearDown() override {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        held.notify_all();
        window.reset();
        container.reset();
        api.stop();
    }
    OrgAddressPublicTile& show() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 300);
        tile = Gtk::make_managed<OrgAddressPublicTile>(*container, "o-1");
        snackbars = profiletest::showInWindow(*window, *tile, *container);
        vt::runUntil(loop, [&] { return readsSoFar() > 0 && tile->get_visible(); });
        vt::settle(loop);
        return *tile;
    }
    int readsSoFar() {
        std::lock_guard lock(mutex);
        return reads;
    }
    int writesSoFar() {
        std::lock_guard lock(mutex);
        return writes;
    }
    void flip() { tile->toggle()->set_active(!tile->toggle()->get_active()); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    OrgAddressPublicTile* tile = nullptr;
    platform::SnackbarHost* snackbars = nullptr;
    std::mutex mutex;
    std::condition_variable held;
    bool holding = false;
    int reads = 0, writes = 0;
    bool stored = false, mayEdit = true, storesIt = true, answerCarriesValue = true;
    int answerStatus = 200;
};

TEST_F(OrgAddressPublicTileTest, NothingShowsWithoutTheRightToChangeIt) {
    mayEdit = false;
    show();
    vt::runUntil(loop, [&] { return readsSoFar() > 0; });
    vt::settle(loop);
    EXPECT_FALSE(tile->get_visible());
    EXPECT_EQ(tile->toggle(), nullptr) << "never built";
}

TEST_F(OrgAddressPublicTileTest, AChangeIsSavedOnceAndTheSwitchShowsWhatTheServerStored) {
    show();
    ASSERT_NE(tile->toggle(), nullptr);
    EXPECT_EQ(tile->toggle()->get_name(), OrgAddressPublicTile::kSwitchKey);
    EXPECT_FALSE(tile->toggle()->get_active());
    flip();
    // At once, before any answer: the switch has moved and cannot move again.
    EXPECT_TRUE(tile->saving());
    EXPECT_TRUE(tile->toggle()->get_active());
    EXPECT_FALSE(tile->toggle()->get_sensitive());
    flip();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return writesSoFar() == 1; }));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !tile->saving() && readsSoFar() >= 2; }));
    vt::settle(loop);
    EXPECT_TRUE(tile->toggle()->get_active());
    EXPECT_TRUE(tile->toggle()->get_sensitive());
    // The server keeps it off whatever is asked: the switch follows the server.
    storesIt = false;
    flip();
    flip();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return writesSoFar() >= 2 && !tile->saving(); }));
    vt::settle(loop);
    EXPECT_EQ(tile->toggle()->get_active(), stored);
}

TEST_F(OrgAddressPublicTileTest, AnAnswerWithoutAStoredValueLeavesItToTheReloadedOrganization) {
    answerCarriesValue = false;
    storesIt = false;
    show();
    flip();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return writesSoFar() == 1 && !tile->saving() && readsSoFar() >= 2; }));
    vt::settle(loop, 12);
    EXPECT_FALSE(tile->toggle()->get_active()) << "the server did not store it";
}

TEST_F(OrgAddressPublicTileTest, ARefusalHidesItAndAnyOtherFailurePutsItBack) {
    answerStatus = 500;
    show();
    flip();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return writesSoFar() >= 1 && !tile->saving(); }));
    vt::settle(loop);
    EXPECT_FALSE(tile->toggle()->get_active());
    EXPECT_TRUE(tile->toggle()->get_sensitive());
    EXPECT_EQ(snackbars->currentMessage(), OrgAddressPublicTile::kFailedText);

    answerStatus = 403;
    const int before = writesSoFar();
    flip();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return writesSoFar() > before && !tile->saving(); }));
    vt::settle(loop);
    EXPECT_TRUE(tile->hiddenForGood());
    EXPECT_FALSE(tile->get_visible());
    // A fresh read does not bring it back.
    platform::invalidate(*container, organizationDetailProvider("o-1"));
    vt::settle(loop, 12);
    EXPECT_FALSE(tile->get_visible());
}

}  // namespace
}  // namespace org_address_public_tile_test
