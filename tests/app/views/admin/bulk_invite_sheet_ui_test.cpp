// The bulk invite sheet in a real window against the local backend in this
// process: the defaults a school and a practice open with, blank input,
// reviewing repeats and a member's address, removing a row, sending 120
// rows in three batches with their progress, the off-domain banner, the
// file upload at and past its limit, closing mid-send, members' addresses
// arriving after the sheet opened, a refused batch, the notes each row
// carries, the school record on every batch, the not-delivered banner and
// the three stages by keyboard.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/config/root/root_providers.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/views/admin/widgets/bulk_member_invite_sheet_view.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;
using devserver::demoMemberId;
using devserver::demoSpaceId;
using View = BulkMemberInviteSheetView;

class BulkInviteSheetUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        if (server) server->stop();
        for (const auto& f : files) std::remove(f.c_str());
    }
    void startServer(std::map<std::string, std::string> settings = {}) {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (auto& [k, v] : settings) options.settings[k] = v;
        options.bodyTap = [this](const std::string& method, const std::string& path, const std::string& body) {
            if (method != "POST" || path.find("/invites/batch") == std::string::npos) return;
            std::lock_guard lock(logMutex);
            batchBodies.push_back(body);
        };
        server = testing_repositories::startLoggingDevserver(std::move(options), logMutex, log);
        config = testing_repositories::devserverApiConfig(*server);
    }
    std::string tokenOf(const std::string& email) {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", "test-demo-password"}}.dump(),
                             "application/json");
        EXPECT_TRUE(r && r->status == 200) << email;
        return r ? Json::parse(r->body).value("access_token", "") : std::string();
    }
    // Grace Liu, an admin of Harbor Family Dental (or another member), in a
    // window 1440 by 900.
    void signIn(int width = 1440, const std::string& member = "grace-liu",
                const std::string& email = "grace.liu@quorvane.test") {
        if (!server) startServer();
        session = std::make_unique<testing_api::FakeSession>();
        session->bearer = tokenOf(email);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session->hooks()));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(demoMemberId(member)));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>(demoMemberId(member))));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(
            std::shared_ptr<platform::Preferences>(std::make_shared<testing::MemoryPreferences>())));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        host = Gtk::make_managed<platform::OverlayHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->add(*holder);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
    }
    BulkInviteSpace harbor() {
        BulkInviteSpace s;
        s.spaceId = demoSpaceId("harbor-family-dental");
        s.spaceName = "Harbor Family Dental";
        s.memberEmails = {"demo@quorvane.test", "grace.liu@quorvane.test"};
        return s;
    }
    View& open(BulkInviteSpace space, platform::FileChooser choose = {}) {
        sheet = Gtk::make_managed<View>(*container, std::move(space), [this] { ++closes; }, std::move(choose));
        sheet->set_size_request(-1, 790);
        holder->pack_start(*sheet, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        vt::settle(loop);
        return *sheet;
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 100 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
        }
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
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x); l && x->get_visible() && !l->get_text().empty())
                out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        if (Gtk::Widget* w = find(name)) walk(w);
        return out;
    }
    std::string text(const std::string& name) {
        auto* l = dynamic_cast<Gtk::Label*>(find(name));
        return l ? std::string(l->get_text()) : std::string();
    }
    bool has(const std::vector<std::string>& texts, const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
    int batchPosts() {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.rfind("POST /spaces/", 0) == 0 && line.find("/invites/batch") != std::string::npos;
        return n;
    }
    int inviteListReads() {
        std::lock_guard lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.rfind("GET ", 0) == 0 && line.find("/invites") != std::string::npos;
        return n;
    }
    std::string fileOf(std::size_t bytes) {
        const std::string path = ::testing::TempDir() + "bulk-invite-" + std::to_string(bytes) + ".csv";
        std::ofstream out(path, std::ios::binary);
        const std::string row = "someone@harbor.example\n";
        std::string body;
        while (body.size() + row.size() <= bytes) body += row;
        body.append(bytes - body.size(), ' ');
        out << body;
        files.push_back(path);
        return path;
    }
    // The space's invitations as its manager reads them, by address.
    std::map<std::string, Json> invitesByEmail() {
        httplib::Client client("127.0.0.1", server->port());
        auto listed = client.Get("/spaces/" + demoSpaceId("harbor-family-dental") + "/invites",
                                 httplib::Headers{{"Authorization", "Bearer " + tokenOf("grace.liu@quorvane.test")}});
        std::map<std::string, Json> out;
        EXPECT_TRUE(listed && listed->status == 200);
        if (!listed || listed->status != 200) return out;
        for (const Json& i : Json::parse(listed->body).value("data", Json::array()))
            out[i.value("email", "")] = i;
        return out;
    }
    std::vector<std::string> tabNames(Gtk::Widget& from) {
        std::vector<std::string> out;
        for (Gtk::Widget* w : vt::tabWalk(*window, loop, from))
            if (w) out.push_back(vt::accessibleName(*w));
        return out;
    }
    static platform::FileChooser choosing(std::optional<std::string> path) {
        return [path](Gtk::Widget&, const std::string&, const std::vector<platform::TextFileType>&) {
            return platform::Future<std::optional<std::string>>::ready(path);
        };
    }

    platform::TestEventLoop loop;
    std::unique_ptr<devserver::DevServer> server;
    ApiConfig config;
    std::unique_ptr<testing_api::FakeSession> session;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    Gtk::Box* holder = nullptr;
    View* sheet = nullptr;
    int closes = 0;
    std::mutex logMutex;
    std::vector<std::string> log;
    // The batch requests' bodies as they arrived.
    std::vector<std::string> batchBodies;
    std::vector<std::string> files;
};

