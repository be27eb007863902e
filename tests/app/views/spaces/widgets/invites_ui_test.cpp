// A space's invitations, its invite entries and the welcome of an empty
// space in a real window against the local backend in this process: the
// table and the cards, the resolved filter and its two empty states, resend
// with and without mail and cancel after its confirmation, each reloading
// the list; no entries for a plain member; the welcome alone and with many
// members, narrow and wide; the watermark approval switch and the CE
// offerings' card and pages beside them.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/config/root/root_providers.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/spaces/ce_offerings/ce_offering_detail_page.h"
#include "app/views/spaces/ce_offerings/ce_offering_form_page.h"
#include "app/views/spaces/ce_offerings/ce_offerings_entry_card.h"
#include "app/views/spaces/ce_offerings/ce_offerings_page.h"
#include "app/views/spaces/ce_offerings/ce_offerings_styles.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/views/spaces/widgets/space_invite_entries.h"
#include "app/views/spaces/widgets/space_invites_body.h"
#include "app/views/spaces/widgets/space_watermark_approval_tile.h"
#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/space_invites/space_invites_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;
using devserver::demoInviteId;
using devserver::demoMemberId;
using devserver::demoSpaceId;

class InvitesUiTest : public ::testing::Test {
protected:
    void SetUp() override { vt::startGtk(); }
    void startServer(std::map<std::string, std::string> settings = {}) {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (auto& [k, v] : settings) options.settings[k] = v;
        server = testing_repositories::startLoggingDevserver(std::move(options), logMutex, log);
        config = testing_repositories::devserverApiConfig(*server);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        if (server) server->stop();
    }
    std::string tokenOf(const std::string& email) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", "test-demo-password"}}.dump(),
                             "application/json");
        EXPECT_TRUE(r && r->status == 200) << email;
        return r ? Json::parse(r->body).value("access_token", "") : std::string();
    }
    void signIn(const std::string& member = "dana-reyes", int width = 1000,
                std::vector<platform::ProviderOverride> extra = {}) {
        if (!server) startServer();
        me = demoMemberId(member);
        session = std::make_unique<testing_api::FakeSession>();
        session->bearer = tokenOf(member == "dana-reyes" ? "demo@quorvane.test" : "marcus.chen@quorvane.test");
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
        window->set_default_size(width, 800);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->add(*holder);
        snackbars->add(*scroll);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
    }
    SpaceInvitesBody& showInvites(const std::string& spaceId, bool resolved = false) {
        body = Gtk::make_managed<SpaceInvitesBody>(*container, spaceId, "Implant Study Club", resolved);
        holder->pack_start(*body, Gtk::PACK_SHRINK);
        window->show_all();
        EXPECT_TRUE(until([&] { return find("invites-loading") == nullptr && body->get_children().size() == 1; }));
        vt::paintFrames(*window, loop, 3);
        return *body;
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
        }
        // A real answer still on its way is waited for in real time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            vt::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    std::vector<std::string> labelsIn(const std::string& name) {
        std::vector<std::string> out;
        Gtk::Widget* w = find(name);
        if (!w) return out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x); l && x->get_visible() && !l->get_text().empty())
                out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(w);
        return out;
    }
    bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    int requests(const std::string& prefix) {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.rfind(prefix, 0) == 0;
        return n;
    }
    std::string snackbar() { return snackbars->currentMessage(); }
    void click(const std::string& name) {
        auto* b = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    ApiConfig config;
    std::unique_ptr<testing_api::FakeSession> session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    SpaceInvitesBody* body = nullptr;
    std::string me;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(InvitesUiTest, WideIsATableBesideItsActionsAndNarrowIsCards) {
    signIn("dana-reyes", 1000);
    showInvites(demoSpaceId("implant-study-club"));
    ASSERT_EQ(body->table(), std::optional<bool>(true));
    vt::screenshotIfAsked(*window, "invites-table");
    const std::string pending = demoInviteId("implant-pending");
    EXPECT_NE(find("invite-row-" + pending), nullptr);
    EXPECT_NE(find("invite-actions-" + pending), nullptr);
    EXPECT_NE(find("resend-row-" + pending), nullptr);
    EXPECT_NE(find("cancel-row-" + pending), nullptr);
    EXPECT_EQ(find("invite-row-" + demoInviteId("implant-accepted")), nullptr) << "resolved ones hidden";
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(find("invites-table-scroll"));
    ASSERT_NE(scroll, nullptr);
    Gtk::PolicyType h, v;
    scroll->get_policy(h, v);
    EXPECT_EQ(h, Gtk::POLICY_ALWAYS);
    // Order: expiring soon, then the open ones newest first, expired last.
    std::vector<std::string> cells = labelsIn("invites-table");
    auto at = [&](const std::string& t) { return std::find(cells.begin(), cells.end(), t) - cells.begin(); };
    EXPECT_LT(at("leo.grant@example.test"), at("<no email>"));
    EXPECT_LT(at("<no email>"), at("nora.patel@example.test"));
    EXPECT_LT(at("nora.patel@example.test"), at("ruth.kim@example.test"));
    EXPECT_TRUE(has(labelsIn("invite-row-" + demoInviteId("implant-expired")), "Expired"));
    const std::vector<std::string> expired = labelsIn("invite-row-" + demoInviteId("implant-expired"));
    EXPECT_TRUE(std::any_of(expired.begin(), expired.end(), [](const std::string& t) { return t.rfind("expired ", 0) == 0; }));
    EXPECT_TRUE(has(labelsIn("invite-row-" + demoInviteId("implant-expiring")), "Expiring soon"));
    EXPECT_TRUE(has(labelsIn("invite-row-" + demoInviteId("implant-no-address")), "Not set")) << "no role";
    EXPECT_NE(find("resend-row-" + demoInviteId("implant-expired")), nullptr) << "an expired one can be resent";
    auto* resend = dynamic_cast<Gtk::Button*>(find("resend-row-" + pending));
    EXPECT_EQ(resend->get_tooltip_text(), "Resend");
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("cancel-row-" + pending))->get_tooltip_text(), "Cancel invite");
    EXPECT_TRUE(resend->get_can_focus());

    window->resize(560, 800);
    EXPECT_TRUE(until([&] { return body->table() == std::optional<bool>(false); }));
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "invites-cards");
    EXPECT_NE(find("invite-card-" + pending), nullptr);
    EXPECT_NE(find("resend-card-" + pending), nullptr);
    EXPECT_EQ(find("invite-row-" + pending), nullptr);
    const std::vector<std::string> card = labelsIn("invite-card-" + pending);
    EXPECT_TRUE(has(card, "Join us for the March implant case review.")) << "the inviter's note";
    EXPECT_TRUE(has(card, "Resend"));
    EXPECT_TRUE(has(card, "Cancel"));
}

