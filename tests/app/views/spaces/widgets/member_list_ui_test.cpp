// A space's members in a real window against the local backend in this
// process: the rows and menus the owner sees, making an admin, a refused
// role change and a removal, each after its confirmation (and nothing sent
// on Cancel), the in-place and scrolling layouts on each side of 50 rows,
// join requests, adding members, the ownership transfer, the students tab
// and a student's portfolio (its paging, its private view and its dates);
// and what the administration page says of a failed save.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/widgets/simple_member_list.h"
#include "app/views/spaces/portfolio/student_portfolio.h"
#include "app/views/spaces/widgets/space_invite_entries.h"
#include "app/views/spaces/widgets/space_member_sections.h"
#include "app/views/spaces/widgets/transfer_ownership_dialog.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/session/wire_hold.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;
using devserver::demoMemberId;
using devserver::demoSpaceId;

std::string emailOf(const std::string& member) {
    if (member == "dana-reyes") return "demo@quorvane.test";
    std::string email = member;
    email[email.find('-')] = '.';
    return email + "@quorvane.test";
}

class MemberListUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        server = testing_repositories::startLoggingDevserver(testing_repositories::devserverOptions(), logMutex, log);
        config = testing_repositories::devserverApiConfig(*server);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        server->stop();
    }

    std::string tokenOf(const std::string& email) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", "test-demo-password"}}.dump(),
                             "application/json");
        EXPECT_TRUE(r && r->status == 200) << email;
        return r ? Json::parse(r->body).value("access_token", "") : std::string();
    }

    // Dana Reyes (the demo member), in a window with room for dialogs and
    // snackbars.
    void signIn(std::vector<platform::ProviderOverride> extra = {}, const std::string& member = "dana-reyes") {
        me = demoMemberId(member);
        session = std::make_unique<testing_api::FakeSession>();
        session->bearer = tokenOf(emailOf(member));
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session->hooks()));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(me));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>(me)));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(
            std::shared_ptr<platform::Preferences>(std::make_shared<testing::MemoryPreferences>())));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->add(*holder);
        snackbars->add(*scroll);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
    }
    // The list of a space, as the space page shows it (menus when `space`).
    SimpleMemberList& showList(const std::string& spaceId, bool withSpace) {
        SimpleMemberList::Params p;
        p.spaceId = spaceId;
        if (withSpace) {
            auto held = platform::listen(*container, spaceDetailProvider(spaceId), [](const auto*, const auto&) {});
            EXPECT_TRUE(until([&] { return platform::read(*container, spaceDetailProvider(spaceId)).hasValue(); }));
            p.space = *platform::read(*container, spaceDetailProvider(spaceId)).valueOrNull();
        }
        p.showRoleLine = true;
        list = Gtk::make_managed<SimpleMemberList>(*container, std::move(p));
        holder->pack_start(*list, Gtk::PACK_SHRINK);
        window->show_all();
        EXPECT_TRUE(until([&] { return label("member-list-header") != nullptr; }));
        return *list;
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
        }
        // A real answer still on its way (a loaded machine) is waited for in
        // real time, without moving the test clock on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            vt::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        if (!all.empty()) return all.front();
        // Dialogs and menus live in the overlay, also searched from the top.
        return nullptr;
    }
    Gtk::Label* label(const std::string& name) { return dynamic_cast<Gtk::Label*>(find(name)); }
    std::string rowText(const std::string& userId, const std::string& part) {
        auto rows = vt::findAll(window.get(), "member-row-" + userId);
        if (rows.empty()) return "<no row>";
        auto parts = vt::findAll(rows.front(), part);
        if (parts.empty()) return "";
        if (auto* l = dynamic_cast<Gtk::Label*>(parts.front())) return l->get_text();
        return "<widget>";
    }
    MemberRoleMenu* menuOf(const std::string& userId) {
        return dynamic_cast<MemberRoleMenu*>(find("member-actions-" + userId));
    }
    bool clickDialog(const char* part) {
        if (!until([&] { return find(part) != nullptr; })) return false;
        dynamic_cast<Gtk::Button*>(find(part))->clicked();
        return true;
    }
    int requests(const std::string& prefix) {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    std::string snackbar() { return snackbars->currentMessage(); }
    // Searches the add-members sheet and picks the member found.
    void pick(Gtk::Entry& search, const std::string& query, const std::string& member) {
        search.set_text(query);
        const std::string id = demoMemberId(member);
        ASSERT_TRUE(until([&] { return find("add-members-candidate-" + id) != nullptr; })) << query;
        dynamic_cast<Gtk::CheckButton*>(find("add-members-candidate-" + id))->set_active(true);
        vt::settle(loop);
    }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    ApiConfig config;
    std::unique_ptr<testing_api::FakeSession> session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    SimpleMemberList* list = nullptr;
    std::string me;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(MemberListUiTest, TheOwnerSeesRowsInDisplayOrderWithMenusOnlyOnOthers) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    showList(implant, true);
    EXPECT_EQ(label("member-list-header")->get_text(), "Members (2)");
    const std::string marcus = demoMemberId("marcus-chen");
    EXPECT_EQ(rowText(me, "member-row-role"), "<widget>");
    ASSERT_NE(menuOf(marcus), nullptr);
    EXPECT_EQ(menuOf(marcus)->offered(),
              (std::vector<MemberRoleAction>{MemberRoleAction::makeAdmin, MemberRoleAction::removeFromSpace}));
    // The owner is the viewer: no menu of their own.
    auto* own = menuOf(me);
    EXPECT_TRUE(own == nullptr || own->offered().empty());
}

TEST_F(MemberListUiTest, MakingAnAdminAndRemovingAMemberFollowTheirConfirmationsAndCancelSendsNothing) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    showList(implant, true);
    const std::string marcus = demoMemberId("marcus-chen");
    const std::string put = "PUT /api/spaces/" + implant + "/members/" + marcus;

    // Opened from its button; Cancel sends nothing and says nothing.
    auto* button = dynamic_cast<Gtk::Button*>(find("member-actions-button-" + marcus));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->get_tooltip_text(), "Member actions");
    menuOf(marcus)->perform(MemberRoleAction::makeAdmin).ignore();
    ASSERT_TRUE(clickDialog(CDialog::kCancelName));
    vt::settle(loop);
    EXPECT_EQ(requests(put), 0);
    EXPECT_EQ(snackbar(), "");

    menuOf(marcus)->perform(MemberRoleAction::makeAdmin).ignore();
    ASSERT_TRUE(clickDialog(CDialog::kConfirmName));
    ASSERT_TRUE(until([&] { return !snackbar().empty(); }));
    EXPECT_EQ(snackbar(), "Marcus Chen, DMD is now an admin.");
    EXPECT_EQ(requests(put), 1);
    // The members are fetched again and the row follows.
    ASSERT_TRUE(until([&] {
        auto* m = menuOf(marcus);
        return m && m->offered().front() == MemberRoleAction::removeAdmin;
    }));

    menuOf(marcus)->perform(MemberRoleAction::removeFromSpace).ignore();
    ASSERT_TRUE(until([&] { return find(CDialog::kConfirmName) != nullptr; }));
    ASSERT_TRUE(clickDialog(CDialog::kConfirmName));
    ASSERT_TRUE(until([&] { return snackbar().find("was removed") != std::string::npos; }));
    EXPECT_EQ(snackbar(), "Marcus Chen, DMD was removed from Implant Study Club.");
    ASSERT_TRUE(until([&] { return label("member-list-header")->get_text() == "Members (1)"; }));
    EXPECT_EQ(requests("DELETE /api/spaces/" + implant + "/members/" + marcus), 1);
}

