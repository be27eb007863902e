// The sign-in journey in a real window against the local backend program
// (started here on a free port, keeping nothing on disk) with the session in
// a real keyring daemon (registered to run under scripts/with-test-keyring):
// the login page with the focus in its e-mail field, the debounced
// availability check, a wrong and a right password, the main page with its
// tabs, the session restored from the keyring on the next start, signing out
// through the account card, and the login page on the start after.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <thread>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/quorvane_app_controller.h"
#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/auth/password/email_password_reset_page.h"
#include "app/views/auth/password/password_reset_dialog.h"
#include "app/views/auth/password/reset_pass_screen.h"
#include "app/views/auth/activate/activate_account_page.h"
#include "app/views/auth/pledge/pii_pledge_views.h"
#include "app/views/auth/widgets/auth_error_banner.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/account/profile_drawer_header.h"
#include "embedding/app/abi_messenger.h"
#include "embedding/native/messenger.h"
#include "embedding/native/plugin_registry.h"
#include "plugins/secure_storage/secure_storage_plugin.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace std::chrono_literals;

namespace {

// The local backend program with its output read line by line.
class DevserverProgram {
public:
    DevserverProgram() {
        std::vector<std::string> args = {QUORVANE_DEVSERVER_BINARY, "--port", "0", "--ephemeral"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        GError* error = nullptr;
        gint out = -1;
        started_ = g_spawn_async_with_pipes(
            nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
            [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, &pid_, nullptr, &out, nullptr, &error);
        if (error) g_error_free(error);
        if (!started_) return;
        reader_ = std::thread([this, out] {
            std::string pending;
            char buf[512];
            for (;;) {
                ssize_t n = ::read(out, buf, sizeof buf);
                if (n <= 0) break;
                pending.append(buf, static_cast<std::size_t>(n));
                for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(pending.substr(0, nl));
                    pending.erase(0, nl + 1);
                    cv_.notify_all();
                }
            }
            ::close(out);
        });
    }
    ~DevserverProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    bool started() const { return started_; }

    // What follows `marker` on the first line that holds it, up to the next
    // blank unless `wholeRest`; waits for the line.
    std::string await(const std::string& marker, bool wholeRest = false) {
        std::unique_lock lock(mutex_);
        std::string found;
        cv_.wait_for(lock, 20s, [&] {
            for (const auto& l : lines_) {
                auto at = l.find(marker);
                if (at == std::string::npos) continue;
                std::string rest = l.substr(at + marker.size());
                found = wholeRest ? rest : rest.substr(0, rest.find(' '));
                return true;
            }
            return false;
        });
        return found;
    }
    // Lines starting with `prefix` after "[devserver] ", waiting briefly for
    // at least `atLeast` (each is written just after its answer).
    std::size_t count(const std::string& prefix, std::size_t atLeast = 0) {
        std::unique_lock lock(mutex_);
        auto n = [&] {
            std::size_t c = 0;
            for (const auto& l : lines_)
                if (l.rfind("[devserver] " + prefix, 0) == 0) ++c;
            return c;
        };
        cv_.wait_for(lock, 2s, [&] { return n() >= atLeast; });
        return n();
    }

private:
    bool started_ = false;
    GPid pid_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

// Counts the messages still waiting for their answer, so virtual time is
// held while the keyring daemon, which answers in real time, works: the
// program's time bounds on the keyring are then measured as in a real run.
class CountingMessenger final : public embedding::BinaryMessenger {
public:
    explicit CountingMessenger(embedding::BinaryMessenger& next) : next_(next) {}
    void send(const std::string& channel, const std::string& message, Reply reply) override {
        ++*waiting_;
        next_.send(channel, message, [waiting = waiting_, reply = std::move(reply)](std::optional<std::string> a) {
            --*waiting;
            if (reply) reply(std::move(a));
        });
    }
    void setMessageHandler(const std::string& channel, Handler handler) override {
        next_.setMessageHandler(channel, std::move(handler));
    }
    int waiting() const { return *waiting_; }

private:
    embedding::BinaryMessenger& next_;
    std::shared_ptr<int> waiting_ = std::make_shared<int>(0);
};

// The secure-storage plug-in answering on this test's loop, over the
// keyring daemon of the private session.
class RealKeyring {
public:
    explicit RealKeyring(platform::EventLoop& loop) {
        native_->fillAbi(abi_);
        app_ = std::make_unique<embedding::AbiMessenger>(&abi_, loop);
        counting_ = std::make_unique<CountingMessenger>(*app_);
        registrar_ = std::make_shared<embedding::PluginRegistrar>("journey", native_, nullptr);
        plugins::registerSecureStoragePlugin(registrar_);
    }
    ~RealKeyring() { native_->shutdown(); }
    // A fresh handle on the keyring, as a new start of the program makes.
    std::shared_ptr<TesselSecureKeyValueStore> handle() const {
        return std::make_shared<TesselSecureKeyValueStore>(counting_.get());
    }
    bool busy() const { return counting_->waiting() > 0; }

private:
    std::shared_ptr<embedding::Messenger> native_ = embedding::Messenger::create();
    QvEntryArgs abi_{};
    std::unique_ptr<embedding::AbiMessenger> app_;
    std::unique_ptr<CountingMessenger> counting_;
    std::shared_ptr<embedding::PluginRegistrar> registrar_;
};

class SignInJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        beforeAdvance = [this] { ASSERT_TRUE(awaitKeyring([&] { return !realKeyring->busy(); })); };
        AuthViewTest::SetUp();
        ASSERT_TRUE(backend.started());
        backendUrl = backend.await("listening on ");
        ASSERT_FALSE(backendUrl.empty());
        std::string demo = backend.await("demo sign-in: ", true);
        auto slash = demo.find(" / ");
        ASSERT_NE(slash, std::string::npos);
        email = demo.substr(0, slash);
        password = demo.substr(slash + 3);
        openRealStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void TearDown() override {
        AuthViewTest::TearDown();
        realKeyring.reset();
    }
    // The preferences file and the credential store over the real keyring,
    // opened afresh as the program does at each start.
    void openRealStore() {
        Storage::reset();
        plain = store_testing::openPlain(loop, dir + "/preferences.json");
        keyringHandle = realKeyring->handle();
        auto secure = SecureCredentialPreferences::open(plain, keyringHandle, false);
        ASSERT_TRUE(awaitKeyring([&] { return secure.isReady(); }));
        store = secure.get();
        ASSERT_TRUE(store->secureStoreAvailable());
        Storage::ensureInitialized(store).ignore();
        loop.runUntilIdle();
    }
    // Runs the loops without moving virtual time until the keyring daemon,
    // which answers in real time, has answered (at most 20 s).
    template <class P>
    bool awaitKeyring(P done) {
        const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (!done() && g_get_monotonic_time() < deadline) {
            loop.runUntilIdle();
            g_main_context_iteration(nullptr, FALSE);
        }
        return done();
    }
    // What the keyring holds under `key`.
    std::optional<std::string> inKeyring(const std::string& key) {
        auto f = realKeyring->handle()->read(key);
        EXPECT_TRUE(awaitKeyring([&] { return f.isReady(); }));
        return f.isReady() ? f.get() : std::nullopt;
    }
    // The program ends and starts again: a new container, a new store over
    // the same file and keyring, fresh routers.
    void restart() {
        unmount();
        // What the program's shutdown waits for before the process ends.
        auto written = SecureCredentialPreferences::shutdown();
        ASSERT_TRUE(awaitKeyring([&] { return written.isReady(); }));
        auto flushed = platform::FilePreferences::shutdown();
        ASSERT_TRUE(awaitKeyring([&] { return flushed.isReady(); }));
        store.reset();
        plain.reset();
        keyringHandle.reset();
        // A new process: nothing pending, and the new root container makes
        // its own routers.
        PendingOAuthAuthorize::clear();
        openRealStore();
        mount();
    }
    // The application as the start-up mounts it, in a window of the default size.
    void mount() { openTheApp(1440, 900); }
    void unmount() {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
    }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }

    DevserverProgram backend;
    std::string email, password;
    std::unique_ptr<RealKeyring> realKeyring = std::make_unique<RealKeyring>(loop);
    std::shared_ptr<TesselSecureKeyValueStore> keyringHandle;
};

TEST_F(SignInJourneyTest, FromTheLoginPageToTheMainPageAndBack) {
    EXPECT_EQ(email, "demo@quorvane.test");
    EXPECT_EQ(password, "quorvane-demo");
    mount();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    // Nothing remembered: typing goes to the sign-in e-mail field at once.
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return loginPage()->signInForm().emailField().entry().has_focus(); }));
    shot("login_page");

    // Three quick changes of the applicant's address: one check, 800 ms after the last.
    Gtk::Entry& apply = loginPage()->applicantEmailField().entry();
    type(apply, "grace");
    loop.advance(400ms);
    type(apply, "grace.liu@");
    loop.advance(400ms);
    type(apply, "grace.liu@quorvane.test");
    loop.advance(799ms);
    loop.runUntilIdle();
    EXPECT_EQ(backend.count("POST /public/waitlist"), 0u);
    loop.advance(1ms);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("login.availabilityError") != nullptr; }));
    EXPECT_EQ(dynamic_cast<AuthErrorBanner*>(onScreen("login.availabilityError"))->message(),
              "This email is already registered");
    loop.advance(3s);
    loop.runUntilIdle();
    EXPECT_EQ(backend.count("POST /public/waitlist", 1), 1u);

    // A wrong password: the sign-in copy, and the page stays.
    SignInForm& form = loginPage()->signInForm();
    form.emailField().setText(email);
    form.passwordField().setText("not-" + password);
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return form.errorBanner() != nullptr; }));
    EXPECT_EQ(form.errorBanner()->message(),
              "We could not sign you in. Check your email and password, then try again.");
    shot("login_page_wrong_password");

    // The right one: the main page with its tabs, the session in the keyring.
    form.passwordField().setText(password);
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr; }));
    EXPECT_EQ(loginPage(), nullptr);
    for (const char* tab : {"desktop-rail-feed", "desktop-rail-spaces", "desktop-rail-messages", "desktop-rail-colleagues",
                            "desktop-rail-account"})
        EXPECT_NE(onScreen(tab), nullptr) << tab;
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/");
    EXPECT_NE(inKeyring(kAuthenticatedUserToken), std::nullopt);
    EXPECT_FALSE(plain->containsKey(kAuthenticatedUserToken));
    shot("main_page");

    // The next start finds the session in the keyring: the main page, no
    // sign-in.
    restart();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr; }));
    EXPECT_EQ(loginPage(), nullptr);
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/");

    // Out through the account card: its menu, one confirmation, and the
    // login page with the credentials gone from the keyring.
    ASSERT_TRUE(runAdvancing([&] { return onScreen("desktop-rail-account") != nullptr; }));
    ASSERT_TRUE(runAdvancing([&] {
        auto* card = dynamic_cast<ProfileCardMenu*>(onScreen("desktop-rail-account"));
        return card && card->header().memberBlock().shows() == ProfileDrawerHeader::Shows::member;
    }));
    shot("main_page_account_card");
    dynamic_cast<ProfileCardMenu*>(onScreen("desktop-rail-account"))->header().activate();
    viewtest::settle(loop);
    ASSERT_NE(onScreen("desktop-rail-account-menu"), nullptr);
    shot("main_page_account_menu");
    dynamic_cast<Gtk::Button*>(onScreen("desktop-rail-logout"))->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(onScreen("desktop-rail-account-menu"), nullptr);
    ASSERT_NE(onScreen(CDialog::kName), nullptr);
    shot("sign_out_dialog");
    dynamic_cast<Gtk::Button*>(onScreen(CDialog::kConfirmName))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(onScreen("main-page"), nullptr);
    for (const char* key : kCredentialKeys) EXPECT_EQ(inKeyring(key), std::nullopt) << key;
    EXPECT_EQ(backend.count("POST /sso/oauth/revoke", 1), 1u);
    shot("login_page_after_sign_out");

    // A start after signing out comes back to the login page.
    restart();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    EXPECT_EQ(onScreen("main-page"), nullptr);
}