TEST_F(InvitesUiTest, TheResolvedFilterAndItsTwoEmptyStates) {
    signIn();
    showInvites(demoSpaceId("implant-study-club"));
    body->setShowResolved(true);
    vt::settle(loop);
    EXPECT_NE(find("invite-row-" + demoInviteId("implant-accepted")), nullptr);
    EXPECT_TRUE(has(labelsIn("invite-row-" + demoInviteId("implant-cancelled")), "Cancelled"));
    EXPECT_EQ(find("resend-row-" + demoInviteId("implant-accepted")), nullptr) << "no actions on resolved ones";

    holder->remove(*body);
    showInvites(demoSpaceId("restorative-circle"));
    EXPECT_TRUE(has(labelsIn("invites-empty"), "No pending invites"));
    EXPECT_TRUE(has(labelsIn("invites-empty"),
                    "Turn on \"Show resolved\" to see accepted, declined and cancelled invites."));
    body->setShowResolved(true);
    vt::settle(loop);
    EXPECT_TRUE(has(labelsIn("invite-row-" + demoInviteId("circle-declined")), "Declined"));

    holder->remove(*body);
    showInvites(demoSpaceId("study-group-1"));
    EXPECT_TRUE(has(labelsIn("invites-empty"), "No invites yet"));
    EXPECT_TRUE(has(labelsIn("invites-empty"), "Tap \"Invite\" to grow Implant Study Club."));
}

TEST_F(InvitesUiTest, ResendWithAndWithoutMailAndCancelReloadTheList) {
    signIn();
    const std::string club = demoSpaceId("implant-study-club");
    showInvites(club);
    const std::string list = "GET /spaces/" + club + "/invites";
    const int before = requests(list);

    click("resend-row-" + demoInviteId("implant-expiring"));
    EXPECT_TRUE(until([&] { return snackbar() == "Invite resent to leo.grant@example.test."; })) << snackbar();
    EXPECT_TRUE(until([&] { return requests(list) > before; })) << "the list reloads after a resend";
    EXPECT_TRUE(until([&] {
        return has(labelsIn("invite-row-" + demoInviteId("implant-expiring")), "Pending");
    })) << "renewed: no longer expiring soon";

    snackbars->removeCurrentSnackbar();
    const int afterResend = requests(list);
    click("resend-row-" + demoInviteId("implant-no-address"));
    EXPECT_TRUE(until([&] { return snackbar() == "Invite renewed, but email delivery failed. Try again later."; }))
        << snackbar();
    EXPECT_TRUE(until([&] { return requests(list) > afterResend; }));
    snackbars->removeCurrentSnackbar();

    // Keeping the invitation sends nothing.
    const std::string pending = demoInviteId("implant-pending");
    click("cancel-row-" + pending);
    ASSERT_TRUE(until([&] { return find(CDialog::kCancelName) != nullptr; }));
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(find(CDialog::kCancelName))->get_label(), "Keep invite");
    click(CDialog::kCancelName);
    vt::settle(loop);
    EXPECT_EQ(requests("DELETE /invites/"), 0);
    click("cancel-row-" + pending);
    ASSERT_TRUE(until([&] { return find(CDialog::kConfirmName) != nullptr; }));
    click(CDialog::kConfirmName);
    EXPECT_TRUE(until([&] { return snackbar() == "Invite to nora.patel@example.test cancelled."; })) << snackbar();
    EXPECT_TRUE(until([&] { return find("invite-row-" + pending) == nullptr; })) << "gone once cancelled";
    EXPECT_EQ(requests("DELETE /invites/" + pending), 1);
}