TEST_F(BulkInviteSheetUiTest, APracticeOpensWithoutADefaultAndBlankInputStaysPut) {
    signIn();
    View& s = open(harbor());
    EXPECT_EQ(text("bulkInvite.title"), "Bulk invite to Harbor Family Dental");
    EXPECT_EQ(s.defaultMemberType(), std::nullopt);
    for (const char* code : {"dentist", "dental_staff"}) {
        auto* chip = dynamic_cast<Gtk::ToggleButton*>(find(std::string("bulkInvite.memberType.") + code));
        ASSERT_NE(chip, nullptr) << code;
        EXPECT_FALSE(chip->get_active()) << code;
    }
    vt::screenshotIfAsked(*window, "bulk-invite-input");
    s.setPasteText("   \n");
    dynamic_cast<Gtk::Button*>(find("bulkInvite.review"))->clicked();
    EXPECT_EQ(s.stage(), View::Stage::input);
    EXPECT_EQ(text("bulkInvite.inputError"), "Paste at least one email address.");
    s.setPasteText("email\n");
    s.review();
    EXPECT_EQ(s.stage(), View::Stage::input) << "a header alone is no row";
}

TEST_F(BulkInviteSheetUiTest, ASchoolOpensWithStudentAndACourseFacultyRowIsAdmin) {
    signIn();
    BulkInviteSpace course = harbor();
    course.isSchoolSpace = true;
    course.isCourseSpace = true;
    View& s = open(course);
    auto* student = dynamic_cast<Gtk::ToggleButton*>(find("bulkInvite.memberType.dental_student"));
    ASSERT_NE(student, nullptr);
    EXPECT_TRUE(student->get_active());
    EXPECT_EQ(student->get_label(), "Student");
    dynamic_cast<Gtk::ToggleButton*>(find("bulkInvite.memberType.faculty"))->set_active(true);
    EXPECT_EQ(s.defaultMemberType(), std::optional<MemberTypeCopy>(MemberTypeCopy::faculty));
    EXPECT_FALSE(student->get_active()) << "one default at a time";
    s.setPasteText("new.faculty@harbor.example\nnew.student@harbor.example,,,student");
    s.review();
    ASSERT_EQ(s.stage(), View::Stage::preview);
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(1)) != nullptr; }));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(0)), "Faculty \u00b7 Admin (course faculty default)"));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(1)), "Student \u00b7 Member"));
}

