// The create-subspace dialog and the subspaces tab in a window under Xvfb,
// on the real space repository against a loopback server that counts the
// creations: each check before anything is sent, one request however fast
// "Create" is pressed, the success snackbar and the failure that keeps
// the dialog open; and the tab's states.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "app/repositories/space/space_repository.h"
#include "app/repositories/space/space_repository_provider.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/subspaces/create_subspace_dialog.h"
#include "app/views/spaces/subspaces/space_subspaces.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/views/view_test_support.h"

namespace create_subspace_dialog_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class CreateSubspaceDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void SetUp() override {
        auto& s = api.server();
        s.Post(R"(/spaces/([^/]+)/subspaces)", [this](const httplib::Request& req, httplib::Response& res) {
            ++creations;
            // Slow enough for the member to press again meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (failCreate) {
                res.status = 400;
                res.set_content(R"({"error": "bad"})", "application/json");
                return;
            }
            Json body = Json::parse(req.body);
            Json created{{"id", "sub-1"},
                         {"name", body["name"].get<std::string>() + " (new)"},
                         {"createdAt", "2026-02-01T10:00:00Z"},
                         {"parentSpaceId", req.matches[1]},
                         {"subspaceKind", body["subspaceKind"]}};
            res.status = 201;
            res.set_content(created.dump(), "application/json");
        });
        s.Get(R"(/spaces/([^/]+)/subspaces)", [this](const httplib::Request&, httplib::Response& res) {
            if (listStatus != 200) {
                res.status = listStatus;
                return;
            }
            res.set_content(Json{{"data", listed}}.dump(), "application/json");
        });
        api.start();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(spaceRepositoryProvider.overrideWithValue(std::static_pointer_cast<SpaceRepository>(
            std::make_shared<SpaceRepositoryImpl>(postable_test::clientOf(session, api.url())))));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        api.stop();
    }

    SpaceModel parent(std::vector<SubspaceKind> kinds) {
        SpaceModel p;
        p.id = "p1";
        p.name = "Michigan Dentistry";
        p.allowedSubspaceKinds = std::move(kinds);
        return p;
    }

    void showWindow(Gtk::Widget* content = nullptr) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 760);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        overlays = Gtk::make_managed<platform::OverlayHost>();
        overlays->add(content ? *content : *Gtk::make_managed<Gtk::Box>());
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*snackbars, *container);
        window->show_all();
        viewtest::settle(loop);
    }

    CreateSubspaceDialog* open(SpaceModel p) {
        showWindow();
        result = CreateSubspaceDialog::show(*overlays, *container, p);
        viewtest::settle(loop);
        auto found = viewtest::findAll(window.get(), "create-subspace-dialog");
        return found.empty() ? nullptr : dynamic_cast<CreateSubspaceDialog*>(found.front());
    }

    Json lastBody() { return Json::parse(api.last().body); }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::atomic<int> creations{0};
    std::atomic<bool> failCreate{false};
    std::atomic<int> listStatus{200};
    Json listed = Json::array();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    platform::OverlayHost* overlays = nullptr;
    platform::Future<std::optional<SpaceModel>> result;
};

TEST_F(CreateSubspaceDialogTest, ChecksEverythingBeforeSendingAndSendsOnce) {
    CreateSubspaceDialog* dialog = open(parent({SubspaceKind::practiceLocation, SubspaceKind::course}));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->kind(), std::nullopt);
    EXPECT_TRUE(dialog->hidden());
    EXPECT_FALSE(dialog->courseTerm()->get_visible());

    dialog->createButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(dialog->nameError()->get_text(), "Name is required");
    EXPECT_EQ(dialog->kindError()->get_text(), "Pick a kind");

    dialog->nameEntry()->set_text("  Endodontics, Spring 2026  ");
    dialog->kindSelector()->set_active_id("course");
    viewtest::settle(loop);
    EXPECT_EQ(dialog->kind(), SubspaceKind::course);
    EXPECT_TRUE(dialog->courseTerm()->get_visible());
    dialog->createButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), "Both start and end dates are required for a course.");

    snackbars->clearSnackbars();
    dialog->setStartDate(platform::CivilDate(2026, 1, 12));
    dialog->setEndDate(platform::CivilDate(2026, 1, 12));
    dialog->createButton()->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), "End date must be after start date.");
    EXPECT_EQ(creations, 0);

    snackbars->clearSnackbars();
    dialog->setEndDate(platform::CivilDate(2026, 5, 1));
    dialog->hideSwitch()->set_active(false);
    for (int i = 0; i < 4; ++i) dialog->createButton()->clicked();
    (void)dialog->submit();
    ASSERT_TRUE(postable_test::settle(loop, result));
    viewtest::settle(loop);
    EXPECT_EQ(creations, 1);
    const Json body = lastBody();
    EXPECT_EQ(body["name"], "Endodontics, Spring 2026");
    EXPECT_FALSE(body.contains("description"));
    EXPECT_EQ(body["subspaceKind"], "course");
    EXPECT_EQ(body["isPrivate"], false);
    EXPECT_TRUE(body.contains("startsAt"));
    EXPECT_TRUE(body.contains("endsAt"));
    ASSERT_TRUE(result.get().has_value());
    EXPECT_EQ(result.get()->id, "sub-1");
    EXPECT_EQ(snackbars->currentMessage(), "Created subspace \"Endodontics, Spring 2026 (new)\"");
    EXPECT_TRUE(viewtest::findAll(window.get(), "create-subspace-dialog").empty());
}