TEST_F(InvitesUiTest, AResendTheServerRefusesSaysSo) {
    signIn();
    const std::string club = demoSpaceId("implant-study-club");
    showInvites(club);
    // Answered elsewhere in the meantime: the server refuses the resend.
    httplib::Client client("127.0.0.1", server->port());
    client.set_bearer_token_auth(session->bearer.value_or(""));
    auto r = client.Delete("/invites/" + demoInviteId("implant-pending"));
    ASSERT_TRUE(r && r->status == 200);
    click("resend-row-" + demoInviteId("implant-pending"));
    EXPECT_TRUE(until([&] { return snackbar() == "Failed to resend invite."; })) << snackbar();
}

TEST_F(InvitesUiTest, EntriesShowForTheOwnerAndNotForAPlainMember) {
    signIn("marcus-chen");
    const std::string club = demoSpaceId("implant-study-club");
    auto held = platform::listen(*container, spaceDetailProvider(club), [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, spaceDetailProvider(club)).hasValue(); }));
    auto* entry = Gtk::make_managed<SpaceBulkInviteEntry>(*container, *platform::read(*container, spaceDetailProvider(club)).valueOrNull());
    holder->pack_start(*entry, Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return !platform::read(*container, canInviteMembersProvider(club)).isLoading(); }));
    vt::settle(loop);
    EXPECT_FALSE(entry->get_visible());
    EXPECT_EQ(find("spaceInviteByEmailEntry"), nullptr);
    held.close();
}

TEST_F(InvitesUiTest, TheOwnersEntriesOpenTheDialogsWithTheSpace) {
    std::vector<std::pair<std::string, SpaceInviteTarget>> opened;
    SpaceInviteDialogs dialogs;
    dialogs.manual = [&](Gtk::Widget&, const SpaceInviteTarget& t) { opened.push_back({"manual", t}); };
    dialogs.bulk = [&](Gtk::Widget&, const SpaceInviteTarget& t) { opened.push_back({"bulk", t}); };
    signIn("dana-reyes", 1000, {spaceInviteDialogsProvider.overrideWithValue(dialogs)});
    const std::string club = demoSpaceId("implant-study-club");
    auto held = platform::listen(*container, spaceDetailProvider(club), [](const auto*, const auto&) {});
    ASSERT_TRUE(until([&] { return platform::read(*container, spaceDetailProvider(club)).hasValue(); }));
    holder->pack_start(*Gtk::make_managed<SpaceBulkInviteEntry>(
                           *container, *platform::read(*container, spaceDetailProvider(club)).valueOrNull()),
                       Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return find("spaceInviteByEmailEntry") != nullptr; }));
    EXPECT_TRUE(has(labelsIn("spaceBulkInviteEntry"), "Paste a list of emails or upload a CSV roster"));
    click("spaceInviteByEmailEntry");
    click("spaceBulkInviteEntry");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].first, "manual");
    EXPECT_EQ(opened[0].second.spaceId, club);
    EXPECT_EQ(opened[0].second.spaceName, "Implant Study Club");
    EXPECT_FALSE(opened[0].second.school);
    EXPECT_FALSE(opened[0].second.schoolName);
    EXPECT_EQ(opened[1].first, "bulk");
    held.close();
}

class WelcomeUiTest : public InvitesUiTest {
protected:
    void showWelcome(const std::string& spaceId, bool school = false) {
        SpaceWelcomeParams p;
        p.spaceId = spaceId;
        p.spaceName = "A space";
        p.isDentalSchool = school;
        p.onSayHello = [this] { ++hellos; };
        holder->pack_start(*Gtk::make_managed<SpaceWelcomeEmptyState>(*container, std::move(p)), Gtk::PACK_SHRINK);
        window->show_all();
    }
    int hellos = 0;
};

