// The affiliations page against a loopback server under Xvfb: the empty
// state, the cards, a set-primary that reloads the memberships every screen
// reads, and a failed add that opens the sheet again with what was typed.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>

#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/membership_card.h"
#include "app/views/organization/membership_form_sheet.h"
#include "app/views/organization/organization_memberships_page.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/profile/loopback_member_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace organization_memberships_page_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
namespace vt = quorvane::viewtest;

Json membershipJson(const std::string& id, const std::string& orgId, bool primary) {
    return Json{{"id", id},           {"userId", "u-1"},      {"organizationId", orgId},
                {"roleType", "owner"}, {"isPrimary", primary}, {"isCurrent", true}, {"status", "active"}};
}

class OrganizationMembershipsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        uitest::ensureGtk();
        auto& s = api.server();
        s.Get("/organizations", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Json::array({Json{{"id", "o-1"}, {"name", "Harbor Family Dental"},
                                              {"organization_type", "private_practice"}, {"city", "Salem"}},
                                         Json{{"id", "o-2"}, {"name", "Bright Smiles Group"}, {"organization_type", "dso"}}})
                                .dump(),
                            "application/json");
        });
        s.Get("/api/users/u-1/memberships", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++reads;
            res.set_content(Json{{"data", memberships}}.dump(), "application/json");
        });
        s.Get(R"(/organizations/(o-[0-9]))", [](const httplib::Request& req, httplib::Response& res) {
            const bool first = req.matches[1].str() == "o-1";
            res.set_content(Json{{"data", {{"id", req.matches[1].str()},
                                           {"name", first ? "Harbor Family Dental" : "Bright Smiles Group"},
                                           {"organization_type", first ? "private_practice" : "dso"}}}}
                                .dump(),
                            "application/json");
        });
        s.Delete(R"(/organizations/memberships/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            removals.push_back(req.matches[1].str() + (req.has_param("hard_delete") ? "?hard_delete" : ""));
            res.status = removeStatus;
            if (removeStatus == 200) {
                Json kept = Json::array();
                for (const Json& m : memberships)
                    if (m["id"] != req.matches[1].str()) kept.push_back(m);
                memberships = kept;
            }
            res.set_content(R"({"success":true,"deleted":false})", "application/json");
        });
        s.Patch(R"(/api/users/u-1/memberships/by-id/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            patches.push_back(Json::parse(req.body));
            if (patchStatus != 200) {
                res.status = patchStatus;
                res.set_content(R"({"error":"down"})", "application/json");
                return;
            }
            Json changed;
            for (auto& m : memberships) {
                m["isPrimary"] = m["id"] == req.matches[1].str();
                if (m["isPrimary"]) changed = m;
            }
            res.set_content(Json{{"success", true}, {"data", changed}}.dump(), "application/json");
        });
        s.Post("/api/users/u-1/memberships", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++posts;
            res.status = 500;
            res.set_content(R"({"error":"down"})", "application/json");
        });
        api.start();
        container = profiletest::loopbackMemberContainer(api.url(), session);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1440, 900);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        api.stop();
    }
    OrganizationMembershipsPage& show() {
        page = Gtk::make_managed<OrganizationMembershipsPage>(*container);
        profiletest::showInWindow(*window, *page, *container);
        vt::runUntil(loop, [&] { return page->state() == "list" || page->state() == "empty"; });
        vt::settle(loop);
        return *page;
    }
    MembershipFormSheet* sheet() {
        auto found = vt::findAll(window.get(), "membership-form-sheet");
        return found.empty() ? nullptr : dynamic_cast<MembershipFormSheet*>(found.front());
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    OrganizationMembershipsPage* page = nullptr;
    std::mutex mutex;
    Json memberships = Json::array();
    std::vector<Json> patches;
    std::vector<std::string> removals;
    int posts = 0;
    int reads = 0;
    int patchStatus = 200;
    int removeStatus = 200;
    int readsNow() {
        std::lock_guard lock(mutex);
        return reads;
    }
    // The snackbar on screen times out, so the next one shows.
    void letSnackbarsGo() {
        loop.advance(std::chrono::seconds(10));
        vt::settle(loop);
    }
    bool said(const std::string& text) {
        const auto labels = vt::visibleLabels(window.get());
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    // Clicks the visible button named or labelled `text` nearest the top (the last one found).
    bool click(const std::string& text) {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w->get_visible() || !w->get_mapped()) return;
            if (auto* b = dynamic_cast<Gtk::Button*>(w)) {
                const auto labels = vt::visibleLabels(b);
                if (b->get_label() == text || std::find(labels.begin(), labels.end(), text) != labels.end()) found = b;
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        if (found) found->clicked();
        return found != nullptr;
    }
};

TEST_F(OrganizationMembershipsPageTest, NoMembershipsShowTheEmptyState) {
    auto& p = show();
    EXPECT_EQ(p.state(), "empty");
    const auto labels = vt::visibleLabels(&p);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "No Affiliations Yet"), labels.end());
}