TEST_F(MemberListUiTest, ARefusedRoleChangeShowsTheServersReasonAndLeavesTheRow) {
    signIn();
    // Dana administers the restorative circle; its owner takes that away
    // while Dana's list still offers the change.
    const std::string restorative = demoSpaceId("restorative-circle");
    showList(restorative, true);
    const std::string helen = demoMemberId("helen-brooks");
    ASSERT_NE(menuOf(helen), nullptr);
    httplib::Client direct("127.0.0.1", server->port());
    auto demoted = direct.Put(("/api/spaces/" + restorative + "/members/" + me).c_str(),
                              httplib::Headers{{"Authorization", "Bearer " + tokenOf("grace.liu@quorvane.test")}},
                              Json{{"role", "member"}}.dump(), "application/json");
    ASSERT_TRUE(demoted && demoted->status < 300);
    menuOf(helen)->perform(MemberRoleAction::makeAdmin).ignore();
    ASSERT_TRUE(clickDialog(CDialog::kConfirmName));
    ASSERT_TRUE(until([&] { return !snackbar().empty(); }));
    EXPECT_EQ(snackbar(), "You don't have permission to change that role.");
    EXPECT_EQ(requests("PUT /api/spaces/" + restorative + "/members/" + helen), 1);
    EXPECT_EQ(label("member-list-header")->get_text(), "Members (3)");
}

std::vector<EnrichedSpaceMember> generated(int n) {
    std::vector<EnrichedSpaceMember> rows;
    for (int i = 0; i < n; ++i) {
        EnrichedSpaceMember m;
        m.userId = "gen-" + std::to_string(1000 + i);
        m.displayName = "Member " + std::to_string(1000 + i);
        rows.push_back(m);
    }
    return rows;
}

TEST_F(MemberListUiTest, FiftyRowsAreLaidOutInPlaceAndFiftyOneScrollInFourHundredPixels) {
    for (int n : {50, 51}) {
        signIn({spaceDetailMembersProvider("big").overrideWithValue(generated(n))});
        showList("big", false);
        EXPECT_EQ(label("member-list-header")->get_text(), "Members (" + std::to_string(n) + ")");
        if (n == 50) {
            EXPECT_EQ(list->scrolling(), nullptr);
            EXPECT_EQ(vt::findAll(window.get(), "member-row-gen-1049").size(), 1u);
        } else {
            ASSERT_NE(list->scrolling(), nullptr);
            auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(find("member-list-scroll"));
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(scroll->get_allocated_height(), SimpleMemberList::kScrollHeight);
            // Only the rows near the viewport are built.
            EXPECT_LT(vt::findAll(window.get(), "member-row-name").size(), 51u);
            EXPECT_EQ(list->scrolling()->keys().size(), 51u);
        }
        window.reset();
        vt::settle(loop);
        container.reset();
    }
}

TEST_F(MemberListUiTest, RequestsAreApprovedAndDeclinedOnceEachAndTheSectionGoesWhenNoneAreLeft) {
    const std::string perio = demoSpaceId("perio-study-club");
    // A second request, from Sam, without a message.
    {
        httplib::Client direct("127.0.0.1", server->port());
        auto asked = direct.Post(("/spaces/" + perio + "/join_requests").c_str(),
                                 httplib::Headers{{"Authorization", "Bearer " + tokenOf(emailOf("sam-okafor"))}},
                                 Json::object().dump(), "application/json");
        ASSERT_TRUE(asked && asked->status < 300);
    }
    signIn({}, "priya-natarajan");
    auto* section = Gtk::make_managed<JoinRequestsSection>(*container, perio);
    holder->pack_start(*section, Gtk::PACK_SHRINK);
    showList(perio, true);
    ASSERT_TRUE(until([&] { return label("join-requests-heading") != nullptr; }));
    EXPECT_EQ(label("join-requests-heading")->get_text(), "Join requests \u00b7 2");
    auto tiles = vt::findAll(window.get(), "join-request-name");
    ASSERT_EQ(tiles.size(), 2u);
    // Only the first request has a message.
    EXPECT_EQ(vt::findAll(window.get(), "join-request-message").size(), 1u);

    const std::string danaRequest = devserver::demoId("space-join-request", "dana-perio");
    auto* tile = dynamic_cast<JoinRequestTile*>(find("join-request-" + danaRequest));
    ASSERT_NE(tile, nullptr);
    const std::string patch = "PATCH /spaces/" + perio + "/join_requests/" + danaRequest;
    tile->resolve(true).ignore();
    // A quick second press while the first is on its way sends nothing.
    EXPECT_TRUE(tile->busy());
    tile->resolve(true).ignore();
    ASSERT_TRUE(until([&] { return !snackbar().empty(); }));
    EXPECT_EQ(snackbar(), "Dana Reyes added to the space");
    EXPECT_EQ(requests(patch), 1);
    // The member list follows the approval; one request is left.
    ASSERT_TRUE(until([&] { return label("member-list-header")->get_text() == "Members (5)"; }));
    ASSERT_TRUE(until([&] { return label("join-requests-heading") &&
                                   label("join-requests-heading")->get_text() == "Join requests \u00b7 1"; }));

    snackbars->clearSnackbars();
    auto others = vt::findAll(window.get(), "join-request-name");
    ASSERT_EQ(others.size(), 1u);
    auto* last = dynamic_cast<JoinRequestTile*>(others.front()->get_parent()->get_parent());
    ASSERT_NE(last, nullptr);
    last->resolve(false).ignore();
    ASSERT_TRUE(until([&] { return snackbar() == "Request declined"; }));
    ASSERT_TRUE(until([&] { return !section->get_visible(); }));
    EXPECT_EQ(label("member-list-header")->get_text(), "Members (5)");
}