TEST_F(WelcomeUiTest, AloneTheViewerIsAskedToInviteAndMayInviteAList) {
    signIn("dana-reyes", 1000);
    showWelcome(demoSpaceId("reyes-dental"));
    ASSERT_TRUE(until([&] {
        return has(labelsIn("space-welcome"), "You're the first one here.") && find("space-welcome-invite-list");
    }));
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "welcome-alone-wide");
    const auto texts = labelsIn("space-welcome");
    EXPECT_TRUE(has(texts, "Invite colleagues, or post a case so there is something waiting for them."));
    EXPECT_TRUE(has(texts, "Invite members"));
    EXPECT_TRUE(has(texts, "Share a case"));
    EXPECT_TRUE(has(texts, "Invite a list"));
    EXPECT_EQ(find("space-welcome-roster"), nullptr) << "no roster for one member";
}

TEST_F(WelcomeUiTest, ManyMembersWideShowFourAvatarsAndTheSentence) {
    startServer({{"generated-space-members", "6"}});
    signIn("dana-reyes", 1000);
    showWelcome(devserver::generatedSpaceId());
    ASSERT_TRUE(until([&] { return find("space-welcome-roster-text") != nullptr; }));
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "welcome-many-wide");
    EXPECT_TRUE(has(labelsIn("space-welcome"), "You and 6 others are here"));
    EXPECT_TRUE(has(labelsIn("space-welcome"), "You're in. No cases yet."));
    EXPECT_NE(find("space-welcome-avatar-3"), nullptr);
    EXPECT_EQ(find("space-welcome-avatar-4"), nullptr);
    // The circles overlap: each after the first takes eight pixels less room.
    EXPECT_EQ(find("space-welcome-avatar-1")->get_allocated_width() + 8,
              find("space-welcome-avatar-0")->get_allocated_width());
    EXPECT_EQ(find("space-welcome-invite-list"), nullptr) << "not alone";
    click("space-welcome-secondary");
    EXPECT_EQ(hellos, 1) << "Say hello instead runs the host's action";

    window->resize(420, 800);
    ASSERT_TRUE(until([&] { return has(labelsIn("space-welcome"), "You and 6 others"); }));
    vt::paintFrames(*window, loop, 3);
    vt::screenshotIfAsked(*window, "welcome-many-narrow");
    auto* actions = dynamic_cast<Gtk::Box*>(find("space-welcome-actions"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->get_orientation(), Gtk::ORIENTATION_VERTICAL) << "stacked when narrow";
}

std::vector<InviteModel> thousandInvites() {
    std::vector<InviteModel> many;
    for (int i = 0; i < 1000; ++i) {
        InviteModel m;
        m.id = "many-" + std::to_string(i);
        m.email = "colleague" + std::to_string(i) + "@example.test";
        m.status = InviteStatus::pending;
        many.push_back(std::move(m));
    }
    return many;
}

TEST_F(InvitesUiTest, AThousandInvitationsScrollSidewaysInPiecesThatMoveTogether) {
    // One sideways scroller as tall as the whole list drew all of it off
    // screen at once, more than the display would give.
    signIn("dana-reyes", 1000, {spaceInvitesByEndpointProvider("many").overrideWithValue(thousandInvites())});
    showInvites("many");
    ASSERT_EQ(body->table(), std::optional<bool>(true));
    std::vector<Gtk::ScrolledWindow*> pieces;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(w); s && w != holder->get_parent()) pieces.push_back(s);
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(find("invites-table"));
    ASSERT_GT(pieces.size(), 1u);
    for (Gtk::ScrolledWindow* s : pieces) {
        EXPECT_EQ(s->get_hadjustment(), pieces.front()->get_hadjustment()) << "they scroll together";
        EXPECT_LT(s->get_allocated_height(), 8000);
        Gtk::PolicyType h, v;
        s->get_policy(h, v);
        EXPECT_EQ(h, s == pieces.back() ? Gtk::POLICY_ALWAYS : Gtk::POLICY_EXTERNAL) << "one bar, under the last";
    }
    EXPECT_EQ(find("invites-table-scroll"), pieces.back());
    EXPECT_NE(find("invite-row-many-999"), nullptr);
    vt::paintFrames(*window, loop, 3);
}

