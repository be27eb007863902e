// Member A's CE tab on an earlier year and a save of A's held on the wire
// when A signs out and member B signs in: B's tab starts on this year with
// B's entries alone, and A's late answer changes nothing B sees.
#include "tests/app/session/two_member_harness.h"

#include <glibmm/datetime.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/views/settings/credentials/ce_entry_form_page.h"
#include "app/views/settings/credentials/widgets/ce_tab.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

int thisYear() { return Glib::DateTime::create_now_local().get_year(); }

class CeLedgerTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        // Each member's entries name the member: A's in 2023, B's this year.
        server.server().Get("/api/ce-entries", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member);
            }
            const std::string year = member == kMemberA ? "2023" : std::to_string(thisYear());
            const Json entry{{"id", member + "-entry"},
                             {"title", member + "'s course"},
                             {"completed_on", year + "-05-01"},
                             {"hours", member == kMemberA ? 4 : 1},
                             {"category", "clinical"}};
            const bool wanted = !req.has_param("year") || req.get_param_value("year") == year;
            res.set_content(Json{{"entries", wanted ? Json::array({entry}) : Json::array()},
                                 {"summary", {{"counted_hours", wanted ? entry["hours"] : Json(0)}}}}
                                .dump(),
                            "application/json");
        });
        server.server().Get("/api/credentials/catalog", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ce_categories": {"clinical": "Clinical"}})", "application/json");
        });
        server.server().Post("/api/ce-entries", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            if (member == kMemberA) saveHold.pass();
            res.status = 201;
            res.set_content(Json{{"entry", {{"id", member + "-new"}, {"title", "late"}, {"hours", 2}}}}.dump(),
                            "application/json");
        });
    }
    void TearDown() override {
        saveHold.release();
        windowB.reset();
        formA.reset();
        windowA.reset();
        TwoMemberTest::TearDown();
    }
    std::vector<std::string> readersSince(std::size_t from) {
        std::lock_guard<std::mutex> lock(backendMutex);
        return {readers.begin() + static_cast<std::ptrdiff_t>(std::min(from, readers.size())), readers.end()};
    }
    std::size_t readCount() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return readers.size();
    }
    bool shows(Gtk::Widget* root, const std::string& text) {
        for (const auto& t : viewtest::labelTextsUnder(root))
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    WireHold saveHold;
    std::vector<std::string> readers;
    std::unique_ptr<Gtk::Window> windowA;
    std::unique_ptr<Gtk::Window> formA;
    std::unique_ptr<Gtk::Window> windowB;
};

TEST_F(CeLedgerTwoMemberTest, AsYearAndLateSaveNeverReachB) {
    viewtest::startGtk();
    signIn(kMemberA);
    auto* tabA = Gtk::make_managed<CeTab>(*container, CeTab::Hooks{});
    auto hostedA = viewtest::hostedWindow(*container, *tabA, 1000, 800);
    windowA = std::move(hostedA.window);
    tabA->selectYear(2023);
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return tabA->shownState() == "data" && shows(windowA.get(), "member-a's course");
    }));
    EXPECT_EQ(tabA->year(), 2023);

    // A's new entry goes out and is held there.
    CeEntryFormPage::Options options;
    options.close = [](bool) {};
    auto* page = Gtk::make_managed<CeEntryFormPage>(*container, CeFormMode::create, std::nullopt, std::nullopt, options);
    auto hostedForm = viewtest::hostedWindow(*container, *page, 900, 800);
    formA = std::move(hostedForm.window);
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return page->shownState() == "form";
    }));
    page->field("title").setText("A's late course");
    page->dateField().setValue("2023-06-01");
    page->field("hours").setText("2");
    page->chooseCategory("clinical");
    saveHold.hold();
    page->mainButton().clicked();
    ASSERT_TRUE(settleOpen([&] { return saveHold.arrived() == 1; }));

    // Sign-out takes A's screens down; B signs in and opens the tab anew.
    formA.reset();
    windowA.reset();
    switchToB();
    const std::size_t afterSwitch = readCount();
    auto* tabB = Gtk::make_managed<CeTab>(*container, CeTab::Hooks{});
    auto hostedB = viewtest::hostedWindow(*container, *tabB, 1000, 800);
    windowB = std::move(hostedB.window);
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return tabB->shownState() == "data" && shows(windowB.get(), "member-b's course");
    }));
    EXPECT_EQ(tabB->year(), thisYear()) << "B's tab starts on this year, not on A's";
    EXPECT_FALSE(shows(windowB.get(), "member-a"));
    EXPECT_TRUE(viewtest::findAll(windowB.get(), "credentialVault.ceYear.2023").empty()) << "no chip of A's year";

    saveHold.release();
    settleFor(500ms);
    viewtest::settle(loop);
    EXPECT_EQ(tabB->year(), thisYear());
    EXPECT_TRUE(shows(windowB.get(), "member-b's course"));
    EXPECT_FALSE(shows(windowB.get(), "member-a"));
    EXPECT_FALSE(shows(windowB.get(), "late"));
    EXPECT_TRUE(viewtest::findAll(windowB.get(), "credentialVault.ceYear.2023").empty());
    EXPECT_FALSE(tabB->busy());
    for (const std::string& who : readersSince(afterSwitch)) EXPECT_EQ(who, kMemberB);
}

}  // namespace
}  // namespace quorvane::two_member