TEST_F(MemberListUiTest, AddingPicksTwoUsersWhileUnpickingAMemberAddsExactlyTheTwo) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    showList(implant, true);
    const SpaceModel space = *platform::read(*container, spaceDetailProvider(implant)).valueOrNull();
    // The loaded users, as after sign-in.
    auto keepUsers = platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, allUsersControllerProvider).hasValue(); }));
    auto* admin = Gtk::make_managed<AdminManagementSection>(*container, implant, space.members);
    holder->pack_start(*admin, Gtk::PACK_SHRINK);
    window->show_all();
    auto flow = admin->showAddMembersSheet();
    const std::string marcus = demoMemberId("marcus-chen");
    // The active members among the loaded users start picked.
    ASSERT_TRUE(until([&] { return find("add-members-picked-" + marcus) != nullptr; }));
    auto* search = dynamic_cast<Gtk::Entry*>(find("add-members-search"));
    ASSERT_NE(search, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(*search, "omar", "omar-haddad"));
    EXPECT_EQ(label("add-members-heading")->get_text().substr(0, 15), "Search Result (");
    ASSERT_NO_FATAL_FAILURE(pick(*search, "helen", "helen-brooks"));
    dynamic_cast<Gtk::Button*>(find("add-members-picked-" + marcus))->clicked();
    vt::settle(loop);
    EXPECT_EQ(find("add-members-picked-" + marcus), nullptr);
    dynamic_cast<Gtk::Button*>(find("add-members-go-back"))->clicked();
    ASSERT_TRUE(until([&] { return flow.isReady(); }));
    EXPECT_EQ(snackbar(), "Added 2 new member(s)");
    EXPECT_EQ(requests("POST /api/spaces/" + implant + "/members"), 2);
    // Unpicking Marcus removed nobody.
    EXPECT_EQ(requests("DELETE /api/spaces/" + implant), 0);
    ASSERT_TRUE(until([&] { return label("member-list-header")->get_text() == "Members (4)"; }));
}

// A candidate ticked and a picked chip pressed are still the toolkit's own
// while their signal runs: the sheet draws them again only after that.
TEST_F(MemberListUiTest, APickedOrUnpickedMemberOutlivesItsOwnSignal) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    showList(implant, true);
    const SpaceModel space = *platform::read(*container, spaceDetailProvider(implant)).valueOrNull();
    auto keepUsers = platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, allUsersControllerProvider).hasValue(); }));
    auto* admin = Gtk::make_managed<AdminManagementSection>(*container, implant, space.members);
    holder->pack_start(*admin, Gtk::PACK_SHRINK);
    window->show_all();
    auto flow = admin->showAddMembersSheet();
    const std::string marcus = demoMemberId("marcus-chen");
    ASSERT_TRUE(until([&] { return find("add-members-picked-" + marcus) != nullptr; }));
    auto* search = dynamic_cast<Gtk::Entry*>(find("add-members-search"));
    ASSERT_NE(search, nullptr);
    const std::string omar = demoMemberId("omar-haddad");
    search->set_text("omar");
    ASSERT_TRUE(until([&] { return find("add-members-candidate-" + omar) != nullptr; }));

    auto* tick = dynamic_cast<Gtk::CheckButton*>(find("add-members-candidate-" + omar));
    ASSERT_NE(tick, nullptr);
    gpointer ticked = tick->gobj();
    g_object_add_weak_pointer(G_OBJECT(ticked), &ticked);
    tick->set_active(true);
    EXPECT_NE(ticked, nullptr) << "the candidate released inside its own toggle";
    if (ticked) g_object_remove_weak_pointer(G_OBJECT(ticked), &ticked);
    ASSERT_TRUE(until([&] { return find("add-members-picked-" + omar) != nullptr; }));

    auto* chip = dynamic_cast<Gtk::Button*>(find("add-members-picked-" + marcus));
    ASSERT_NE(chip, nullptr);
    gpointer pressed = chip->gobj();
    g_object_add_weak_pointer(G_OBJECT(pressed), &pressed);
    chip->clicked();
    EXPECT_NE(pressed, nullptr) << "the chip released inside its own click";
    if (pressed) g_object_remove_weak_pointer(G_OBJECT(pressed), &pressed);
    ASSERT_TRUE(until([&] { return find("add-members-picked-" + marcus) == nullptr; }));
    EXPECT_NE(find("add-members-picked-" + omar), nullptr);

    dynamic_cast<Gtk::Button*>(find("add-members-close"))->clicked();
    ASSERT_TRUE(until([&] { return flow.isReady(); }));
}

TEST_F(MemberListUiTest, ClosingTheSheetAtOnceAddsNobodyAndSaysNothing) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    showList(implant, true);
    const SpaceModel space = *platform::read(*container, spaceDetailProvider(implant)).valueOrNull();
    auto* admin = Gtk::make_managed<AdminManagementSection>(*container, implant, space.members);
    holder->pack_start(*admin, Gtk::PACK_SHRINK);
    window->show_all();
    auto flow = admin->showAddMembersSheet();
    ASSERT_TRUE(until([&] { return find("add-members-close") != nullptr; }));
    dynamic_cast<Gtk::Button*>(find("add-members-close"))->clicked();
    ASSERT_TRUE(until([&] { return flow.isReady(); }));
    vt::settle(loop);
    EXPECT_EQ(snackbar(), "");
    EXPECT_EQ(requests("POST /api/spaces/" + implant + "/members"), 0);
}

TEST(AdminManagementSince, TheDateAsItWasRead) {
    const auto read = platform::DateTime::parse("2024-03-01T23:30:00Z");
    ASSERT_TRUE(read);
    EXPECT_EQ(AdminManagementSection::sinceText(*read), "2024-03-01");
}

TEST_F(MemberListUiTest, TheTransferDialogWaitsForAChoiceAndAnswersIt) {
    signIn();
    TransferOwnershipDialog none;
    auto closing = none.show(*holder);
    ASSERT_TRUE(until([&] { return find("transfer-close") != nullptr; }));
    EXPECT_EQ(find("transfer-confirm"), nullptr);
    dynamic_cast<Gtk::Button*>(find("transfer-close"))->clicked();
    ASSERT_TRUE(until([&] { return closing.isReady(); }));
    EXPECT_EQ(closing.get(), std::nullopt);

    std::vector<EnrichedSpaceMember> members;
    for (const char* row : {"a:admin", "b: Admin ", "c:member", "d:owner"}) {
        EnrichedSpaceMember m;
        const std::string text(row);
        m.userId = text.substr(0, 1);
        m.role = text.substr(2);
        m.displayName = "Person " + m.userId;
        members.push_back(m);
    }
    TransferOwnershipDialog some;
    some.candidates = TransferOwnershipDialog::candidatesFrom(members);
    ASSERT_EQ(some.candidates.size(), 2u);
    auto choosing = some.show(*holder);
    ASSERT_TRUE(until([&] { return find("transfer-confirm") != nullptr; }));
    auto* transfer = dynamic_cast<Gtk::Button*>(find("transfer-confirm"));
    EXPECT_FALSE(transfer->is_sensitive());
    dynamic_cast<Gtk::Button*>(find("transfer-owner-a"))->clicked();
    EXPECT_TRUE(transfer->is_sensitive());
    dynamic_cast<Gtk::Button*>(find("transfer-owner-b"))->clicked();
    transfer->clicked();
    ASSERT_TRUE(until([&] { return choosing.isReady(); }));
    EXPECT_EQ(choosing.get(), std::optional<std::string>("b"));
}