TEST_F(InvitesUiTest, AThousandInvitationsBuildOnlyTheRowsNearThePagesViewport) {
    signIn("dana-reyes", 1000, {spaceInvitesByEndpointProvider("many").overrideWithValue(thousandInvites())});
    showInvites("many");
    ASSERT_EQ(body->table(), std::optional<bool>(true));
    EXPECT_LT(body->builtTableRows(), 200u) << "rows far below the screen are not built";
    EXPECT_NE(find("invite-row-many-0"), nullptr);
    EXPECT_EQ(find("invite-row-many-500"), nullptr);

    auto* page = dynamic_cast<Gtk::ScrolledWindow*>(holder->get_parent()->get_parent());
    ASSERT_NE(page, nullptr);
    auto adj = page->get_vadjustment();
    EXPECT_GT(adj->get_upper(), 1000 * 30) << "the page is as tall as every row";
    // The middle of the list: its rows come, those between stay unbuilt.
    Gtk::Widget* table = find("invites-table");
    ASSERT_NE(table, nullptr);
    adj->set_value(adj->get_upper() / 2);
    vt::paintFrames(*window, loop, 3);
    EXPECT_LT(body->builtTableRows(), 200u);
    const int middle = [&] {
        for (int i = 0; i < 1000; ++i) {
            Gtk::Widget* row = find("invite-row-many-" + std::to_string(i));
            int x = 0, y = 0;
            if (row && i > 20 && row->translate_coordinates(*page, 0, 0, x, y) && y >= 0 && y < page->get_allocated_height())
                return i;
        }
        return -1;
    }();
    EXPECT_GT(middle, 300) << "rows on screen in the middle of the list";
    EXPECT_LT(middle, 700);
    EXPECT_NE(find("resend-row-many-" + std::to_string(middle)), nullptr) << "with their actions";
    EXPECT_EQ(find("invite-row-many-200"), nullptr) << "passed over, never built";
    EXPECT_NE(find("invite-row-many-0"), nullptr) << "the first rows keep the heading";

    // Tab walks on from the last built row into the next ones.
    adj->set_value(0);
    vt::paintFrames(*window, loop, 3);
    int last = -1;
    for (int i = 0; i < 1000 && find("invite-row-many-" + std::to_string(i)); ++i) last = i;
    ASSERT_GT(last, 0);
    auto* row = dynamic_cast<Gtk::Container*>(find("invite-row-many-" + std::to_string(last)));
    ASSERT_NE(row, nullptr);
    auto* email = dynamic_cast<Gtk::Label*>(row->get_children().front());
    ASSERT_NE(email, nullptr);
    email->grab_focus();
    vt::settle(loop, 1);
    window->child_focus(Gtk::DIR_TAB_FORWARD);
    vt::paintFrames(*window, loop, 2);
    Gtk::Widget* focus = window->get_focus();
    ASSERT_NE(focus, nullptr);
    Gtk::Widget* next = find("invite-row-many-" + std::to_string(last + 1));
    ASSERT_NE(next, nullptr) << "the next rows exist once focus nears them";
    EXPECT_TRUE(focus->is_ancestor(*next)) << "Tab reaches the next row";
}