TEST_F(CreateSubspaceDialogTest, ASingleKindIsChosenAndOtherKindsClearTheDates) {
    CreateSubspaceDialog* dialog = open(parent({SubspaceKind::practiceLocation}));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->kind(), SubspaceKind::practiceLocation);
    EXPECT_EQ(dialog->kindSelector()->get_active_id(), "practice_location");
    EXPECT_FALSE(dialog->courseTerm()->get_visible());

    dialog->selectKind(SubspaceKind::course);
    dialog->setStartDate(platform::CivilDate(2026, 1, 12));
    dialog->setEndDate(platform::CivilDate(2026, 5, 1));
    dialog->selectKind(SubspaceKind::practiceLocation);
    dialog->selectKind(SubspaceKind::course);
    EXPECT_EQ(dialog->startDate(), std::nullopt);
    EXPECT_EQ(dialog->endDate(), std::nullopt);
    dialog->selectKind(SubspaceKind::practiceLocation);

    dialog->nameEntry()->set_text("Ann Arbor");
    dialog->descriptionView()->get_buffer()->set_text("  The downtown office  ");
    dialog->createButton()->clicked();
    ASSERT_TRUE(postable_test::settle(loop, result));
    const Json body = lastBody();
    EXPECT_EQ(body["subspaceKind"], "practice_location");
    EXPECT_EQ(body["description"], "The downtown office");
    EXPECT_EQ(body["isPrivate"], true);
    EXPECT_FALSE(body.contains("startsAt"));
}

TEST_F(CreateSubspaceDialogTest, AFailedCreationKeepsTheDialogOpenAndUsable) {
    failCreate = true;
    CreateSubspaceDialog* dialog = open(parent({SubspaceKind::practiceLocation}));
    ASSERT_NE(dialog, nullptr);
    dialog->nameEntry()->set_text("Ann Arbor");
    dialog->createButton()->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return creations == 1 && !dialog->submitting(); }));
    // The server's refusal in the member's words, never its technical text.
    EXPECT_EQ(snackbars->currentMessage(), "Some of that information isn't valid. Please check it and try again.");
    EXPECT_FALSE(result.isReady());
    EXPECT_TRUE(dialog->createButton()->get_sensitive());
    EXPECT_EQ(dialog->nameEntry()->get_text(), "Ann Arbor");
    dialog->cancelButton()->clicked();
    ASSERT_TRUE(postable_test::settle(loop, result));
    EXPECT_FALSE(result.get().has_value());
}

TEST_F(CreateSubspaceDialogTest, TheTabShowsEachState) {
    auto unsupported = parent({});
    auto* none = Gtk::make_managed<SpaceSubspacesBody>(*container, unsupported);
    auto* fab = Gtk::make_managed<SpaceSubspacesFab>(*container, unsupported);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*none, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*fab, Gtk::PACK_SHRINK);
    showWindow(column);
    EXPECT_EQ(none->shown(), "unsupported");
    EXPECT_FALSE(fab->get_visible());
    EXPECT_EQ(fab->button(), nullptr);

    listed = Json::array({Json{{"id", "c1"}, {"name", "Endo 1"}, {"createdAt", "2026-03-05T12:00:00Z"},
                               {"subspaceKind", "course"}, {"memberCount", 12}, {"isPrivate", true}},
                          Json{{"id", "c2"}, {"name", "No kind"}, {"createdAt", "2026-03-01T12:00:00Z"}}});
    auto* table = Gtk::make_managed<SpaceSubspacesBody>(*container, parent({SubspaceKind::course}));
    showWindow(table);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return table->shown() == "table"; })) << table->shown();
    ASSERT_EQ(table->rows().size(), 2u);
    EXPECT_EQ(table->rows()[0]->get_name(), "subspace-row-c1");
    viewtest::screenshotIfAsked(*window, "space_subspaces_table");

    listStatus = 500;
    auto other = parent({SubspaceKind::course});
    other.id = "p2";
    auto* failing = Gtk::make_managed<SpaceSubspacesBody>(*container, other);
    showWindow(failing);
    // The client tries a failed read again after a pause on the virtual clock.
    for (int i = 0; i < 300 && failing->shown() != "error"; ++i) {
        loop.advance(std::chrono::milliseconds(100));
        viewtest::settle(loop, 1);
    }
    ASSERT_EQ(failing->shown(), "error");
    listStatus = 200;
    listed = Json::array();
    auto retry = viewtest::findAll(window.get(), "subspaces-retry");
    ASSERT_EQ(retry.size(), 1u);
    dynamic_cast<Gtk::Button*>(retry[0])->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return failing->shown() == "empty"; }));
}

}  // namespace
}  // namespace create_subspace_dialog_test