TEST_F(MemberListUiTest, TheAdministrationTabHandsOwnershipToTheChosenAdmin) {
    signIn();
    // Dana owns the implant club; Marcus becomes its admin first.
    const std::string implant = demoSpaceId("implant-study-club");
    const std::string marcus = demoMemberId("marcus-chen");
    httplib::Client direct("127.0.0.1", server->port());
    auto made = direct.Put(("/api/spaces/" + implant + "/members/" + marcus).c_str(),
                           httplib::Headers{{"Authorization", "Bearer " + *session->bearer}},
                           Json{{"role", "admin"}}.dump(), "application/json");
    ASSERT_TRUE(made && made->status < 300);
    auto held = platform::listen(*container, spaceDetailProvider(implant), [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, spaceDetailProvider(implant)).hasValue(); }));
    auto* tab = Gtk::make_managed<AdminSpaceMembersTab>(
        *container, *platform::read(*container, spaceDetailProvider(implant)).valueOrNull());
    holder->pack_start(*tab, Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return label("member-list-header") != nullptr; }));
    // The administration page shows the role lines.
    EXPECT_FALSE(vt::findAll(window.get(), "member-row-role").empty());
    auto moving = tab->transferOwnership();
    ASSERT_TRUE(until([&] { return find("transfer-owner-" + marcus) != nullptr; }));
    dynamic_cast<Gtk::Button*>(find("transfer-owner-" + marcus))->clicked();
    dynamic_cast<Gtk::Button*>(find("transfer-confirm"))->clicked();
    ASSERT_TRUE(until([&] { return moving.isReady(); }));
    EXPECT_EQ(snackbar(), "Ownership transferred.");
    EXPECT_EQ(requests("POST /api/spaces/" + implant + "/owner"), 1);
}

// The administration page's members tab with the member-adding bodies the
// backend received, in order.
class AdminMembersTabTest : public MemberListUiTest {
protected:
    void SetUp() override {
        vt::startGtk();
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.testFaults = true;
        options.bodyTap = [this](const std::string& method, const std::string& path, const std::string& body) {
            if (method == "POST" && path.size() > 6 && path.substr(path.size() - 6) == "/owner") ownerHold.pass();
            if (method != "POST" || path.size() < 8 || path.substr(path.size() - 8) != "/members") return;
            std::lock_guard lock(logMutex);
            const Json sent = Json::parse(body, nullptr, false);
            added.push_back(sent.is_object() ? sent.value("userId", std::string()) : body);
        };
        server = testing_repositories::startLoggingDevserver(std::move(options), logMutex, log);
        config = testing_repositories::devserverApiConfig(*server);
    }
    AdminSpaceMembersTab* showTab(const std::string& spaceId) {
        auto held = platform::listen(*container, spaceDetailProvider(spaceId), [](const auto*, const auto&) {});
        EXPECT_TRUE(until([&] { return platform::read(*container, spaceDetailProvider(spaceId)).hasValue(); }));
        auto* tab = Gtk::make_managed<AdminSpaceMembersTab>(
            *container, *platform::read(*container, spaceDetailProvider(spaceId)).valueOrNull());
        holder->pack_start(*tab, Gtk::PACK_SHRINK);
        window->show_all();
        EXPECT_TRUE(until([&] { return label("member-list-header") != nullptr; }));
        return tab;
    }
    void TearDown() override {
        ownerHold.release();
        MemberListUiTest::TearDown();
    }
    std::vector<std::string> addedIds() {
        std::lock_guard lock(logMutex);
        return added;
    }
    // The next answer of the route gets `status` (the backend's test faults).
    void failNext(const std::string& method, const std::string& route, int status) {
        httplib::Client faults("127.0.0.1", server->port());
        auto set = faults.Post("/test/faults", Json{{"method", method}, {"route", route}, {"status", status}}.dump(),
                               "application/json");
        ASSERT_TRUE(set && set->status == 200);
    }
    void makeAdmin(const std::string& spaceId, const std::string& member) {
        httplib::Client direct("127.0.0.1", server->port());
        auto made = direct.Put(("/api/spaces/" + spaceId + "/members/" + demoMemberId(member)).c_str(),
                               httplib::Headers{{"Authorization", "Bearer " + *session->bearer}},
                               Json{{"role", "admin"}}.dump(), "application/json");
        ASSERT_TRUE(made && made->status < 300);
    }
    std::vector<std::string> added;
    // The answers to ownership transfers, held while a test wants.
    two_member::WireHold ownerHold;
};

TEST_F(AdminMembersTabTest, TheHeaderAddsTwoPickedUsersOneAfterAnotherAndNeverAnActiveMember) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    auto keepUsers = platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, allUsersControllerProvider).hasValue(); }));
    showTab(implant);
    EXPECT_EQ(label("admin-members-title")->get_text(), "Member Management");
    auto* addButton = dynamic_cast<Gtk::Button*>(find("admin-add-existing-user"));
    ASSERT_NE(addButton, nullptr);
    EXPECT_EQ(std::string(addButton->get_accessible()->get_name()), "ADD EXISTING USER");
    const std::string marcus = demoMemberId("marcus-chen");
    addButton->clicked();
    ASSERT_TRUE(until([&] { return find("add-members-picked-" + marcus) != nullptr; }));
    const SpaceModel space = *platform::read(*container, spaceDetailProvider(implant)).valueOrNull();
    EXPECT_EQ(label("add-existing-user-title")->get_text(), "Add Members to " + space.name);
    EXPECT_EQ(find("add-existing-user-close")->get_tooltip_text(), "Close");
    auto* search = dynamic_cast<Gtk::Entry*>(find("add-members-search"));
    ASSERT_NE(search, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(*search, "omar", "omar-haddad"));
    ASSERT_NO_FATAL_FAILURE(pick(*search, "helen", "helen-brooks"));
    // Marcus unpicked and picked again is still an active member.
    dynamic_cast<Gtk::Button*>(find("add-members-picked-" + marcus))->clicked();
    vt::settle(loop);
    ASSERT_NO_FATAL_FAILURE(pick(*search, "marcus", "marcus-chen"));
    dynamic_cast<Gtk::Button*>(find("add-existing-user-close"))->clicked();
    ASSERT_TRUE(until([&] { return snackbar() == "Added 2 new member(s)"; })) << snackbar();
    EXPECT_EQ(addedIds(), (std::vector<std::string>{demoMemberId("omar-haddad"), demoMemberId("helen-brooks")}));
}