TEST_F(InvitesUiTest, AThousandInvitationsNarrowBuildOnlyTheCardsNearThePagesViewport) {
    signIn("dana-reyes", 560, {spaceInvitesByEndpointProvider("many").overrideWithValue(thousandInvites())});
    showInvites("many");
    ASSERT_EQ(body->table(), std::optional<bool>(false));
    EXPECT_GT(body->builtCards(), 0u);
    EXPECT_LT(body->builtCards(), 200u) << "cards far below the screen are not built";
    EXPECT_EQ(body->builtTableRows(), 0u);
    EXPECT_NE(find("invite-card-many-0"), nullptr);
    EXPECT_EQ(find("invite-card-many-500"), nullptr);

    auto* page = dynamic_cast<Gtk::ScrolledWindow*>(holder->get_parent()->get_parent());
    ASSERT_NE(page, nullptr);
    auto adj = page->get_vadjustment();
    EXPECT_GT(adj->get_upper(), 1000 * 60) << "the page is as tall as every card";
    adj->set_value(adj->get_upper() / 2);
    vt::paintFrames(*window, loop, 3);
    EXPECT_LT(body->builtCards(), 200u);
    int middle = -1;
    for (int i = 21; i < 1000 && middle < 0; ++i) {
        Gtk::Widget* card = find("invite-card-many-" + std::to_string(i));
        int x = 0, y = 0;
        if (card && card->translate_coordinates(*page, 0, 0, x, y) && y >= 0 && y < page->get_allocated_height())
            middle = i;
    }
    EXPECT_GT(middle, 300) << "cards on screen in the middle of the list";
    EXPECT_LT(middle, 700);
    EXPECT_NE(find("resend-card-many-" + std::to_string(middle)), nullptr) << "with their buttons";
    EXPECT_EQ(find("invite-card-many-200"), nullptr) << "passed over, never built";

    // Tab walks on from the last built card into the next ones.
    adj->set_value(0);
    vt::paintFrames(*window, loop, 3);
    int last = -1;
    for (int i = 0; i < 1000 && find("invite-card-many-" + std::to_string(i)); ++i) last = i;
    ASSERT_GT(last, 0);
    auto* resend = dynamic_cast<Gtk::Button*>(find("resend-card-many-" + std::to_string(last)));
    ASSERT_NE(resend, nullptr);
    // No window manager gives the window the focus: it is told so, as a
    // button only passes Tab on from a window that has it.
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gdk_event_set_device(focusIn, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(focusIn);
    gdk_event_free(focusIn);
    resend->grab_focus();
    vt::settle(loop, 1);
    window->child_focus(Gtk::DIR_TAB_FORWARD);
    vt::paintFrames(*window, loop, 2);
    Gtk::Widget* focus = window->get_focus();
    ASSERT_NE(focus, nullptr);
    Gtk::Widget* next = find("invite-card-many-" + std::to_string(last + 1));
    ASSERT_NE(next, nullptr) << "the next cards exist once focus nears them";
    EXPECT_TRUE(focus->is_ancestor(*next)) << "Tab reaches the next card";

    // Wide again: the table, and no cards left.
    window->resize(1000, 800);
    EXPECT_TRUE(until([&] { return body->table() == std::optional<bool>(true); }));
    EXPECT_EQ(body->builtCards(), 0u);
    EXPECT_EQ(find("invite-card-many-0"), nullptr);
}

// The watermark approval switch of a space's members tab, against the
// same backend: the owner's mark found and switched on and off, a refusal
// leaving it as it was, and nothing for a member who may not approve.
class WatermarkTileUiTest : public InvitesUiTest {
protected:
    SpaceWatermarkApprovalTile& showTile(const std::string& spaceId) {
        tile = Gtk::make_managed<SpaceWatermarkApprovalTile>(*container, spaceId);
        holder->pack_start(*tile, Gtk::PACK_SHRINK);
        window->show_all();
        return *tile;
    }
    std::string subtitle() {
        auto texts = labelsIn("space-watermark-approval");
        return texts.empty() ? std::string() : texts.back();
    }
    SpaceWatermarkApprovalTile* tile = nullptr;
};

TEST_F(WatermarkTileUiTest, TheOwnerLetsMembersUseTheClubsLogoAndTakesItBack) {
    signIn("dana-reyes");
    showTile(demoSpaceId("implant-study-club"));
    ASSERT_TRUE(until([&] { return tile->toggle() != nullptr; }));
    EXPECT_TRUE(tile->get_visible());
    EXPECT_FALSE(tile->toggle()->get_active());
    EXPECT_EQ(subtitle(), "Only you can use it. Turn this on and members will see it in the mark picker when they export a case.");
    EXPECT_EQ(uitest::accessibleOf(*find(SpaceWatermarkApprovalTile::kSwitchKey)).name,
              "Let members use this space's logo as a watermark");
    tile->toggle()->set_active(true);
    EXPECT_TRUE(tile->busy());
    EXPECT_FALSE(tile->toggle()->get_sensitive()) << "inert while busy";
    ASSERT_TRUE(until([&] { return snackbar() == "Members can now use this logo on their exports."; })) << snackbar();
    ASSERT_TRUE(until([&] { return subtitle().rfind("Members see ", 0) == 0; }));
    EXPECT_EQ(subtitle(), "Members see \"Implant Study Club\" in the mark picker when they export a case.");
    EXPECT_TRUE(tile->toggle()->get_active());
    snackbars->removeCurrentSnackbar();
    tile->toggle()->set_active(false);
    ASSERT_TRUE(until([&] { return snackbar() == "Members can no longer use this logo."; })) << snackbar();
    EXPECT_EQ(requests("PATCH /watermarks/"), 2);
}

TEST_F(WatermarkTileUiTest, ARefusedChangeLeavesTheSwitchAsItWas) {
    signIn("dana-reyes");
    server->faults().failNext("PATCH", "/watermarks/:id/approval", 500, 1);
    showTile(demoSpaceId("implant-study-club"));
    ASSERT_TRUE(until([&] { return tile->toggle() != nullptr; }));
    tile->toggle()->set_active(true);
    ASSERT_TRUE(until([&] { return !snackbar().empty(); }));
    EXPECT_NE(snackbar(), "Members can now use this logo on their exports.");
    ASSERT_TRUE(until([&] { return tile->toggle() && !tile->busy(); }));
    EXPECT_FALSE(tile->toggle()->get_active());
    EXPECT_TRUE(tile->toggle()->get_sensitive());
}

TEST_F(WatermarkTileUiTest, NoTileWithoutAnApprovableMarkOfThisSpace) {
    // Marcus is a plain member of the club and owns the forum.
    signIn("marcus-chen");
    showTile(demoSpaceId("implant-study-club"));
    auto& forum = *Gtk::make_managed<SpaceWatermarkApprovalTile>(*container, demoSpaceId("endo-forum"));
    holder->pack_start(forum, Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return forum.toggle() != nullptr; }));
    EXPECT_EQ(tile->toggle(), nullptr);
    EXPECT_FALSE(tile->get_visible());
    // A mark found by its owner rather than its space.
    WatermarkCatalog catalog;
    auto mark = [](std::string id, std::optional<std::string> space, std::string owner, bool canApprove) {
        WatermarkAsset m;
        m.id = std::move(id);
        m.spaceId = std::move(space);
        m.ownerId = std::move(owner);
        m.canApprove = canApprove;
        return m;
    };
    catalog.marks = {mark("m0", "s1", "s1", false), mark("m1", "s2", "s2", true), mark("m2", std::nullopt, "s1", true),
                     mark("m3", "s4", "s1", true)};
    const auto found = SpaceWatermarkApprovalTile::markForThisSpace(catalog, "s1");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, "m2");
    EXPECT_FALSE(SpaceWatermarkApprovalTile::markForThisSpace(catalog, "s3").has_value());
}