TEST_F(BulkInviteSheetUiTest, RepeatsAndAMembersAddressAreSkippedAndRemovingTheFirstFreesTheSecond) {
    signIn();
    View& s = open(harbor());
    s.setPasteText("new.person@harbor.example, new.person@harbor.example, demo@quorvane.test");
    s.review();
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(2)) != nullptr; }));
    EXPECT_EQ(text("bulkInvite.summary"), "1 ready to send \u00b7 2 will be skipped");
    const auto first = labelsIn(BulkMemberInviteSheet::previewRowKey(0));
    EXPECT_TRUE(has(first, "No member type \u00b7 Member")) << "a practice's row without a type is sendable";
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(1)), "Duplicate of an earlier row"));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(2)), "Already a member"));
    EXPECT_EQ(labelsIn("bulkInvite.send"), (std::vector<std::string>{"Send 1 invite"}));
    vt::screenshotIfAsked(*window, "bulk-invite-preview");
    s.removeDraftRow(0);
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(2)) == nullptr; }));
    EXPECT_EQ(text("bulkInvite.summary"), "1 ready to send \u00b7 1 will be skipped");
    EXPECT_FALSE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(0)), "Duplicate of an earlier row"));
    s.back();
    EXPECT_EQ(s.stage(), View::Stage::input);
    EXPECT_EQ(s.pasteText(), "new.person@harbor.example, new.person@harbor.example, demo@quorvane.test");
    s.review();
    EXPECT_EQ(text("bulkInvite.summary"), "1 ready to send \u00b7 2 will be skipped") << "a new review forgets removals";
    const int readsBefore = inviteListReads();
    dynamic_cast<Gtk::Button*>(find("bulkInvite.send"))->clicked();
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; }));
    EXPECT_EQ(text("bulkInvite.resultSummary"), "1 sent");
    // The list builds its tiles when it is laid out.
    EXPECT_TRUE(until([&] { return has(labelsIn(BulkMemberInviteSheet::resultRowKey(0)), "Sent"); }));
    EXPECT_EQ(batchPosts(), 1);
    ASSERT_TRUE(until([&] { return inviteListReads() > readsBefore; })) << "the list is read again";
    vt::screenshotIfAsked(*window, "bulk-invite-results");
    dynamic_cast<Gtk::Button*>(find("bulkInvite.done"))->clicked();
    EXPECT_EQ(closes, 1);
}

TEST_F(BulkInviteSheetUiTest, OneHundredAndTwentyRowsGoInThreeBatchesWithTheirProgress) {
    signIn();
    View& s = open(harbor());
    std::string input;
    for (int i = 0; i < 120; ++i) input += "person" + std::to_string(i) + "@harbor.example\n";
    s.setPasteText(input);
    s.review();
    ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "120 ready to send"; }));
    const auto hidden = vt::findAll(window.get(), "bulkInvite.progress", false);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_FALSE(hidden.front()->get_visible()) << "no progress before sending";
    auto* progressLabel = dynamic_cast<Gtk::Label*>(hidden.front());
    ASSERT_NE(progressLabel, nullptr);
    std::vector<std::string> progress;
    progressLabel->property_label().signal_changed().connect([&] {
        if (!progressLabel->get_text().empty() && (progress.empty() || progress.back() != progressLabel->get_text()))
            progress.push_back(progressLabel->get_text());
    });
    auto sending = s.send();
    EXPECT_TRUE(s.sending());
    EXPECT_FALSE(dynamic_cast<Gtk::Button*>(find("bulkInvite.close"))->get_sensitive());
    EXPECT_FALSE(dynamic_cast<Gtk::Button*>(find("bulkInvite.back"))->get_sensitive());
    EXPECT_FALSE(dynamic_cast<Gtk::Button*>(find("bulkInvite.send"))->get_sensitive());
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; }));
    EXPECT_EQ(progress, (std::vector<std::string>{"Sending 1-50 of 120", "Sending 51-100 of 120",
                                                  "Sending 101-120 of 120"}));
    EXPECT_EQ(batchPosts(), 3);
    ASSERT_EQ(s.outcomes().size(), 120u);
    EXPECT_EQ(text("bulkInvite.resultSummary"), "120 sent");
    EXPECT_TRUE(dynamic_cast<Gtk::Button*>(find("bulkInvite.close"))->get_sensitive());
}