TEST_F(AdminMembersTabTest, ClosingTheAddSheetWithoutPickingSendsNothingAndSaysNothing) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    AdminSpaceMembersTab* tab = showTab(implant);
    auto flow = tab->addExistingUsers();
    ASSERT_TRUE(until([&] { return find("add-existing-user-close") != nullptr; }));
    dynamic_cast<Gtk::Button*>(find("add-existing-user-close"))->clicked();
    ASSERT_TRUE(until([&] { return flow.isReady(); }));
    vt::settle(loop);
    EXPECT_EQ(snackbar(), "");
    EXPECT_TRUE(addedIds().empty());
    EXPECT_EQ(requests("POST /api/spaces/" + implant + "/members"), 0);
}

TEST_F(AdminMembersTabTest, TheInvitationsHeadingNamesWhatTheSwitchShows) {
    signIn();
    showTab(demoSpaceId("implant-study-club"));
    ASSERT_NE(label("admin-invites-title"), nullptr);
    EXPECT_EQ(label("admin-invites-title")->get_text(), "Pending Invites");
    dynamic_cast<Gtk::Switch*>(find("invites-show-resolved"))->set_active(true);
    EXPECT_EQ(label("admin-invites-title")->get_text(), "All Invites");
    dynamic_cast<Gtk::Switch*>(find("invites-show-resolved"))->set_active(false);
    EXPECT_EQ(label("admin-invites-title")->get_text(), "Pending Invites");
}

TEST_F(AdminMembersTabTest, TheInvitationDialogsOpenWithTheSchoolOfTheOwningOrganization) {
    std::vector<std::pair<std::string, SpaceInviteTarget>> opened;
    SpaceInviteDialogs dialogs;
    dialogs.manual = [&](Gtk::Widget&, const SpaceInviteTarget& t) { opened.emplace_back("manual", t); };
    dialogs.bulk = [&](Gtk::Widget&, const SpaceInviteTarget& t) { opened.emplace_back("bulk", t); };
    signIn({spaceInviteDialogsProvider.overrideWithValue(dialogs)});
    auto keepUsers = platform::listen(*container, allUsersControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, allUsersControllerProvider).hasValue(); }));
    const std::string school = demoSpaceId("umich-dentistry");
    showTab(school);
    const SpaceModel space = *platform::read(*container, spaceDetailProvider(school)).valueOrNull();
    ASSERT_TRUE(space.ownerOrganizationId);
    ASSERT_TRUE(until([&] {
        return platform::read(*container, organizationByIdProvider(*space.ownerOrganizationId)).hasValue();
    }));
    dynamic_cast<Gtk::Button*>(find("admin-invite-by-email"))->clicked();
    dynamic_cast<Gtk::Button*>(find("admin-bulk-invite"))->clicked();
    ASSERT_EQ(opened.size(), 2u);
    for (const auto& [which, t] : opened) {
        EXPECT_EQ(t.schoolExternalId, std::optional<std::string>("umich-sod")) << which;
        EXPECT_EQ(t.schoolName, std::optional<std::string>("University of Michigan School of Dentistry")) << which;
        EXPECT_TRUE(t.school) << which;
        EXPECT_FALSE(t.course) << which;
        EXPECT_EQ(t.spaceId, school) << which;
        EXPECT_EQ(t.allowedEmailDomains, std::vector<std::string>{"umich.edu"}) << which;
    }
    EXPECT_TRUE(opened[0].second.memberEmails.empty()) << "the single invite carries no roster";
}

TEST_F(AdminMembersTabTest, AnOrdinarySpaceInvitesWithoutASchool) {
    std::vector<SpaceInviteTarget> opened;
    SpaceInviteDialogs dialogs;
    dialogs.manual = [&](Gtk::Widget&, const SpaceInviteTarget& t) { opened.push_back(t); };
    signIn({spaceInviteDialogsProvider.overrideWithValue(dialogs)});
    showTab(demoSpaceId("implant-study-club"));
    auto* bulk = dynamic_cast<Gtk::Button*>(find("admin-bulk-invite"));
    ASSERT_NE(bulk, nullptr);
    EXPECT_FALSE(bulk->get_sensitive()) << "no bulk sheet is filled in";
    dynamic_cast<Gtk::Button*>(find("admin-invite-by-email"))->clicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].schoolExternalId, std::nullopt);
    EXPECT_EQ(opened[0].schoolName, std::nullopt);
    EXPECT_FALSE(opened[0].school);
}