// A space's CE offerings against the same backend: the members tab's card
// for whom it is meant, the pages when the vault is away, and an issue the
// server refuses.
class CeOfferingsUiTest : public InvitesUiTest {
protected:
    // The space as the space page reads it, for the viewer.
    std::optional<SpaceModel> spaceOf(const std::string& id) {
        auto held = platform::listen(*container, spaceDetailProvider(id), [](const auto*, const auto&) {});
        const bool loaded = until([&] {
            auto v = platform::read(*container, spaceDetailProvider(id));
            return (v.hasValue() || v.hasError()) && !v.isLoading();
        });
        auto v = platform::read(*container, spaceDetailProvider(id));
        held.close();
        if (!loaded || !v.valueOrNull()) return std::nullopt;
        return *v.valueOrNull();
    }
    bool cardShownFor(const std::string& spaceId) {
        const std::optional<SpaceModel> space = spaceOf(spaceId);
        EXPECT_TRUE(space.has_value()) << spaceId;
        if (!space) return false;
        auto* card = Gtk::make_managed<CeOfferingsEntryCard>(*container, *space);
        holder->pack_start(*card, Gtk::PACK_SHRINK);
        window->show_all();
        vt::paintFrames(*window, loop, 2);
        return find(CeOfferingsEntryCard::kKey) != nullptr && card->get_visible();
    }
};

TEST_F(CeOfferingsUiTest, TheCardIsForManagersOfStudyClubsOnly) {
    signIn("dana-reyes");
    EXPECT_TRUE(cardShownFor(demoSpaceId("implant-study-club"))) << "her club";
    EXPECT_EQ(uitest::accessibleOf(*find(CeOfferingsEntryCard::kKey)).name, "CE certificates");
}

TEST_F(CeOfferingsUiTest, AnAdminsStudyClubHasTheCardAndHerPracticeNot) {
    signIn("dana-reyes");
    EXPECT_TRUE(cardShownFor(demoSpaceId("restorative-circle"))) << "an admin of a study club";
    holder->foreach([this](Gtk::Widget& w) { holder->remove(w); });
    EXPECT_FALSE(cardShownFor(demoSpaceId("reyes-dental"))) << "a practice without a professional body";
}

TEST_F(CeOfferingsUiTest, APlainMemberHasNoCard) {
    signIn("marcus-chen");
    EXPECT_FALSE(cardShownFor(demoSpaceId("implant-study-club")));
}

TEST_F(CeOfferingsUiTest, WithoutTheVaultTheListAndTheFormSaySo) {
    startServer({{"ce-offerings", "unavailable"}});
    signIn("dana-reyes");
    const std::string club = demoSpaceId("implant-study-club");
    auto* list = Gtk::make_managed<CeOfferingsPage>(*container, club);
    list->set_size_request(-1, 400);
    holder->pack_start(*list, Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return find(CeOfferingsUnavailableState::kKey) != nullptr; }));
    EXPECT_EQ(find("ceOfferings.retry"), nullptr) << "no action";
    EXPECT_NE(list->newOfferingButton(), nullptr);
    vt::screenshotIfAsked(*window, "ce-unavailable");
    holder->remove(*list);
    auto* form = Gtk::make_managed<CeOfferingFormPage>(*container, club);
    form->set_size_request(-1, 700);
    holder->pack_start(*form, Gtk::PACK_SHRINK);
    window->show_all();
    form->field("title").setText("Zirconia abutments");
    form->field("sponsor").setText("Implant Study Club");
    form->field("instructors").setText("Dana Reyes, DDS");
    form->field("hours").setText(" 2 ");
    form->field("signer_name").setText("Dana Reyes, DDS");
    form->dateField().setValue("2026-03-10");
    form->createButton().clicked();
    ASSERT_TRUE(until([&] { return form->errorLabel().get_visible(); }));
    EXPECT_EQ(form->errorLabel().get_text(), "CE isn't available yet");
    EXPECT_FALSE(form->saving());
    EXPECT_EQ(form->field("title").text(), "Zirconia abutments") << "the entered values stay";
}