// The member seeded without a pledge: the gate covers the app until a
// one-second hold records it; then a password change, and the next sign-in
// with the new password.
TEST_F(SignInJourneyTest, ThePledgeGateThenAPasswordChange) {
    const std::string noor = "noor.khalil@quorvane.test";
    const std::string next = "a-brand-new-password";
    // The areas as the start-up wires them: the gate layer, the password pages.
    wiredOverrides = arrivedAreaOverrides();
    addArrivedLoginHooks(loginHooks);
    mount();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    SignInForm& form = loginPage()->signInForm();
    form.emailField().setText(noor);
    form.passwordField().setText(password);
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] {
        auto* gate = dynamic_cast<PiiPledgeGate*>(onScreen("piiPledgeGate"));
        return gate && gate->required() && gate->screen();
    }));
    auto* gate = dynamic_cast<PiiPledgeGate*>(onScreen("piiPledgeGate"));
    EXPECT_NE(onScreen("main-page"), nullptr);
    EXPECT_TRUE(AppRouter::authenticatedRouterConfig(*container)->backDispatcher().handleBack());
    shot("pledge_gate");
    HoldToAgreeButton* hold = gate->screen()->content()->holdButton();
    ASSERT_NE(hold, nullptr);
    hold->pressDown();
    ASSERT_TRUE(runAdvancing([&] { return !gate->required(); }));
    EXPECT_EQ(backend.count("POST /users/me/pii-pledge", 1), 1u);
    EXPECT_EQ(onScreen("piiPledgeGate.screen"), nullptr);
    ASSERT_NE(onScreen("main-page"), nullptr);

    // The password change screen.
    AppRouter::authenticatedRouterConfig(*container)->push("/password").ignore();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("resetPassScreen") != nullptr; }));
    auto* screen = dynamic_cast<ResetPassScreen*>(onScreen("resetPassScreen"));
    screen->currentPasswordField().setText(password);
    screen->newPasswordField().setText(next + " ");
    screen->confirmPasswordField().setText(next);
    screen->changeButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("resetPassScreen") == nullptr; }));
    EXPECT_EQ(backend.count("PATCH /sso/me 200", 1), 1u);
    EXPECT_NE(onScreen("main-page"), nullptr);

    // Out, and in again with the new password.
    auto out = runLogoutFromTap(*container);
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    out.ignore();
    SignInForm& again = loginPage()->signInForm();
    again.emailField().setText(noor);
    again.passwordField().setText(password);
    again.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return again.errorBanner() != nullptr; }));
    again.passwordField().setText(next);
    again.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr && loginPage() == nullptr; }));
    // The pledge is on record now: no gate.
    auto* later = dynamic_cast<PiiPledgeGate*>(onScreen("piiPledgeGate"));
    EXPECT_TRUE(later && !later->required());
}