TEST_F(BulkInviteSheetUiTest, RowsOffTheSpacesDomainsAreCountedInTheBanner) {
    signIn();
    BulkInviteSpace space = harbor();
    space.allowedEmailDomains = {"@Harbor.example"};
    View& s = open(space);
    s.setPasteText("a@harbor.example\nb@gmail.com\nc@yahoo.com\nnot-an-address");
    s.review();
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(3)) != nullptr; }));
    EXPECT_TRUE(has(labelsIn("bulkInvite.banner"), "2 addresses are outside harbor.example. The server will reject "
                                                   "them unless you are a Quorvane admin."));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(1)), "Not a harbor.example address"));
    EXPECT_FALSE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(0)), "Not a harbor.example address"));
    s.removeDraftRow(1);
    EXPECT_TRUE(has(labelsIn("bulkInvite.banner"), "1 address is outside harbor.example. The server will reject it "
                                                   "unless you are a Quorvane admin."));
    s.removeDraftRow(2);
    EXPECT_EQ(find("bulkInvite.banner"), nullptr) << "no sendable row off the domains, no banner";
}

TEST_F(BulkInviteSheetUiTest, AFilePastTheLimitIsRefusedOneAtItIsReadAndCancellingChangesNothing) {
    signIn();
    const std::string over = fileOf(1048577), at = fileOf(1048576);
    std::optional<std::string> chosen;
    View& s = open(harbor(), [&chosen](Gtk::Widget& w, const std::string& t,
                                       const std::vector<platform::TextFileType>& types) {
        EXPECT_EQ(types.size(), 1u);
        EXPECT_EQ(types.front().label, "CSV");
        return choosing(chosen)(w, t, types);
    });
    s.setPasteText("kept@harbor.example");
    chosen = over;
    auto refused = s.uploadCsv();
    ASSERT_TRUE(until([&] { return refused.isReady(); }));
    EXPECT_EQ(text("bulkInvite.inputError"), "Could not read that file.");
    EXPECT_EQ(s.pasteText(), "kept@harbor.example");
    chosen.reset();
    auto cancelled = s.uploadCsv();
    ASSERT_TRUE(until([&] { return cancelled.isReady(); }));
    EXPECT_EQ(s.inputError(), "Could not read that file.") << "cancelling changes nothing";
    EXPECT_EQ(s.pasteText(), "kept@harbor.example");
    chosen = at;
    auto read = s.uploadCsv();
    ASSERT_TRUE(until([&] { return read.isReady(); }));
    EXPECT_EQ(s.inputError(), "");
    EXPECT_EQ(s.pasteText().size(), 1048576u);
}

TEST_F(BulkInviteSheetUiTest, ClosingMidSendStillSendsTheRestAndRefreshesTheList) {
    signIn();
    auto held = platform::listen(*container, spaceInvitesByEndpointProvider(demoSpaceId("harbor-family-dental")),
                                 [](const auto*, const auto&) {});
    View& s = open(harbor());
    std::string input;
    for (int i = 0; i < 60; ++i) input += "later" + std::to_string(i) + "@harbor.example\n";
    s.setPasteText(input);
    s.review();
    auto sending = s.send();
    const int readsBefore = inviteListReads();
    gtk_widget_destroy(GTK_WIDGET(sheet->gobj()));
    sheet = nullptr;
    ASSERT_TRUE(until([&] { return sending.isReady(); }));
    EXPECT_EQ(batchPosts(), 2);
    ASSERT_TRUE(until([&] { return inviteListReads() > readsBefore; }));
    held.close();
}


