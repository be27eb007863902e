// The privacy page's own state across a change of member: A turns a switch
// off and asks for a data export, both held on the wire; A signs out (the
// page goes, as the sign-out's navigation takes it) and B signs in and
// opens the page. A's answers then arrive as the server would give them to
// A. B's page shows B's own values, nothing pending, no word of A's export,
// and B stays the current member.
#include "tests/app/session/two_member_window.h"

#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/providers/settings/blocked_members.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/providers/user/current_user_controller.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/views/settings/privacy/privacy_data_rows.h"
#include "app/views/settings/privacy/privacy_security_page.h"
#include "app/widgets/quorvane/m_rows.h"
#include "tests/app/views/settings/privacy/privacy_window_reads.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class PrivacyPageTwoMemberTest : public TwoMemberWindowTest {
protected:
    // A's record has values of its own; B's has none stored.
    static Json recordOf(const std::string& member, bool schedule) {
        Json r = Json::parse(memberJson(member));
        if (member == kMemberA) {
            r["publicProfileEnabled"] = true;
            r["shareContactWithConnections"] = false;
            r["showScheduleOnProfile"] = schedule;
        }
        return r;
    }
    void addRoutes() override {
        server.server().Get("/users/profile/member-a", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(recordOf("member-a", true).dump(), "application/json");
        });
        server.server().Patch(R"(/users/profile/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            const auto member = bearerMemberOf(req);
            if (member == std::optional<std::string>(kMemberA)) saveHold.pass();
            res.set_content(recordOf(member.value_or(""), false).dump(), "application/json");
        });
        server.server().Get("/users/me/privacy", [this](const httplib::Request& req, httplib::Response& res) {
            const bool isA = bearerMemberOf(req) == std::optional<std::string>(kMemberA);
            res.set_content(Json{{"data",
                                  {{"searchable", !isA},
                                   {"whoCanMessage", isA ? "nobody" : "everyone"},
                                   {"defaultCaseAudience", isA ? "feed" : "spaces"}}}}
                                .dump(),
                            "application/json");
        });
        server.server().Post("/users/me/data-export", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            if (bearerMemberOf(req) == std::optional<std::string>(kMemberA)) exportHold.pass();
            res.status = 202;
            res.set_content(Json{{"data", {{"status", "pending"}}}}.dump(), "application/json");
        });
        // Neither has asked before.
        server.server().Get("/users/me/data-export", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{}", "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {blockedMembersProvider.overrideWith(loadBlockedMembers),
                privacyChoicesProvider.overrideWith(loadPrivacyChoices)};
    }
    void SetUp() override {
        viewtest::startGtk();
        TwoMemberTest::SetUp();
    }
    void TearDown() override {
        saveHold.release();
        exportHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }
    void note(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(backendMutex);
        writes.push_back(req.method + " " + req.path + " " + bearerMemberOf(req).value_or("none"));
    }
    std::vector<std::string> writesSeen() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return writes;
    }
    // The page in the window, as the router shows it at "/settings/privacy".
    void openPage() {
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        placeInWindow(*holder, 900, 900);
        page = Gtk::make_managed<PrivacySecurityPage>(*container);
        holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
        pumpGtk();
    }
    // The sign-out's navigation takes the page off the screen.
    void closePage() {
        gtk_widget_destroy(GTK_WIDGET(page->gobj()));
        page = nullptr;
        pumpGtk();
    }
    Gtk::Widget* find(const std::string& name) { return privacy_reads::mappedNamed(window.get(), name); }
    Gtk::Switch* sw(const std::string& id) { return dynamic_cast<Gtk::Switch*>(find(id)); }
    MGroupedRow* rowOf(Gtk::Widget* w) { return privacy_reads::groupedRowOf(w); }
    std::optional<std::string> currentMemberId() {
        const auto v = platform::read(*container, currentUserControllerProvider);
        const auto* m = v.valueOrNull();
        if (!m || !*m) return std::nullopt;
        return (*m)->id;
    }
    bool loaded(const std::string& member) {
        auto* who = rowOf(find("privacy-who-can-message"));
        return currentMemberId() == std::optional<std::string>(member) && sw("privacy-show-schedule") && who &&
               who->is_sensitive() && find("privacy-download-my-data");
    }
    DownloadMyDataRow* exportRow() {
        Gtk::Widget* row = find("privacy-download-my-data");
        return row ? dynamic_cast<DownloadMyDataRow*>(row->get_parent()) : nullptr;
    }

    WireHold saveHold;
    WireHold exportHold;
    std::vector<std::string> writes;
    Gtk::Box* holder = nullptr;
    PrivacySecurityPage* page = nullptr;
};

TEST_F(PrivacyPageTwoMemberTest, AsPendingSwitchAndExportAnsweredAfterTheSwitchShowNothingOnBsPage) {
    signIn(kMemberA);
    auto watching = platform::listen(*container, currentUserControllerProvider, [](auto*, auto&) {});
    openPage();
    ASSERT_TRUE(shownWhen([&] { return loaded(kMemberA); }));
    ASSERT_TRUE(sw("privacy-show-schedule")->get_active());
    ASSERT_TRUE(sw("privacy-public-preview")->get_active()) << "A's own record";

    // A's switch save and export request, held on the wire.
    saveHold.hold();
    exportHold.hold();
    rowOf(sw("privacy-show-schedule"))->activate();
    ASSERT_TRUE(shownWhen([&] { return saveHold.arrived() == 1; }));
    EXPECT_FALSE(sw("privacy-show-schedule")->get_active()) << "A sees the pending value";
    rowOf(find("privacy-download-my-data"))->activate();
    ASSERT_TRUE(shownWhen([&] { return privacy_reads::dialogButton(window.get(), "Request") != nullptr; }));
    privacy_reads::dialogButton(window.get(), "Request")->clicked();
    ASSERT_TRUE(shownWhen([&] { return exportHold.arrived() == 1; }));

    closePage();
    watching.close();
    switchToB();
    auto watchingB = platform::listen(*container, currentUserControllerProvider, [](auto*, auto&) {});
    openPage();
    ASSERT_TRUE(shownWhen([&] { return loaded(kMemberB); }));
    saveHold.release();
    exportHold.release();
    settleFor(std::chrono::seconds(1));
    pumpGtk();

    EXPECT_EQ(currentMemberId(), std::optional<std::string>(kMemberB)) << "A's saved record became B's";
    // B's own values (nothing stored: the defaults), each switch free.
    EXPECT_TRUE(sw("privacy-show-schedule")->get_active());
    EXPECT_FALSE(sw("privacy-public-preview")->get_active());
    EXPECT_TRUE(sw("privacy-share-contact")->get_active());
    for (const char* id : {"privacy-show-schedule", "privacy-public-preview", "privacy-share-contact",
                           "privacy-share-phone", "privacy-appear-in-search"})
        EXPECT_TRUE(rowOf(sw(id))->is_sensitive()) << id;
    EXPECT_TRUE(sw("privacy-appear-in-search")->get_active());
    ASSERT_NE(exportRow(), nullptr);
    EXPECT_FALSE(exportRow()->requesting());
    EXPECT_TRUE(rowOf(find("privacy-download-my-data"))->tappable()) << "B has no export under way";
    EXPECT_TRUE(snackbars->currentMessage().empty()) << "B is shown: " << snackbars->currentMessage();
    for (const std::string& w : writesSeen()) EXPECT_EQ(w.find(std::string(" ") + kMemberB), std::string::npos) << w;
    watchingB.close();
}

}  // namespace
}  // namespace quorvane::two_member