TEST_F(OrganizationMembershipsPageTest, SetAsPrimaryReloadsTheMembershipsTheOtherScreensRead) {
    memberships = Json::array({membershipJson("m-1", "o-1", true), membershipJson("m-2", "o-2", false)});
    std::vector<bool> otherScreens;
    auto hold = platform::listen(
        *container, userMembershipsProvider,
        [&](const auto*, const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            if (const auto* list = v.valueOrNull(); list && !v.isLoading())
                for (const auto& m : *list)
                    if (m.id == "m-2") otherScreens.push_back(m.isPrimary);
        },
        true);
    auto& p = show();
    ASSERT_EQ(p.state(), "list");
    ASSERT_EQ(p.cards().size(), 2u);
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !otherScreens.empty(); }));
    EXPECT_FALSE(otherScreens.back());
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "organization-memberships-1440x900");

    EXPECT_TRUE(p.cards()[1]->choose("Set as Primary"));
    ASSERT_TRUE(vt::runUntil(loop, [&] {
        std::lock_guard lock(mutex);
        return !patches.empty();
    }));
    EXPECT_EQ(patches.front(), Json({{"isPrimary", true}}));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return !otherScreens.empty() && otherScreens.back(); }));
    ASSERT_TRUE(vt::runUntil(loop, [&] {
        auto cards = p.cards();
        return cards.size() == 2u && cards[1]->membership().isPrimary;
    })) << p.state() << " " << p.cards().size() << " " << (p.cards().size() > 1 ? p.cards()[0]->membership().isPrimary : false);
    window->resize(420, 800);
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "organization-memberships-narrow");
}

TEST_F(OrganizationMembershipsPageTest, AFailedAddOpensTheSheetAgainWithWhatWasTyped) {
    auto& p = show();
    MembershipFormDraft typed;
    typed.organizationId = "o-2";
    typed.role = OrganizationRoleType::admin;
    typed.title = "Regional Lead";
    typed.department = "Operations";
    typed.isPrimary = true;
    p.addAffiliation(typed).ignore();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr; }));
    sheet()->submit().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] {
        std::lock_guard lock(mutex);
        return posts == 1;
    }));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr && sheet()->title().get_text() == "Regional Lead"; }));
    MembershipFormSheet* again = sheet();
    EXPECT_EQ(again->draft().organizationId, std::optional<std::string>("o-2"));
    EXPECT_EQ(again->draft().role, OrganizationRoleType::admin);
    EXPECT_EQ(again->department().get_text(), "Operations");
    EXPECT_TRUE(again->primary().get_active());
    again->cancel().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() == nullptr; }));
    EXPECT_EQ(posts, 1);
}

