// The handle field in a window under Xvfb, on the test loop's virtual
// clock, against a loopback server that counts the availability requests:
// one request per pause, for the normalised value; none for an invalid or
// unchanged value; a late answer for an older text dropped; and the texts
// of a save, a conflict, a refusal and a removal.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "app/api/endpoints.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/views/spaces/details_form/space_handle_field.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/views/view_test_support.h"

namespace space_handle_field_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
    if (root == nullptr) return nullptr;
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_visible() && b->get_label() == label) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root)) {
        for (Gtk::Widget* child : c->get_children()) {
            if (auto* found = buttonLabelled(child, label)) return found;
        }
    }
    return nullptr;
}

class SpaceHandleFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }

    void SetUp() override {
        auto& s = api.server();
        s.Get(R"(/public/handles/([^/]+)/availability)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string handle = req.matches[1];
            ++availabilityAsks;
            if (handle == "slow_one") std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Json body{{"available", handle != "taken_one" && handle != "slow_one"}};
            res.set_content(body.dump(), "application/json");
        });
        s.Put(R"(/spaces/s1/handle)", [](const httplib::Request& req, httplib::Response& res) {
            const Json body = Json::parse(req.body);
            if (body["handle"].is_null()) {
                res.set_content(R"({"handle": null})", "application/json");
            } else if (body["handle"] == "taken_one" || body["handle"] == "racy_one") {
                res.status = 409;
                res.set_content(R"({"code": "handle_taken"})", "application/json");
            } else if (body["handle"] == "odd_word") {
                res.status = 422;
                res.set_content(R"({"error": "Handles cannot use that word."})", "application/json");
            } else if (body["handle"] == "quiet_one") {
                res.status = 500;
            } else {
                res.set_content(Json{{"data", {{"handle", body["handle"]}}}}.dump(), "application/json");
            }
        });
        api.start();
        repository = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, api.url()));
    }
    void TearDown() override {
        window.reset();
        api.stop();
    }

    SpaceHandleField& open(std::optional<std::string> handle) {
        SpaceModel space;
        space.id = "s1";
        space.name = "Endo Club";
        space.handle = handle;
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(520, 300);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        field = Gtk::make_managed<SpaceHandleField>(repository, space, [this](std::optional<std::string> stored) {
            afterSave.push_back(stored.value_or("(none)"));
            return platform::makeReadyFuture();
        });
        overlays->add(*field);
        snackbars->add(*overlays);
        window->add(*snackbars);
        window->show_all();
        viewtest::settle(loop);
        return *field;
    }

    void type(const std::string& text) {
        field->entry()->set_text(text);
        loop.runUntilIdle();
    }
    // Waits out the pause on the virtual clock; the answer comes in real time.
    void pause() {
        loop.advance(kHandleCheckDelay);
        loop.runUntilIdle();
    }
    std::string hint() const { return field->hintLabel()->get_visible() ? field->hintLabel()->get_text() : ""; }
    std::string error() const { return field->errorLabel()->get_visible() ? field->errorLabel()->get_text() : ""; }
    std::string snackbar() const { return snackbars->currentMessage(); }
    void press(Gtk::Button* b) {
        ASSERT_NE(b, nullptr);
        b->clicked();
        ASSERT_TRUE(viewtest::runUntil(loop, [this] { return !field->saving(); }));
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::shared_ptr<HandleRepository> repository;
    std::atomic<int> availabilityAsks{0};
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    SpaceHandleField* field = nullptr;
    std::vector<std::string> afterSave;
};

TEST_F(SpaceHandleFieldTest, AsksOncePerPauseForTheNormalisedValue) {
    open(std::nullopt);
    EXPECT_EQ(hint(), "A short link for this space: " + Endpoints::publicProfileLink("yourspace"));
    EXPECT_EQ(field->saveLabel(), "Claim handle");
    type("@Endo_");
    loop.advance(std::chrono::milliseconds(200));
    type("@Endo_Club ");
    // Every character is lower-cased as it comes in; the "@" stays outside the value.
    EXPECT_EQ(field->entry()->get_text(), "@endo_club ");
    EXPECT_EQ(field->value(), "endo_club");
    EXPECT_TRUE(field->checking());
    EXPECT_EQ(hint(), "Checking availability…");
    loop.advance(std::chrono::milliseconds(399));
    loop.runUntilIdle();
    EXPECT_EQ(availabilityAsks, 0);
    loop.advance(std::chrono::milliseconds(1));
    loop.runUntilIdle();
    EXPECT_EQ(availabilityAsks, 1);
    const auto seen = api.requests();
    EXPECT_EQ(seen.back().path, "/public/handles/endo_club/availability");
    EXPECT_EQ(seen.back().params.find("space_id")->second, "s1");
    EXPECT_EQ(field->availability(), HandleAvailability::available);
    EXPECT_FALSE(field->checking());
    EXPECT_EQ(hint(), "@endo_club is available.");
    EXPECT_TRUE(field->saveButton()->get_sensitive());

    type("taken_one");
    pause();
    EXPECT_EQ(availabilityAsks, 2);
    EXPECT_EQ(error(), "That handle is already taken.");
    EXPECT_FALSE(field->saveButton()->get_sensitive());
}

