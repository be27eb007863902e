// The member's handle field in a window under Xvfb, on the test loop's
// virtual clock, against a loopback server that counts the availability
// requests: one request 400 ms after the last key, for the normalised
// value; a suggestion checked at once; a late answer for older text
// dropped; the texts of a conflict, a taken and a reserved handle; a save
// whose owner callback fails; and a member record that loads while the
// field is on screen.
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
#include "app/widgets/profile/shared/handle_settings_field.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/postable/postable_fixture.h"
#include "tests/app/views/view_test_support.h"

namespace handle_settings_field_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class HandleSettingsFieldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }

    void SetUp() override {
        auto& s = api.server();
        s.Get(R"(/public/handles/([^/]+)/availability)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string handle = req.matches[1];
            ++availabilityAsks;
            {
                std::lock_guard lock(mutex);
                asked.push_back(handle);
            }
            if (handle == "slow_one") std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Json body{{"available", handle != "taken_one" && handle != "slow_one"}};
            if (handle == "kept_word") body = Json{{"available", false}, {"code", "handle_reserved"}};
            res.set_content(body.dump(), "application/json");
            if (handle == "slow_one") slowAnswered = true;
        });
        s.Patch(R"(/users/u1)", [](const httplib::Request& req, httplib::Response& res) {
            const Json body = Json::parse(req.body);
            if (body["handle"] == "racy_one") {
                res.status = 409;
                res.set_content(R"({"code": "handle_taken"})", "application/json");
            } else if (body["handle"] == "odd_word") {
                res.status = 400;
                res.set_content(R"({"error": "Handles cannot use that word."})", "application/json");
            } else {
                res.set_content(Json{{"handle", body["handle"]}}.dump(), "application/json");
            }
        });
        api.start();
        repository = std::make_shared<HandleRepositoryImpl>(postable_test::clientOf(session, api.url()));
    }
    void TearDown() override {
        window.reset();
        api.stop();
    }

    HandleSettingsField::Inputs inputs(std::optional<std::string> handle, bool known = true) {
        HandleSettingsField::Inputs in;
        in.userId = "u1";
        in.currentHandle = std::move(handle);
        in.handleKnown = known;
        in.firstName = "Ann";
        in.lastName = "Lee";
        in.onSaved = [this](std::string stored) {
            saved.push_back(stored);
            if (ownerFails) return platform::makeFailedFuture<void>(std::runtime_error("refresh failed"));
            return platform::makeReadyFuture();
        };
        return in;
    }
    HandleSettingsField& open(HandleSettingsField::Inputs in) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(520, 300);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        field = Gtk::make_managed<HandleSettingsField>([this] { return repository; }, std::move(in));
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
    void pause() {
        loop.advance(kMemberHandleCheckDelay);
        loop.runUntilIdle();
    }
    std::string error() const { return field->errorText().value_or(""); }
    std::string support() const { return field->supportingText().value_or(""); }
    void save() {
        ASSERT_TRUE(field->saveButton()->get_sensitive());
        field->saveButton()->clicked();
        ASSERT_TRUE(viewtest::runUntil(loop, [this] { return !field->saving(); }));
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer api;
    testing_api::FakeSession session;
    std::shared_ptr<HandleRepository> repository;
    std::atomic<int> availabilityAsks{0};
    std::atomic<bool> slowAnswered{false};
    std::mutex mutex;
    std::vector<std::string> asked;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    HandleSettingsField* field = nullptr;
    std::vector<std::string> saved;
    bool ownerFails = false;
};

TEST_F(HandleSettingsFieldTest, ASuggestionIsCheckedAtOnceAndTypingWaitsForAPause) {
    open(inputs(std::nullopt));
    EXPECT_EQ(field->entry()->get_text(), "drannlee");
    EXPECT_EQ(field->saveLabel(), "Claim handle");
    loop.runUntilIdle();
    ASSERT_TRUE(loop.runUntil([this] { return field->availability().has_value(); }));
    EXPECT_EQ(availabilityAsks, 1);
    EXPECT_EQ(support(), "@drannlee is available.");

    type("@Ann_");
    loop.advance(std::chrono::milliseconds(200));
    type("@Ann_Lee");
    EXPECT_EQ(field->entry()->get_text(), "@ann_lee");  // lower-cased as typed
    EXPECT_TRUE(field->checking());
    EXPECT_EQ(support(), "Checking availability…");
    loop.advance(std::chrono::milliseconds(399));
    loop.runUntilIdle();
    EXPECT_EQ(availabilityAsks, 1);
    loop.advance(std::chrono::milliseconds(1));
    loop.runUntilIdle();
    ASSERT_TRUE(loop.runUntil([this] { return availabilityAsks == 2 && !field->checking(); }));
    EXPECT_EQ(asked.back(), "ann_lee");
    EXPECT_EQ(field->availability(), HandleAvailability::available);

    save();
    EXPECT_EQ(saved, (std::vector<std::string>{"ann_lee"}));
    EXPECT_EQ(field->savedHandle(), std::optional<std::string>("ann_lee"));
    EXPECT_EQ(field->entry()->get_text(), "ann_lee");
    EXPECT_EQ(field->availability(), HandleAvailability::mine);
    EXPECT_FALSE(field->saveButton()->get_sensitive());
    EXPECT_EQ(field->saveLabel(), "Save handle");
    EXPECT_EQ(snackbars->currentMessage(), "Your handle is now @ann_lee");
    EXPECT_EQ(support(), Endpoints::publicProfileLink("ann_lee"));
}

