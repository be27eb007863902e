// Asking for a new space: the body and the address pattern, the controller
// against the local backend in this process (created, refused, limited,
// a bare 429, no backend) and against a loopback server for answers the
// backend never gives, and the dialog in a window: its enabling rule, the
// prefilled address, the error box with the inputs kept, and the snackbar.
#include <gtest/gtest.h>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/spaces/controller/space_requests_controller.h"
#include "app/views/spaces/views/request_space_dialog.h"
#include "app/widgets/quorvane/m_button.h"
#include "devserver/server/dev_server.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

TEST(SpaceRequestBodyTest, OptionalKeysGoOnlyWhenGiven) {
    EXPECT_EQ(spaceRequestBody({"  dana@lakeside.test ", std::nullopt, std::string("   "), " Lakeside ", std::nullopt}),
              (Json{{"org_name", "Lakeside"}, {"contact_email", "dana@lakeside.test"}}));
    EXPECT_EQ(spaceRequestBody({"d@l.test", 25, std::string(" Monthly \n"), "Club", std::string("study_club")}),
              (Json{{"org_name", "Club"},
                    {"contact_email", "d@l.test"},
                    {"org_type", "study_club"},
                    {"expected_members", 25},
                    {"message", "Monthly"}}));
}

TEST(SpaceRequestBodyTest, TheAddressPatternAndTheOfferedTypes) {
    for (const char* good : {"dana@lakeside.test", "a@b.c", "first.last@mail.example.org"})
        EXPECT_TRUE(isValidSpaceRequestEmail(good)) << good;
    for (const char* bad : {"", "dana", "dana@", "@lakeside.test", "dana@lakeside", "a@b@c.d", "dana@lakeside.", "dana@.test"})
        EXPECT_FALSE(isValidSpaceRequestEmail(bad)) << bad;
    std::vector<std::string> wires;
    for (const auto& t : spaceRequestOrgTypes()) wires.emplace_back(t.wire);
    EXPECT_EQ(wires, (std::vector<std::string>{"dental_school", "dso", "private_practice", "specialty_association",
                                               "study_club", "dental_staffing"}));
}

class RequestSpaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { viewtest::startGtk(); }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        container.reset();
        loop.runUntilIdle();
        if (backend.server) backend.server->stop();
        if (loopback) {
            loopback->stop();
            loopbackThread.join();
        }
    }
    void startBackend(std::map<std::string, std::string> settings = {}) {
        auto options = testing_repositories::devserverOptions();
        options.settings = std::move(settings);
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(backend.server->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        makeContainer(config, backend.session.hooks());
    }
    // A loopback server that answers every request with `status` and `body`.
    void startLoopback(int status, std::string body) {
        loopback = std::make_unique<httplib::Server>();
        loopback->Post(".*", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        const int port = loopback->bind_to_any_port("127.0.0.1");
        loopbackThread = std::thread([this] { loopback->listen_after_bind(); });
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "token";
        makeContainer(config, session.hooks());
    }
    void makeContainer(const ApiConfig& config, std::shared_ptr<const RestSessionHooks> hooks) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(std::move(hooks)));
        UserModel me;
        me.id = "dana";
        me.email = "dana.reyes@quorvane.test";
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(me)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        hold = platform::listen(*container, spaceRequestsControllerProvider, [](const auto*, const auto&) {});
    }
    SpaceRequestSubmitResult submit(const std::string& name = "Lakeside Study Club") {
        auto controller = platform::notifier(*container, spaceRequestsControllerProvider);
        auto f = controller->submit("dana@lakeside.test", 25, std::nullopt, name, std::string("study_club"));
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get();
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    testing_api::FakeSession session;
    std::unique_ptr<httplib::Server> loopback;
    std::thread loopbackThread;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription hold;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(RequestSpaceTest, TheControllerGivesTheCreatedRequestOrTheServersSentence) {
    startBackend();
    const auto made = submit();
    ASSERT_TRUE(made.request) << made.error.value_or("");
    EXPECT_FALSE(made.error);
    EXPECT_EQ(made.request->orgName, "Lakeside Study Club");
    EXPECT_EQ(made.request->orgType, std::optional<std::string>("study_club"));
    EXPECT_EQ(made.request->expectedMembers, std::optional<std::int64_t>(25));
    EXPECT_GT(made.request->createdAt.microsecondsSinceEpoch(), 0);
    EXPECT_EQ(platform::read(*container, spaceRequestsControllerProvider).value(),
              std::optional<SpaceRequestSubmitResult>(made));

    const auto refused = submit("   ");
    EXPECT_FALSE(refused.request);
    EXPECT_EQ(refused.error, std::optional<std::string>("Organization name is required."));
    submit();
    submit();
    const auto limited = submit();
    EXPECT_EQ(limited.error,
              std::optional<std::string>("You have sent several space requests today. Please try again tomorrow."))
        << "the server's sentence before the client's own 429 text";
}

TEST_F(RequestSpaceTest, ABare429AndNoBackendGiveTheClientsOwnTexts) {
    startBackend({{"space-request-refusal", "bare-429"}});
    EXPECT_EQ(submit().error, std::optional<std::string>(kSpaceRequestTooManyText));
    backend.server->stop();
    EXPECT_EQ(submit().error, std::optional<std::string>(kSpaceRequestNetworkText));
}

TEST_F(RequestSpaceTest, AnAnswerWithoutACreatedRequestNamesItsStatus) {
    startLoopback(202, "{}");
    EXPECT_EQ(submit().error, std::optional<std::string>("Submission failed (202). Please try again."));
}

TEST_F(RequestSpaceTest, AnAnswerWithAnErrorTextShowsIt) {
    startLoopback(200, R"({"error":"Requests are paused this week."})");
    EXPECT_EQ(submit().error, std::optional<std::string>("Requests are paused this week."));
}

class RequestSpaceDialogTest : public RequestSpaceTest {
protected:
    void open() {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 900);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        anchor = Gtk::make_managed<Gtk::Box>();
        overlays->add(*anchor);
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*snackbars, *container);
        window->show_all();
        viewtest::settle(loop);
        answer = std::make_unique<platform::Future<std::optional<bool>>>(showRequestSpaceDialog(*anchor));
        viewtest::settle(loop);
        dialog = named<RequestSpaceDialog>("request-space-dialog");
        ASSERT_NE(dialog, nullptr);
    }
    template <class W>
    W* named(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    MButton* submitButton() { return named<MButton>(RequestSpaceDialogKeys::submit); }
    void type(const char* key, const std::string& text) {
        named<Gtk::Entry>(key)->set_text(text);
        viewtest::settle(loop, 2);
    }
    bool awaitDone() {
        for (int i = 0; i < 1000 && dialog && named<RequestSpaceDialog>("request-space-dialog") &&
                        named<RequestSpaceDialog>("request-space-dialog")->submitting();
             ++i) {
            viewtest::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        viewtest::settle(loop);
        return true;
    }

    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* anchor = nullptr;
    RequestSpaceDialog* dialog = nullptr;
    std::unique_ptr<platform::Future<std::optional<bool>>> answer;
};

TEST_F(RequestSpaceDialogTest, SubmitWaitsForANameAndAValidAddressWhichIsPrefilled) {
    startBackend();
    open();
    EXPECT_EQ(named<Gtk::Entry>(RequestSpaceDialogKeys::email)->get_text(), "dana.reyes@quorvane.test");
    EXPECT_FALSE(submitButton()->enabled()) << "no name yet";
    type(RequestSpaceDialogKeys::name, "   ");
    EXPECT_FALSE(submitButton()->enabled());
    EXPECT_EQ(named<Gtk::Label>("request-space-name-error")->get_text(), "Required");
    type(RequestSpaceDialogKeys::name, "Lakeside Study Club");
    EXPECT_TRUE(submitButton()->enabled());
    type(RequestSpaceDialogKeys::email, "dana@lakeside");
    EXPECT_FALSE(submitButton()->enabled());
    EXPECT_EQ(named<Gtk::Label>("request-space-email-error")->get_text(), "Invalid email");
    type(RequestSpaceDialogKeys::email, "");
    EXPECT_EQ(named<Gtk::Label>("request-space-email-error")->get_text(), "Required");
    type(RequestSpaceDialogKeys::email, " dana@lakeside.test ");
    EXPECT_TRUE(submitButton()->enabled());
    type(RequestSpaceDialogKeys::members, "2a5");
    EXPECT_EQ(named<Gtk::Entry>(RequestSpaceDialogKeys::members)->get_text(), "25") << "digits only";
    named<Gtk::ComboBoxText>(RequestSpaceDialogKeys::type)->set_active_id("dso");
    viewtest::settle(loop, 2);
    EXPECT_EQ(named<Gtk::Label>(RequestSpaceDialogKeys::typeHint)->get_text(),
              "Dental Support Organization spanning multiple practices.");
}

TEST_F(RequestSpaceDialogTest, AFailureShowsTheErrorAndKeepsTheInputsThenSuccessCloses) {
    startBackend({{"space-request-limit", "0"}});
    open();
    type(RequestSpaceDialogKeys::name, "Lakeside Study Club");
    type(RequestSpaceDialogKeys::members, "25");
    named<Gtk::TextView>(RequestSpaceDialogKeys::message)->get_buffer()->set_text("Monthly meetings.");
    submitButton()->clicked();
    awaitDone();
    ASSERT_NE(named<Gtk::Box>(RequestSpaceDialogKeys::error), nullptr) << "the error box shows";
    EXPECT_EQ(dialog->errorText(),
              std::optional<std::string>("You have sent several space requests today. Please try again tomorrow."));
    EXPECT_EQ(named<Gtk::Entry>(RequestSpaceDialogKeys::name)->get_text(), "Lakeside Study Club");
    EXPECT_EQ(named<Gtk::Entry>(RequestSpaceDialogKeys::members)->get_text(), "25");
    EXPECT_EQ(named<Gtk::TextView>(RequestSpaceDialogKeys::message)->get_buffer()->get_text(), "Monthly meetings.");
    EXPECT_FALSE(answer->isReady());
}

TEST_F(RequestSpaceDialogTest, ACreatedRequestClosesTheDialogWithASnackbar) {
    startBackend();
    open();
    type(RequestSpaceDialogKeys::name, "Lakeside Study Club");
    submitButton()->clicked();
    awaitDone();
    ASSERT_TRUE(answer->isReady());
    EXPECT_EQ(answer->get(), std::optional<bool>(true));
    EXPECT_EQ(named<RequestSpaceDialog>("request-space-dialog"), nullptr);
    EXPECT_EQ(snackbars->currentMessage(), kSpaceRequestReceivedText);
}

}  // namespace
}  // namespace quorvane