TEST_F(SpaceHandleFieldTest, AsksNothingForAnInvalidOrUnchangedValue) {
    open(std::string("endo_club"));
    EXPECT_EQ(field->saveLabel(), "Save handle");
    type("ab");
    pause();
    EXPECT_EQ(error(), "Handles are at least 3 characters.");
    type("no-dashes");
    pause();
    EXPECT_EQ(error(), "Use lowercase letters, numbers and underscores only.");
    type("@ENDO_CLUB");
    pause();
    EXPECT_EQ(availabilityAsks, 0);
    EXPECT_FALSE(field->checking());
    EXPECT_FALSE(field->saveButton()->get_sensitive());
    EXPECT_EQ(hint(), Endpoints::publicProfileLink("endo_club"));
}

TEST_F(SpaceHandleFieldTest, DropsALateAnswerForAnOlderText) {
    open(std::nullopt);
    type("slow_one");
    loop.advanceOpen(kHandleCheckDelay);
    // The request is out; the member types on before it is answered.
    ASSERT_TRUE(loop.runUntil([this] { return availabilityAsks == 1; }));
    type("fast_one");
    loop.advanceOpen(kHandleCheckDelay);
    loop.runUntilIdle();
    EXPECT_EQ(availabilityAsks, 2);
    EXPECT_EQ(field->availability(), HandleAvailability::available);
    EXPECT_EQ(hint(), "@fast_one is available.");

    type("slow_one");
    loop.advanceOpen(kHandleCheckDelay);
    ASSERT_TRUE(loop.runUntil([this] { return availabilityAsks == 3; }));
    type("ab");
    loop.runUntilIdle();
    EXPECT_EQ(field->availability(), std::nullopt);
    EXPECT_EQ(error(), "Handles are at least 3 characters.");
}

TEST_F(SpaceHandleFieldTest, SavesAndTellsTheOutcome) {
    open(std::nullopt);
    type("taken_one");
    // An answer not yet in does not block saving; the server's answer decides.
    press(field->saveButton());
    EXPECT_EQ(error(), "That handle was just taken. Try another.");
    EXPECT_EQ(field->entry()->get_text(), "taken_one");
    EXPECT_EQ(field->savedHandle(), std::nullopt);

    type("odd_word");
    EXPECT_EQ(error(), "");
    press(field->saveButton());
    EXPECT_EQ(error(), "Handles cannot use that word.");

    type("quiet_one");
    press(field->saveButton());
    EXPECT_EQ(error(), "We could not save that handle. Try again.");

    type("@Endo_Club");
    press(field->saveButton());
    EXPECT_EQ(error(), "");
    EXPECT_EQ(field->savedHandle(), std::string("endo_club"));
    EXPECT_EQ(field->entry()->get_text(), "endo_club");
    EXPECT_EQ(afterSave, (std::vector<std::string>{"endo_club"}));
    EXPECT_EQ(snackbar(), "This space is now @endo_club");
    EXPECT_EQ(field->saveLabel(), "Save handle");
    EXPECT_FALSE(field->saveButton()->get_sensitive());
    EXPECT_TRUE(field->removeButton()->get_visible());
}

TEST_F(SpaceHandleFieldTest, RemovesOnlyAfterTheQuestionIsAnsweredYes) {
    open(std::string("endo_club"));
    field->removeButton()->clicked();
    viewtest::settle(loop);
    Gtk::Button* cancel = buttonLabelled(window.get(), "Cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(field->savedHandle(), std::string("endo_club"));
    EXPECT_EQ(api.requests().size(), 0u);

    field->removeButton()->clicked();
    viewtest::settle(loop);
    press(buttonLabelled(window.get(), "Remove"));
    EXPECT_EQ(field->savedHandle(), std::nullopt);
    EXPECT_EQ(field->entry()->get_text(), "");
    EXPECT_EQ(afterSave, (std::vector<std::string>{"(none)"}));
    EXPECT_EQ(snackbar(), "Handle removed. The space link still works.");
    EXPECT_EQ(field->saveLabel(), "Claim handle");
    EXPECT_FALSE(field->removeButton()->get_visible());
}

TEST_F(SpaceHandleFieldTest, TakesAnOutsideChangeOnlyWhileUnedited) {
    open(std::string("endo_club"));
    SpaceModel reloaded;
    reloaded.id = "s1";
    reloaded.handle = "endo_forum";
    field->setSpace(reloaded);
    EXPECT_EQ(field->entry()->get_text(), "endo_forum");
    EXPECT_EQ(field->savedHandle(), std::string("endo_forum"));
    type("my_draft");
    reloaded.handle = "other_one";
    field->setSpace(reloaded);
    EXPECT_EQ(field->entry()->get_text(), "my_draft");
    EXPECT_EQ(field->savedHandle(), std::string("endo_forum"));
}

}  // namespace
}  // namespace space_handle_field_test