// Opened as the members tab opens it: a sheet over the window, 88 % of its
// height with its handle, wide and narrow; Done closes it.
TEST_F(BulkInviteSheetUiTest, ShowOpensASheetOverTheWindowAtMostOfItsHeight) {
    for (int width : {1440, 900}) {
        signIn(width);
        vt::paintFrames(*window, loop, 2);
        auto shown = BulkMemberInviteSheet::show(*holder, *container, harbor());
        ASSERT_TRUE(until([&] { return find("bulkInvite.sheet") != nullptr; }));
        vt::paintFrames(*window, loop, 3);
        Gtk::Widget* sheetWidget = find("bulkInvite.sheet");
        const int height = sheetWidget->get_allocated_height();
        EXPECT_GE(height, static_cast<int>(900 * 0.88) - 40) << width;
        EXPECT_LE(height, 900) << width;
        auto* view = dynamic_cast<View*>(sheetWidget);
        ASSERT_NE(view, nullptr);
        const std::string w = std::to_string(width);
        view->setPasteText("email,first name,last name,type\nnew" + w + "@harbor.example,,,\nnew" + w +
                           "@harbor.example,,,\ndemo@quorvane.test,Dana,Reyes,\nJane Doe <jane.doe" + w +
                           "@gmail.com>,Jane,Doe,dentist\nnot-an-address,,,\nsam@harbor.example,Sam,Lee,student");
        vt::screenshotIfAsked(*window, "bulk-invite-sheet-input-" + std::to_string(width));
        view->review();
        vt::paintFrames(*window, loop, 3);
        vt::screenshotIfAsked(*window, "bulk-invite-sheet-preview-" + std::to_string(width));
        auto sending = view->send();
        ASSERT_TRUE(until([&] { return view->stage() == View::Stage::results; }));
        vt::paintFrames(*window, loop, 3);
        vt::screenshotIfAsked(*window, "bulk-invite-sheet-results-" + std::to_string(width));
        dynamic_cast<Gtk::Button*>(find("bulkInvite.done"))->clicked();
        ASSERT_TRUE(until([&] { return shown.isReady(); })) << width;
        EXPECT_EQ(find("bulkInvite.sheet"), nullptr);
        window.reset();
        vt::settle(loop);
        container.reset();
    }
}


// Admin access is offered only to whom the space lets make admins: its owner
// has the segment, a manager who may not assign admins does not.
TEST_F(BulkInviteSheetUiTest, AdminIsOfferedOnlyWhileTheMemberMayAssignAdmins) {
    signIn();
    const std::string harborId = demoSpaceId("harbor-family-dental");
    View& managed = open(harbor());
    ASSERT_TRUE(until([&] { return !platform::read(*container, canAssignAdminsProvider(harborId)).isLoading(); }));
    vt::settle(loop);
    const bool graceMay = platform::read(*container, canAssignAdminsProvider(harborId)).valueOrNull() &&
                          *platform::read(*container, canAssignAdminsProvider(harborId)).valueOrNull();
    EXPECT_FALSE(graceMay) << "an admin of an organization's practice, not its owner";
    EXPECT_FALSE(managed.adminOffered());
    EXPECT_EQ(find("bulkInvite.access.admin"), nullptr);
    EXPECT_NE(find("bulkInvite.access.member"), nullptr);
    EXPECT_EQ(managed.defaultAccess(), "member");
    window.reset();
    vt::settle(loop);
    container.reset();

    signIn(1440, "dana-reyes", "demo@quorvane.test");
    BulkInviteSpace own;
    own.spaceId = demoSpaceId("reyes-dental");
    own.spaceName = "Reyes Dental";
    View& owned = open(own);
    ASSERT_TRUE(until([&] { return owned.adminOffered(); }));
    auto* admin = dynamic_cast<Gtk::RadioButton*>(find("bulkInvite.access.admin"));
    ASSERT_NE(admin, nullptr);
    admin->set_active(true);
    EXPECT_EQ(owned.defaultAccess(), "admin");
    owned.setPasteText("new.admin@reyes.example");
    owned.review();
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(0)) != nullptr; }));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(0)), "No member type \u00b7 Admin"));
}