// A forgotten password: the reset e-mail asked for from the login page, the
// mailed link followed, a new password set, the login page's confirmation,
// and a sign-in with the new password.
TEST_F(SignInJourneyTest, AForgottenPasswordResetThroughTheMailedLink) {
    const std::string next = "a-reset-password";
    wiredOverrides = arrivedAreaOverrides();
    addArrivedLoginHooks(loginHooks);
    mount();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    loginPage()->signInForm().emailField().setText(email);
    loginPage()->signInForm().forgotPasswordButton().clicked();
    viewtest::settle(loop);
    auto* dialog = dynamic_cast<PasswordResetDialog*>(onScreen(PasswordResetDialog::kName));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->emailField().text(), email);
    shot("password_reset_dialog");
    dialog->sendButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen(PasswordResetDialog::kName) == nullptr; }));
    const std::string id = backend.await("/reset-password/");
    ASSERT_FALSE(id.empty());

    // The link opens the reset page on the signed-out router.
    AppRouter::loginRouterConfig(*container)->go("/reset-password/" + id);
    ASSERT_TRUE(runAdvancing([&] { return onScreen(EmailPasswordResetPage::kName) != nullptr; }));
    auto* page = dynamic_cast<EmailPasswordResetPage*>(onScreen(EmailPasswordResetPage::kName));
    page->passwordField().setText(next);
    page->confirmField().setText(next);
    page->resetButton().clicked();
    ASSERT_TRUE(runAdvancing([&] {
        auto* p = dynamic_cast<EmailPasswordResetPage*>(onScreen(EmailPasswordResetPage::kName));
        return p && p->view() == EmailPasswordResetPage::View::success;
    }));
    shot("password_reset_done");
    EXPECT_EQ(backend.count("PATCH /sso/client/public/auth/reset/", 1), 1u);
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr && onScreen(CDialog::kName) != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen(CDialog::kConfirmName))->clicked();
    viewtest::settle(loop);

    // The old password no longer works; the new one does.
    SignInForm& form = loginPage()->signInForm();
    form.emailField().setText(email);
    form.passwordField().setText(password);
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return form.errorBanner() != nullptr; }));
    form.passwordField().setText(next);
    form.submitButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen("main-page") != nullptr && loginPage() == nullptr; }));
}

// An approved applicant's activation link: a password, and the new member
// is signed in with the welcome as the first place.
TEST_F(SignInJourneyTest, AnActivationLinkSignsTheNewMemberInToTheWelcome) {
    wiredOverrides = arrivedAreaOverrides();
    addArrivedLoginHooks(loginHooks);
    mount();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return loginPage() != nullptr; }));
    AppRouter::loginRouterConfig(*container)->go("/activate/demo-activation-token");
    ASSERT_TRUE(runAdvancing([&] { return onScreen(ActivateAccountPage::kName) != nullptr; }));
    auto* page = dynamic_cast<ActivateAccountPage*>(onScreen(ActivateAccountPage::kName));
    shot("activate_account");
    page->passwordField().setText("jordans-new-password");
    page->activateButton().clicked();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() == nullptr && onScreen(ActivateAccountPage::kName) == nullptr; }));
    ASSERT_TRUE(runAdvancing([&] {
        auto signedIn = AppRouter::authenticatedRouterConfig(*container);
        return signedIn && signedIn->location() == "/welcome";
    }));
}

}  // namespace