TEST_F(CeOfferingsUiTest, TheFormOffersTheVaultsCategoriesAndSendsTheOneChosen) {
    signIn("dana-reyes");
    const std::string club = demoSpaceId("implant-study-club");
    httplib::Client client("127.0.0.1", server->port());
    client.set_bearer_token_auth(session->bearer.value_or(""));
    auto catalog = client.Get("/api/credentials/catalog");
    ASSERT_TRUE(catalog && catalog->status == 200);
    const Json answer = Json::parse(catalog->body);
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& [key, label] : answer["ce_categories"].items()) expected.emplace_back(key, label);
    ASSERT_GT(expected.size(), 1u);

    auto* form = Gtk::make_managed<CeOfferingFormPage>(*container, club);
    form->set_size_request(-1, 700);
    holder->pack_start(*form, Gtk::PACK_SHRINK);
    window->show_all();
    ASSERT_TRUE(until([&] { return form->categoryChoices().size() > 1; })) << "the vault's categories, not only Clinical";
    EXPECT_EQ(form->categoryChoices(), expected) << "the catalog's, in its order";
    vt::screenshotIfAsked(*window, "ce-form-categories");
    form->chooseCategory("cpr_bls");
    form->field("title").setText("Medical emergencies in the chair");
    form->field("sponsor").setText("Implant Study Club");
    form->field("instructors").setText("Dana Reyes, DDS");
    form->field("hours").setText("2");
    form->field("signer_name").setText("Dana Reyes, DDS");
    form->dateField().setValue("2026-03-10");
    form->createButton().clicked();
    ASSERT_TRUE(until([&] { return requests("POST /spaces/" + club + "/ce_offerings") == 1 && form->saving(); }));
    std::string category;
    ASSERT_TRUE(until([&] {
        auto list = client.Get("/spaces/" + club + "/ce_offerings");
        if (!list || list->status != 200) return false;
        const Json offerings = Json::parse(list->body);
        for (const auto& o : offerings["offerings"])
            if (o.value("title", "") == "Medical emergencies in the chair") category = o.value("category", "");
        return !category.empty();
    }));
    EXPECT_EQ(category, "cpr_bls");
}

TEST_F(CeOfferingsUiTest, AnIssueTheServerRefusesKeepsTheTicksAndSaysWhy) {
    // Marcus may open the club's offering by its route, not issue it.
    signIn("marcus-chen");
    const std::string club = demoSpaceId("implant-study-club");
    auto* page = Gtk::make_managed<CeOfferingDetailPage>(*container, club, devserver::demoCeOfferingId("implant-guided-surgery"));
    page->set_size_request(-1, 500);
    holder->pack_start(*page, Gtk::PACK_SHRINK);
    window->show_all();
    const std::string marcus = demoMemberId("marcus-chen");
    ASSERT_TRUE(until([&] { return find("ceOffering.attendee." + marcus) != nullptr; }));
    EXPECT_EQ(*page->selected(), std::set<std::string>{marcus});
    // Unticking everyone leaves nothing to issue.
    dynamic_cast<Gtk::CheckButton*>(find("ceOffering.attendee." + marcus))->set_active(false);
    EXPECT_FALSE(find("ceOffering.issue")->get_sensitive());
    dynamic_cast<Gtk::CheckButton*>(find("ceOffering.attendee." + marcus))->set_active(true);
    EXPECT_TRUE(find("ceOffering.issue")->get_sensitive());
    click("ceOffering.issue");
    ASSERT_TRUE(until([&] { return find("ceOffering.issueConfirm") != nullptr; }));
    click("ceOffering.issueConfirm");
    ASSERT_TRUE(until([&] { return find("ceOffering.issueError") != nullptr; }));
    EXPECT_FALSE(page->issuing());
    EXPECT_EQ(*page->selected(), std::set<std::string>{marcus}) << "the ticks stay";
    EXPECT_NE(find("ceOffering.issue"), nullptr) << "still not issued";
    EXPECT_EQ(requests("POST /spaces/" + club + "/ce_offerings/"), 0) << "refused at the attendees";
}

}  // namespace
}  // namespace quorvane