// Two members: A's batches are on their way when A signs out and B signs
// in. No later batch goes out under B's session and B sees no results.
TEST_F(BulkInviteSheetUiTest, SigningOutMidSendStopsTheBatchesAndShowsTheNextMemberNothing) {
    signIn();
    View& s = open(harbor());
    std::string input;
    for (int i = 0; i < 120; ++i) input += "handover" + std::to_string(i) + "@harbor.example\n";
    s.setPasteText(input);
    s.review();
    ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "120 ready to send"; }));
    auto sending = s.send();
    EXPECT_EQ(s.progressText(), "Sending 1-50 of 120");
    // A signs out while the first batch is on the wire; B signs in.
    container->endSessionScope([](const platform::ProviderDefBase&) { return false; });
    session->bearer = tokenOf("demo@quorvane.test");
    ASSERT_TRUE(until([&] { return sending.isReady(); }));
    EXPECT_EQ(batchPosts(), 1) << "nothing more went out";
    EXPECT_EQ(closes, 1) << "A's sheet closes";
    EXPECT_TRUE(s.outcomes().empty());
    EXPECT_EQ(s.stage(), View::Stage::preview);
    EXPECT_EQ(find(BulkMemberInviteSheet::resultRowKey(0)), nullptr);
    httplib::Client client("127.0.0.1", server->port());
    auto listed = client.Get("/spaces/" + demoSpaceId("harbor-family-dental") + "/invites",
                             httplib::Headers{{"Authorization", "Bearer " + tokenOf("grace.liu@quorvane.test")}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->body.find("handover50@harbor.example"), std::string::npos) << "the second batch never went";
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// The member directory may not have arrived when the tab opens the sheet:
// the members' addresses are caught in the review once it does.
TEST_F(BulkInviteSheetUiTest, MembersAddressesArrivingAfterTheSheetOpensAreStillSkipped) {
    // Staff see every member's address; a manager sees only those their
    // connections share.
    signIn(1440, "alex-morgan", "alex.morgan@quorvane.test");
    BulkInviteSpace space = harbor();
    space.memberEmails.clear();
    space.memberUserIds = {demoMemberId("dana-reyes"), demoMemberId("grace-liu")};
    View& s = open(space);
    s.setPasteText("new.arrival@harbor.example\ndemo@quorvane.test");
    s.review();
    ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "1 ready to send \u00b7 1 will be skipped"; }))
        << text("bulkInvite.summary");
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(1)) != nullptr; }));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::previewRowKey(1)), "Already a member"));
    EXPECT_EQ(labelsIn("bulkInvite.send"), (std::vector<std::string>{"Send 1 invite"}));
}

// A batch the server refuses fails each of its rows with the refusal, and
// nothing is counted as sent.
TEST_F(BulkInviteSheetUiTest, ARefusedBatchFailsEachOfItsRows) {
    signIn();
    BulkInviteSpace space;
    space.spaceId = demoSpaceId("reyes-dental");
    space.spaceName = "Reyes Dental";
    View& s = open(space);
    s.setPasteText("first.refused@reyes.example\nsecond.refused@reyes.example");
    s.review();
    ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "2 ready to send"; }));
    auto sending = s.send();
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; }));
    EXPECT_EQ(batchPosts(), 1);
    EXPECT_EQ(text("bulkInvite.resultSummary"), "0 sent \u00b7 2 failed");
    ASSERT_EQ(s.outcomes().size(), 2u);
    for (const auto& o : s.outcomes()) {
        EXPECT_FALSE(o.result.has_value());
        ASSERT_TRUE(o.error.has_value());
        EXPECT_NE(*o.error, BulkMemberInviteSheet::kUnreachable);
        EXPECT_NE(*o.error, BulkMemberInviteSheet::kNotSent) << "a refusal, not a lost request";
        EXPECT_NE(*o.error, BulkMemberInviteSheet::kNoResult);
    }
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::resultRowKey(1)) != nullptr; }));
    EXPECT_TRUE(has(labelsIn(BulkMemberInviteSheet::resultRowKey(1)), "Failed: " + *s.outcomes()[1].error));
    EXPECT_EQ(find("bulkInvite.banner") && find("bulkInvite.banner")->get_visible(), false);
}