// The tab goes while the transfer is on the wire; its outcome is still told,
// for four seconds, on the messenger the tab had when it was pressed.
TEST_F(AdminMembersTabTest, TheTransferOutcomeIsToldForFourSecondsWhereTheGoneTabAskedForIt) {
    signIn();
    const std::string implant = demoSpaceId("implant-study-club");
    const std::string marcus = demoMemberId("marcus-chen");
    ASSERT_NO_FATAL_FAILURE(makeAdmin(implant, "marcus-chen"));
    struct Case {
        int faultStatus;  // 0: the backend answers itself
        const char* told;
    };
    // The refused one first: the second hands the club on.
    const Case cases[] = {{500, "Could not transfer ownership. Try again."}, {0, "Ownership transferred."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        if (c.faultStatus) ASSERT_NO_FATAL_FAILURE(failNext("POST", "/api/spaces/:id/owner", c.faultStatus));
        AdminSpaceMembersTab* tab = showTab(implant);
        const int arrived = ownerHold.arrived();
        ownerHold.hold();
        auto moving = tab->transferOwnership();
        ASSERT_TRUE(until([&] { return find("transfer-owner-" + marcus) != nullptr; }));
        dynamic_cast<Gtk::Button*>(find("transfer-owner-" + marcus))->clicked();
        dynamic_cast<Gtk::Button*>(find("transfer-confirm"))->clicked();
        // Waited for without waiting on the held answer itself.
        ASSERT_TRUE(loop.runUntil([&] { return ownerHold.arrived() == arrived + 1; }));
        gtk_widget_destroy(GTK_WIDGET(tab->gobj()));
        ownerHold.release();
        ASSERT_TRUE(until([&] { return moving.isReady(); }));
        EXPECT_EQ(snackbar(), c.told);
        loop.advanceOpen(std::chrono::milliseconds(3800));
        vt::settle(loop);
        EXPECT_EQ(snackbar(), c.told) << "still up before four seconds";
        loop.advanceOpen(std::chrono::milliseconds(400));
        vt::settle(loop);
        EXPECT_EQ(snackbar(), "") << "gone after four seconds";
    }
    EXPECT_EQ(requests("POST /api/spaces/" + implant + "/owner"), 2);
}

// A failed save of the administration page's details: the server's own
// reason for a refused edit, the fixed sentence for any other failure.
TEST_F(AdminMembersTabTest, AFailedSaveOfThePageSaysTheServersReasonOrTheFixedSentence) {
    const std::string circle = demoSpaceId("restorative-circle");
    struct Case {
        const char* member;
        int faultStatus;  // 0: the backend answers itself
        const char* told;
    };
    const Case cases[] = {
        {"helen-brooks", 0, "forbidden"},
        {"dana-reyes", 500, "Failed to update space. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        signIn({}, c.member);
        if (c.faultStatus) ASSERT_NO_FATAL_FAILURE(failNext("PATCH", "/spaces/:id", c.faultStatus));
        holder->pack_start(*Gtk::make_managed<AdminSpaceDetailPage>(circle, std::nullopt, container.get()),
                           Gtk::PACK_SHRINK);
        window->show_all();
        ASSERT_TRUE(until([&] { return find("space-name") != nullptr && find("space-details-submit") != nullptr; }));
        dynamic_cast<Gtk::Entry*>(find("space-name"))->set_text("Restorative Circle West");
        dynamic_cast<Gtk::TextView*>(find("space-description"))->get_buffer()->set_text("Monthly case reviews");
        dynamic_cast<Gtk::Button*>(find("space-details-submit"))->clicked();
        ASSERT_TRUE(until([&] { return !snackbar().empty(); }));
        EXPECT_EQ(snackbar(), c.told);
    }
}

SpaceModel transferCase(std::optional<SpaceRole> role, bool recordAdmin, std::optional<std::string> templateId) {
    SpaceModel s;
    s.id = "space";
    s.ownerId = "owner-1";
    s.currentUserRole = role;
    s.isQuorvaneAdmin = recordAdmin;
    s.templateId = std::move(templateId);
    return s;
}

TEST(AdminSpaceMembersTabRules, WhoMayTransferOwnership) {
    const auto loading = platform::AsyncValue<bool>::loading();
    const auto yes = platform::AsyncValue<bool>::data(true);
    const auto no = platform::AsyncValue<bool>::data(false);
    const auto failed = platform::AsyncValue<bool>::error(std::make_exception_ptr(std::runtime_error("x")));
    struct Case {
        const char* what;
        std::optional<SpaceRole> role;
        bool recordAdmin;
        const platform::AsyncValue<bool>& check;
        bool shown;
    };
    const Case cases[] = {
        {"owner while the check loads", SpaceRole::owner, false, loading, true},
        {"owner, not an administrator", SpaceRole::owner, false, no, true},
        {"space admin, not an administrator", SpaceRole::admin, false, no, false},
        {"space admin while the check loads", SpaceRole::admin, false, loading, false},
        {"space admin when the check fails", SpaceRole::admin, false, failed, false},
        {"space admin who is an administrator", SpaceRole::admin, false, yes, true},
        {"administrator by the record", std::nullopt, true, no, true},
        {"plain member", SpaceRole::member, false, no, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminSpaceMembersTab::canTransferOwnership(transferCase(c.role, c.recordAdmin, std::nullopt), c.check),
                  c.shown)
            << c.what;
}

TEST(AdminSpaceMembersTabRules, TheSetupAdminIsTheOwnerOfARootSpaceTheAdministratorOwns) {
    const auto loading = platform::AsyncValue<bool>::loading();
    const auto yes = platform::AsyncValue<bool>::data(true);
    const auto no = platform::AsyncValue<bool>::data(false);
    struct Case {
        std::optional<std::string> templateId;
        std::optional<SpaceRole> role;
        bool recordAdmin;
        const platform::AsyncValue<bool>& check;
        std::optional<std::string> setupAdmin;
    };
    const Case cases[] = {
        {"dental_school", SpaceRole::owner, true, no, "owner-1"},
        {"dso", SpaceRole::owner, false, yes, "owner-1"},
        {"org_root", SpaceRole::owner, false, loading, std::nullopt},
        {"specialty_association", SpaceRole::owner, false, no, std::nullopt},
        {"study_club", SpaceRole::owner, true, yes, std::nullopt},
        {std::nullopt, SpaceRole::owner, true, yes, std::nullopt},
        {"dental_school", SpaceRole::admin, true, yes, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminSpaceMembersTab::setupAdminOwnerId(transferCase(c.role, c.recordAdmin, c.templateId), c.check),
                  c.setupAdmin)
            << c.templateId.value_or("<none>");
}

// Another time zone for one test: the dates shown must not follow it.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        if (const char* was = std::getenv("TZ")) before_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest() {
        if (before_) setenv("TZ", before_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> before_;
};

StudentPortfolioResult portfolioPage(int offset, int count, int total) {
    StudentPortfolioResult r;
    r.spaceId = "course";
    r.userId = "student";
    r.offset = offset;
    r.total = total;
    for (int i = 0; i < count; ++i) {
        CaseFields f;
        f.id = "case-" + std::to_string(offset + i);
        f.ownerId = "student";
        f.title = "Case " + std::to_string(offset + i);
        f.createdAt = *platform::DateTime::parse("2025-03-05T23:30:00Z");
        r.cases.emplace_back(std::move(f));
    }
    return r;
}

TEST_F(MemberListUiTest, APortfolioOfFortyFiveLoadsByScrollingToItsEndAndNoFurther) {
    ZoneForTest tokyo("Asia/Tokyo");
    auto asked = std::make_shared<std::map<int, int>>();
    std::vector<platform::ProviderOverride> pages;
    for (auto [offset, count] : {std::pair{0, 20}, std::pair{20, 20}, std::pair{40, 5}}) {
        pages.push_back(studentPortfolioProvider(PortfolioParams{"course", "student", 20, offset})
                            .overrideWith([asked, offset, count](platform::Ref) {
                                ++(*asked)[offset];
                                return platform::makeReadyFuture(portfolioPage(offset, count, 45));
                            }));
    }
    signIn(std::move(pages));
    auto* page = Gtk::make_managed<StudentPortfolioPage>(*container, "course", "student");
    // The page scrolls itself, as on its route.
    snackbars->remove();
    holder = nullptr;
    snackbars->add(*page);
    window->show_all();
    ASSERT_TRUE(until([&] { return page->cases().size() == 20u; }));
    EXPECT_TRUE(page->hasMore());
    // The date as it was read, not as Tokyo would write it.
    ASSERT_FALSE(vt::findAll(window.get(), "portfolio-case-date").empty());
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(vt::findAll(window.get(), "portfolio-case-date").front())->get_text(),
              "Mar 5, 2025");
    // Cases without photos show the placeholder square.
    EXPECT_EQ(vt::findAll(window.get(), "portfolio-case-placeholder").size(), 20u);
    auto scrollToEnd = [&] {
        vt::paintFrames(*window, loop, 3);
        auto adj = page->scroller()->get_vadjustment();
        adj->set_value(adj->get_upper() - adj->get_page_size());
    };
    scrollToEnd();
    ASSERT_TRUE(until([&] { return page->cases().size() == 40u && !page->loadingMore(); }));
    scrollToEnd();
    ASSERT_TRUE(until([&] { return page->cases().size() == 45u && !page->loadingMore(); }));
    EXPECT_FALSE(page->hasMore());
    scrollToEnd();
    vt::settle(loop);
    EXPECT_EQ(page->cases().size(), 45u);
    EXPECT_EQ((*asked)[20], 1);
    EXPECT_EQ((*asked)[40], 1);

    // Pulling down starts again from the first page.
    page->refresh().ignore();
    ASSERT_TRUE(until([&] { return page->cases().size() == 20u; }));
    EXPECT_TRUE(page->hasMore());
    EXPECT_EQ((*asked)[0], 2);
}

// A short portfolio lists its cases from the top at their own height; the
// page's free room stays below them.
TEST_F(MemberListUiTest, AOneCasePortfolioShowsItsCaseAtTheTopAtItsOwnHeight) {
    signIn({studentPortfolioProvider(PortfolioParams{"course", "student", 20, 0}).overrideWith([](platform::Ref) {
        return platform::makeReadyFuture(portfolioPage(0, 1, 1));
    })});
    auto* page = Gtk::make_managed<StudentPortfolioPage>(*container, "course", "student");
    snackbars->remove();
    holder = nullptr;
    snackbars->add(*page);
    window->resize(900, 900);
    window->show_all();
    ASSERT_TRUE(until([&] { return page->cases().size() == 1u; }));
    vt::paintFrames(*window, loop, 3);
    const auto placeholders = vt::findAll(window.get(), "portfolio-case-placeholder");
    ASSERT_EQ(placeholders.size(), 1u);
    Gtk::Widget* tile = placeholders.front();
    while (tile->get_parent() && tile->get_parent()->get_name() != "portfolio-cases") tile = tile->get_parent();
    ASSERT_NE(tile->get_parent(), nullptr);
    int x = 0, top = 0;
    ASSERT_TRUE(tile->translate_coordinates(*page->scroller(), 0, 0, x, top));
    EXPECT_LT(top, 24) << "the case should start at the list's top";
    EXPECT_LT(tile->get_allocated_height(), 120) << "the case should keep its own height";
}

TEST_F(MemberListUiTest, AClassmateSeesThePrivateViewWhereTheInstructorSeesThePortfolio) {
    const std::string course = demoSpaceId("umich-fixed-pros-3");
    const std::string sam = demoMemberId("sam-okafor");
    signIn({}, "aisha-bello");
    auto* page = Gtk::make_managed<StudentPortfolioPage>(*container, course, sam);
    holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    window->show_all();
    ASSERT_TRUE(until([&] { return find("portfolio-private") != nullptr; }));
    EXPECT_EQ(label("portfolio-private-title")->get_text(), "This portfolio is private");
    EXPECT_EQ(find("portfolio-error"), nullptr);
    window.reset();
    vt::settle(loop);
    container.reset();

    signIn();
    page = Gtk::make_managed<StudentPortfolioPage>(*container, course, sam);
    holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    window->show_all();
    ASSERT_TRUE(until([&] { return find("portfolio-empty") != nullptr || find("portfolio-cases") != nullptr; }));
    EXPECT_EQ(find("portfolio-private"), nullptr);
}

TEST_F(MemberListUiTest, TheStudentsTabListsActivePlainMembersWithTheirJoinYearAsRead) {
    ZoneForTest honolulu("Pacific/Honolulu");
    signIn();
    auto keepUsers = platform::listen(*container, usersControllerProvider, [](const auto*, const auto&) {});
    auto entry = [](const std::string& member, SpaceRole role, bool active) {
        SpaceMemberModel m;
        m.userId = demoMemberId(member);
        m.role = role;
        m.isActive = active;
        m.joinedAt = *platform::DateTime::parse("2025-01-01T02:00:00Z");
        return m;
    };
    std::vector<SpaceMemberModel> members{entry("helen-brooks", SpaceRole::admin, true),
                                          entry("sam-okafor", SpaceRole::member, true),
                                          entry("ben-carter", SpaceRole::member, false)};
    members.push_back(entry("aisha-bello", SpaceRole::member, true));
    members.back().userId = "no-such-student";
    int invited = 0;
    auto* tab = Gtk::make_managed<StudentListTab>(*container, "course", members, [&invited] { ++invited; });
    tab->set_size_request(-1, 500);
    holder->pack_start(*tab, Gtk::PACK_EXPAND_WIDGET);
    window->show_all();
    EXPECT_EQ(label("students-heading")->get_text(), "Students (2)");
    const std::string sam = demoMemberId("sam-okafor");
    ASSERT_TRUE(until([&] { return find("student-row-" + sam) != nullptr; }));
    auto rowLabel = [&](const std::string& id, const std::string& part) {
        auto parts = vt::findAll(find("student-row-" + id), part);
        return parts.empty() ? std::string("<none>") : dynamic_cast<Gtk::Label*>(parts.front())->get_text().raw();
    };
    EXPECT_EQ(rowLabel(sam, "student-row-name"), "Sam Okafor");
    // In Honolulu this moment is still 2024; the year is the one read.
    EXPECT_EQ(rowLabel(sam, "student-row-joined"), "Joined 2025");
    EXPECT_EQ(rowLabel("no-such-student", "student-row-name"), "Student");

    tab->setMembers({entry("helen-brooks", SpaceRole::admin, true)});
    EXPECT_EQ(label("students-heading")->get_text(), "Students (0)");
    ASSERT_NE(find("students-empty"), nullptr);
    EXPECT_EQ(invited, 0);
}

TEST_F(MemberListUiTest, AnAdminOfTheParentGetsTheMenuOnAPlainMemberOfALocationWithoutARoleThere) {
    const std::string aurora = demoSpaceId("bright-smiles-aurora");
    const std::string helen = demoMemberId("helen-brooks");
    // Omar adds Helen to his Aurora location, where Dana (an admin of the
    // DSO above it) holds no role; Dana reads its members from the backend.
    {
        httplib::Client direct("127.0.0.1", server->port());
        auto added = direct.Post(("/api/spaces/" + aurora + "/members").c_str(),
                                 httplib::Headers{{"Authorization", "Bearer " + tokenOf(emailOf("omar-haddad"))}},
                                 Json{{"userId", helen}, {"role", "member"}}.dump(), "application/json");
        ASSERT_TRUE(added && added->status == 201);
    }
    signIn();
    auto held = platform::listen(*container, spaceDetailProvider(aurora), [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return !platform::read(*container, spaceDetailProvider(aurora)).isLoading(); }));
    const auto read = platform::read(*container, spaceDetailProvider(aurora));
    ASSERT_TRUE(read.hasValue());
    const SpaceModel space = *read.valueOrNull();
    ASSERT_FALSE(space.canManageSpace());
    auto* section = Gtk::make_managed<SpaceMembersSection>(*container, space, false, me, true);
    holder->pack_start(*section, Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return menuOf(helen) != nullptr; }));
    EXPECT_EQ(label("member-list-header")->get_text(), "Members (2)");
    EXPECT_EQ(menuOf(helen)->offered(),
              (std::vector<MemberRoleAction>{MemberRoleAction::makeAdmin, MemberRoleAction::removeFromSpace}));
    // The owner keeps no menu.
    auto* owner = menuOf(demoMemberId("omar-haddad"));
    EXPECT_TRUE(owner == nullptr || owner->offered().empty());
    // And the backend takes the change from her.
    menuOf(helen)->perform(MemberRoleAction::makeAdmin).ignore();
    ASSERT_TRUE(clickDialog(CDialog::kConfirmName));
    ASSERT_TRUE(until([&] { return !snackbar().empty(); }));
    EXPECT_EQ(snackbar(), "Helen Brooks, DDS, PHD is now an admin.");
    EXPECT_EQ(requests("PUT /api/spaces/" + aurora + "/members/" + helen + " 200"), 1);
}