// Editing sends what changed, an emptied title as null, then reloads the list
// and says so; a failed edit opens the sheet again as it was typed.
TEST_F(OrganizationMembershipsPageTest, AnEditSendsTheChangeAndAFailedOneKeepsWhatWasTyped) {
    memberships = Json::array({membershipJson("m-1", "o-1", true), membershipJson("m-2", "o-2", false)});
    memberships[0]["title"] = "Practice Lead";
    auto& p = show();
    ASSERT_EQ(p.cards().size(), 2u);
    const int readsBefore = readsNow();
    ASSERT_TRUE(p.cards()[0]->choose("Edit"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->title().get_text(), "Practice Lead");
    sheet()->title().set_text("");
    sheet()->department().set_text("  Endodontics ");
    sheet()->submit().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Affiliation updated successfully"); }));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(patches.size(), 1u);
        EXPECT_EQ(patches[0], Json({{"roleType", "owner"}, {"title", nullptr}, {"department", "Endodontics"}, {"isPrimary", true}}));
    }
    EXPECT_TRUE(vt::runUntil(loop, [&] { return readsNow() > readsBefore; })) << "the list is read again";
    letSnackbarsGo();

    patchStatus = 500;
    ASSERT_TRUE(p.cards()[1]->choose("Edit"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr; }));
    sheet()->title().set_text("Regional Director");
    sheet()->submit().clicked();
    // A server failure reads as the transport's sentence for it.
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Something went wrong on our end. Please try again."); }));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() != nullptr && sheet()->title().get_text() == "Regional Director"; }));
    EXPECT_EQ(sheet()->draft().organizationId, std::optional<std::string>("o-2"));
    sheet()->cancel().clicked();
    ASSERT_TRUE(vt::runUntil(loop, [&] { return sheet() == nullptr; }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(patches.size(), 2u);
}

// Removal asks first: cancelled, nothing is sent; confirmed, the membership
// is ended (not deleted) and the list read again; a refused one says so.
TEST_F(OrganizationMembershipsPageTest, RemovalAsksFirstAndSaysHowItWent) {
    memberships = Json::array({membershipJson("m-1", "o-1", true), membershipJson("m-2", "o-2", false)});
    auto& p = show();
    ASSERT_EQ(p.cards().size(), 2u);
    ASSERT_TRUE(p.cards()[1]->choose("Remove"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Remove Affiliation"); }));
    EXPECT_TRUE(said("Are you sure you want to remove your affiliation with Bright Smiles Group?"));
    ASSERT_TRUE(click("Cancel"));
    vt::settle(loop);
    EXPECT_FALSE(said("Remove Affiliation"));
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(removals.empty());
    }

    ASSERT_TRUE(p.cards()[1]->choose("Remove"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Remove Affiliation"); }));
    ASSERT_TRUE(click("Remove"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Affiliation removed"); }));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return p.cards().size() == 1u; }));
    EXPECT_EQ(p.cards()[0]->membership().id, "m-1");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(removals, std::vector<std::string>{"m-2"});
    }
    letSnackbarsGo();

    removeStatus = 404;
    ASSERT_TRUE(p.cards()[0]->choose("Remove"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Remove Affiliation"); }));
    ASSERT_TRUE(click("Remove"));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return said("Couldn't remove the affiliation. Please try again."); }));
    EXPECT_EQ(p.cards().size(), 1u);
}

// F5 and Ctrl+R, as a pull does, read the list again and show what the server holds now.
TEST_F(OrganizationMembershipsPageTest, RefreshingReadsTheListAgain) {
    memberships = Json::array({membershipJson("m-1", "o-1", true)});
    auto& p = show();
    ASSERT_EQ(p.cards().size(), 1u);
    EXPECT_EQ(vt::findAll(window.get(), "organization-memberships-pull-to-refresh").size(), 1u);
    vt::giveToplevelFocus(*window);
    for (guint key : {guint(GDK_KEY_F5), guint(GDK_KEY_r)}) {
        SCOPED_TRACE(key);
        const int before = readsNow();
        {
            std::lock_guard lock(mutex);
            memberships.push_back(membershipJson("m-" + std::to_string(memberships.size() + 1), "o-2", false));
        }
        vt::sendKey(*window, loop, key, key == GDK_KEY_r ? GDK_CONTROL_MASK : GdkModifierType(0));
        ASSERT_TRUE(vt::runUntil(loop, [&] { return readsNow() > before; }));
        ASSERT_TRUE(vt::runUntil(loop, [&] {
            std::lock_guard lock(mutex);
            return p.cards().size() == memberships.size();
        }));
    }
}

}  // namespace
}  // namespace organization_memberships_page_test