// With the note left blank every person gets a note of their own, by first
// name; a written note goes to everyone as written.
TEST_F(BulkInviteSheetUiTest, ABlankNoteGivesEachRowItsOwnNoteAndAWrittenOneIsShared) {
    signIn();
    struct Case {
        std::string note;
        std::vector<std::pair<std::string, std::string>> rows;  // address, first name
        bool own;
    };
    const std::vector<Case> cases = {
        {"   ", {{"ana.own@harbor.example", "Ana"}, {"ben.own@harbor.example", "Ben"}}, true},
        {"See you at the study club.", {{"cal.shared@harbor.example", "Cal"}, {"dee.shared@harbor.example", "Dee"}}, false},
    };
    for (const Case& c : cases) {
        View& s = open(harbor());
        std::string input = "email,first name\n";
        for (const auto& [email, first] : c.rows) input += email + "," + first + "\n";
        s.setPasteText(input);
        s.setNote(c.note);
        s.review();
        ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "2 ready to send"; })) << c.note;
        auto sending = s.send();
        ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; })) << c.note;
        EXPECT_EQ(text("bulkInvite.resultSummary"), "2 sent") << c.note;
        const auto invites = invitesByEmail();
        for (const auto& [email, first] : c.rows) {
            ASSERT_TRUE(invites.count(email)) << email;
            const Json& message = invites.at(email)["inviter_message"];
            ASSERT_TRUE(message.is_string()) << invites.at(email).dump();
            if (c.own)
                EXPECT_EQ(message.get<std::string>().rfind("Hi " + first + ", you've been invited to join Harbor Family "
                                                           "Dental on Quorvane", 0), 0u) << message.dump();
            else
                EXPECT_EQ(message.get<std::string>(), c.note);
        }
        gtk_widget_destroy(GTK_WIDGET(sheet->gobj()));
        sheet = nullptr;
        vt::settle(loop);
    }
}

// Invitations made while their e-mails could not go out are counted in a
// banner over the results.
TEST_F(BulkInviteSheetUiTest, TheNotDeliveredBannerCountsInvitesWhoseEmailDidNotGo) {
    startServer({{"invite-email", "unsent"}});
    signIn();
    View& s = open(harbor());
    s.setPasteText("quiet.one@harbor.example\nquiet.two@harbor.example\ndemo@quorvane.test");
    s.review();
    ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "2 ready to send \u00b7 1 will be skipped"; }));
    auto sending = s.send();
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; }));
    EXPECT_EQ(text("bulkInvite.resultSummary"), "2 sent");
    ASSERT_NE(find("bulkInvite.banner"), nullptr);
    EXPECT_TRUE(find("bulkInvite.banner")->get_visible());
    EXPECT_TRUE(has(labelsIn("bulkInvite.banner"),
                    "2 invites were created but the email was not delivered. Resend from the invites list."));
    const auto invites = invitesByEmail();
    EXPECT_TRUE(invites.count("quiet.one@harbor.example") && invites.count("quiet.two@harbor.example"));
    vt::screenshotIfAsked(*window, "bulk-invite-not-delivered");
}