TEST_F(MemberListUiTest, TheSixtyMemberCourseScrollsUntilARemovalBringsItToFiftyThenLaysItOutInPlace) {
    signIn({}, "rafael-ortiz");
    const std::string course = demoSpaceId("ucsf-ortho-diagnosis");
    showList(course, true);
    EXPECT_EQ(label("member-list-header")->get_text(), "Members (60)");
    ASSERT_NE(list->scrolling(), nullptr);
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(find("member-list-scroll"));
    ASSERT_NE(scroll, nullptr);
    // Laid out at the next frame.
    EXPECT_TRUE(until([&] { return scroll->get_allocated_height() == SimpleMemberList::kScrollHeight; }))
        << scroll->get_allocated_height();
    EXPECT_LT(vt::findAll(window.get(), "member-row-name").size(), 60u);
    EXPECT_EQ(list->scrolling()->keys().size(), 60u);

    // Nine roster entries leave through the backend; the list is read again.
    httplib::Client direct("127.0.0.1", server->port());
    for (int n = 1; n <= 9; ++n) {
        auto removed = direct.Delete(
            ("/api/spaces/" + course + "/members/" + devserver::rosterPersonId("ucsf-ortho-diagnosis", n)).c_str(),
            httplib::Headers{{"Authorization", "Bearer " + *session->bearer}});
        ASSERT_TRUE(removed && removed->status == 200) << n;
    }
    platform::invalidate(*container, spaceDetailMembersProvider(course));
    ASSERT_TRUE(until([&] { return label("member-list-header")->get_text() == "Members (51)"; }));
    ASSERT_NE(list->scrolling(), nullptr);
    EXPECT_EQ(list->scrolling()->keys().size(), 51u);

    // The 51st leaves from its row's menu, after the confirmation: 50 rows,
    // all in place, and no scroll of the list's own.
    const auto read = platform::read(*container, spaceDetailMembersProvider(course));
    ASSERT_TRUE(read.hasValue());
    const std::string leaving = SimpleMemberList::sortedForDisplay(*read.valueOrNull()).at(1).userId;
    ASSERT_TRUE(until([&] { return menuOf(leaving) != nullptr; }));
    menuOf(leaving)->perform(MemberRoleAction::removeFromSpace).ignore();
    ASSERT_TRUE(clickDialog(CDialog::kConfirmName));
    ASSERT_TRUE(until([&] { return label("member-list-header")->get_text() == "Members (50)"; }));
    EXPECT_EQ(list->scrolling(), nullptr);
    EXPECT_EQ(find("member-list-scroll"), nullptr);
    EXPECT_EQ(vt::findAll(window.get(), "member-row-name").size(), 50u);
    EXPECT_EQ(requests("DELETE /api/spaces/" + course + "/members/" + leaving + " 200"), 1);
}