TEST_F(HandleSettingsFieldTest, AHeldHandleIsShownUncheckedAndTheTextsFollowTheRules) {
    open(inputs(std::string("ann_lee")));
    loop.advance(std::chrono::seconds(1));
    loop.runUntilIdle();
    EXPECT_EQ(field->entry()->get_text(), "ann_lee");
    EXPECT_EQ(availabilityAsks, 0);
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"ab", "Handles are at least 3 characters."},
                          Case{"has-dash", "Use lowercase letters, numbers and underscores only."},
                          Case{"support", "That handle is reserved."},
                          Case{"taken_one", "That handle is already taken."},
                          Case{"kept_word", "That handle is reserved."}, Case{"", ""}}) {
        type(c.text);
        pause();
        loop.runUntil([this] { return !field->checking(); });
        EXPECT_EQ(error(), c.error) << c.text;
        EXPECT_FALSE(field->saveButton()->get_sensitive()) << c.text;
    }
    EXPECT_EQ(support(), "Your handle is the link you share: " + Endpoints::publicProfileLink("you"));
    // Typing the saved handle back asks nothing.
    const int before = availabilityAsks;
    type("ann_l");
    type("ann_lee");
    pause();
    EXPECT_EQ(availabilityAsks, before);
    EXPECT_FALSE(field->checking());
}

TEST_F(HandleSettingsFieldTest, ALateAnswerForOlderTextIsDropped) {
    open(inputs(std::string("ann_lee")));
    type("slow_one");
    loop.advanceOpen(kMemberHandleCheckDelay);
    ASSERT_TRUE(loop.runUntil([this] { return availabilityAsks == 1; }));
    type("fast_one");
    loop.advanceOpen(kMemberHandleCheckDelay);
    ASSERT_TRUE(loop.runUntil([this] { return availabilityAsks == 2 && field->availability().has_value(); }));
    // The slow answer ("taken") arrives last and is not applied.
    ASSERT_TRUE(loop.runUntil([this] { return slowAnswered.load(); }));
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(field->availability(), HandleAvailability::available);
    EXPECT_EQ(support(), "@fast_one is available.");
}

TEST_F(HandleSettingsFieldTest, SaveFailuresShowUnderTheField) {
    open(inputs(std::string("ann_lee")));
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"racy_one", "That handle was just taken. Try another."},
                          Case{"odd_word", "Handles cannot use that word."}}) {
        type(c.text);
        save();
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(field->savedHandle(), std::optional<std::string>("ann_lee"));
    }
    // The handle is stored, the owner's refresh fails: shown as saved, with the error.
    ownerFails = true;
    type("new_one");
    save();
    EXPECT_EQ(field->savedHandle(), std::optional<std::string>("new_one"));
    EXPECT_EQ(error(), "We could not save that handle. Try again.");
    type("new_onex");
    EXPECT_EQ(error(), "");
}

TEST_F(HandleSettingsFieldTest, AMemberRecordLoadingWhileShownSeedsTheField) {
    open(inputs(std::nullopt, false));
    EXPECT_FALSE(field->entry()->get_sensitive());
    EXPECT_EQ(support(), "Your handle will appear here once your profile finishes loading.");
    EXPECT_FALSE(field->saveButton()->get_sensitive());
    field->setInputs(inputs(std::nullopt, true));
    EXPECT_TRUE(field->entry()->get_sensitive());
    EXPECT_EQ(field->entry()->get_text(), "drannlee");
    ASSERT_TRUE(loop.runUntil([this] { return availabilityAsks == 1 && field->availability().has_value(); }));
    EXPECT_EQ(asked.back(), "drannlee");
}

}  // namespace
}  // namespace handle_settings_field_test