// A school's record goes with every batch of a long list, and the
// invitations whose e-mails did not go out are counted over the results.
TEST_F(BulkInviteSheetUiTest, TheSchoolGoesWithEveryBatchAndTheNotDeliveredBannerShows) {
    startServer({{"invite-email", "unsent"}});
    signIn();
    BulkInviteSpace school = harbor();
    school.isSchoolSpace = true;
    school.facultyDentalSchoolId = "harbor-school";
    school.facultyDentalSchoolName = " Harbor School of Dentistry ";
    View& s = open(school);
    std::string input;
    for (int i = 0; i < 120; ++i) input += "pupil" + std::to_string(i) + "@harbor.example\n";
    s.setPasteText(input);
    s.review();
    ASSERT_TRUE(until([&] { return text("bulkInvite.summary") == "120 ready to send"; }));
    auto sending = s.send();
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; }));
    EXPECT_EQ(text("bulkInvite.resultSummary"), "120 sent");
    std::vector<std::string> bodies;
    {
        std::lock_guard lock(logMutex);
        bodies = batchBodies;
    }
    ASSERT_EQ(bodies.size(), 3u);
    const std::vector<std::size_t> sizes{50, 50, 20};
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        const Json body = Json::parse(bodies[b]);
        EXPECT_EQ(body.value("facultyDentalSchool", Json()),
                  (Json{{"name", "Harbor School of Dentistry"}, {"id", "harbor-school"}}))
            << "batch " << b << ": " << body.dump();
        ASSERT_EQ(body.value("invites", Json::array()).size(), sizes[b]) << b;
        for (const Json& row : body["invites"]) EXPECT_EQ(row.value("memberType", ""), "dental_student") << row.dump();
    }
    ASSERT_NE(find("bulkInvite.banner"), nullptr);
    EXPECT_TRUE(find("bulkInvite.banner")->get_visible());
    EXPECT_TRUE(has(labelsIn("bulkInvite.banner"),
                    "120 invites were created but the email was not delivered. Resend from the invites list."))
        << ::testing::PrintToString(labelsIn("bulkInvite.banner"));
}

// Each of the three stages by keyboard alone: Tab reaches every control by
// what it does, and Enter moves on from one stage to the next.
TEST_F(BulkInviteSheetUiTest, EachStageIsWalkedAndDrivenByTheKeyboard) {
    signIn();
    View& s = open(harbor());
    auto* close = dynamic_cast<Gtk::Button*>(find("bulkInvite.close"));
    ASSERT_NE(close, nullptr);
    auto names = tabNames(*close);
    for (const char* name : {"Close", "Email addresses or CSV rows", "Upload CSV", "Dentist", "Dental staff", "Member",
                             "Review list"})
        EXPECT_TRUE(has(names, name)) << name << "\n" << ::testing::PrintToString(names);
    for (const std::string& n : names) EXPECT_FALSE(n.empty()) << ::testing::PrintToString(names);
    EXPECT_LT(std::find(names.begin(), names.end(), "Email addresses or CSV rows") - names.begin(),
              std::find(names.begin(), names.end(), "Review list") - names.begin()) << "the paste box comes first";

    s.setPasteText("keyed.one@harbor.example\nkeyed.two@harbor.example");
    auto* review = find("bulkInvite.review");
    ASSERT_NE(review, nullptr);
    review->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::preview; }));
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::previewRowKey(1)) != nullptr; }));
    close = dynamic_cast<Gtk::Button*>(find("bulkInvite.close"));
    names = tabNames(*close);
    for (const char* name : {"Close", "keyed.one@harbor.example", "Remove keyed.one@harbor.example from list",
                             "keyed.two@harbor.example", "Remove keyed.two@harbor.example from list", "Back",
                             "Send 2 invites"})
        EXPECT_TRUE(has(names, name)) << name << "\n" << ::testing::PrintToString(names);
    for (const std::string& n : names) EXPECT_FALSE(n.empty()) << ::testing::PrintToString(names);

    auto* send = find("bulkInvite.send");
    ASSERT_NE(send, nullptr);
    send->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(until([&] { return s.stage() == View::Stage::results; }));
    EXPECT_EQ(text("bulkInvite.resultSummary"), "2 sent");
    ASSERT_TRUE(until([&] { return find(BulkMemberInviteSheet::resultRowKey(1)) != nullptr; }));
    close = dynamic_cast<Gtk::Button*>(find("bulkInvite.close"));
    names = tabNames(*close);
    for (const char* name : {"Close", "Done"})
        EXPECT_TRUE(has(names, name)) << name << "\n" << ::testing::PrintToString(names);
    for (const std::string& n : names) EXPECT_EQ(n.rfind("Remove ", 0), std::string::npos) << "results stay";
    for (const std::string& n : names) EXPECT_FALSE(n.empty()) << ::testing::PrintToString(names);
    auto* done = find("bulkInvite.done");
    ASSERT_NE(done, nullptr);
    done->grab_focus();
    vt::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(until([&] { return closes == 1; }));
}

}  // namespace
}  // namespace quorvane