TEST_F(MemberListUiTest, JadesFortyFiveCasesComeFromTheBackendInPagesOfTwentyTwentyAndFiveAndNoFurther) {
    // Far east of the date line: a date converted to local time would move.
    ZoneForTest kiritimati("Pacific/Kiritimati");
    signIn({}, "rafael-ortiz");
    const std::string school = demoSpaceId("ucsf-dentistry");
    const std::string jade = demoMemberId("jade-kim");
    auto* page = Gtk::make_managed<StudentPortfolioPage>(*container, school, jade);
    snackbars->remove();
    holder = nullptr;
    snackbars->add(*page);
    window->show_all();
    const std::string asked = "GET /api/spaces/" + school + "/members/" + jade + "/portfolio 200";
    ASSERT_TRUE(until([&] { return page->cases().size() == 20u; }));
    EXPECT_TRUE(page->hasMore());
    EXPECT_EQ(requests(asked), 1);
    // The newest case, made 2025-12-14T12:00:00Z, as it was read.
    ASSERT_FALSE(vt::findAll(window.get(), "portfolio-case-date").empty());
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(vt::findAll(window.get(), "portfolio-case-date").front())->get_text(),
              "Dec 14, 2025");
    EXPECT_EQ(vt::findAll(window.get(), "portfolio-case-placeholder").size(), 20u);
    auto scrollToEnd = [&] {
        vt::paintFrames(*window, loop, 3);
        auto adj = page->scroller()->get_vadjustment();
        adj->set_value(adj->get_upper() - adj->get_page_size());
    };
    // Scrolled to the end again while the new rows are laid out, as a
    // reader keeps scrolling.
    auto scrolledTo = [&](std::size_t expected) {
        if (page->cases().size() == expected && !page->loadingMore()) return true;
        if (!page->loadingMore()) scrollToEnd();
        return false;
    };
    ASSERT_TRUE(until([&] { return scrolledTo(40); })) << page->cases().size() << " " << requests(asked);
    EXPECT_TRUE(page->hasMore());
    ASSERT_TRUE(until([&] { return scrolledTo(45); })) << page->cases().size() << " " << requests(asked);
    EXPECT_FALSE(page->hasMore());
    scrollToEnd();
    vt::settle(loop);
    EXPECT_EQ(page->cases().size(), 45u);
    EXPECT_EQ(requests(asked), 3);
    // In the order sent, none twice.
    std::set<std::string> ids;
    for (const auto& c : page->cases()) ids.insert(c.id());
    EXPECT_EQ(ids.size(), 45u);
    EXPECT_EQ(page->cases().front().id(), devserver::demoCaseId("ucsf-jade-1"));
    EXPECT_EQ(page->cases().back().id(), devserver::demoCaseId("ucsf-jade-45"));
}

TEST_F(MemberListUiTest, AClassmateOfJadeSeesThePrivateViewOfHerPortfolio) {
    signIn({}, "hana-ito");
    auto* page = Gtk::make_managed<StudentPortfolioPage>(*container, demoSpaceId("ucsf-dentistry"), demoMemberId("jade-kim"));
    holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    window->show_all();
    ASSERT_TRUE(until([&] { return find("portfolio-private") != nullptr; }));
    EXPECT_EQ(label("portfolio-private-title")->get_text(), "This portfolio is private");
    EXPECT_TRUE(page->cases().empty());
}

}  // namespace
}  // namespace quorvane
