#pragma once
// The opening the journeys share: the areas wired as the start-up wires
// them, the application mounted in a real window as main() mounts it, and a
// member signed in through the login page's form.
#include <gdkmm/pixbuf.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "tests/app/views/auth/auth_view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane::authviewtest {

class AppJourneyTest : public AuthViewTest {
protected:
    // Runs the loop until its condition holds; true when it did.
    using Wait = std::function<bool(const std::function<bool()>&)>;

    // The areas as the start-up wires them, over a store that has shown its
    // first-run carousel; `noSessionServices` leaves the session's services
    // as empty slots.
    void wireAsTheStartUp(bool noSessionServices = false) {
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        if (noSessionServices)
            wiredOverrides.push_back(sessionServicesProvider.overrideWithValue(
                std::shared_ptr<const SessionServices>(std::make_shared<SessionServices>(SessionServices::emptySlots()))));
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }

    // The application in a window of that size, as the start-up mounts it.
    void openTheApp(int width, int height, std::vector<platform::ProviderOverride> extra = {}) {
        makeContainer(std::move(extra));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->show();
        mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
    }

    // The loop with GTK answering the accessibility bus and the display
    // server while the backend answers in real time, until `done` holds; at
    // most a minute of real time.
    bool waitAnsweringInRealTime(const std::function<bool()>& done) {
        guint wake = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        bool ok = false;
        const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
        while (!(ok = done()) && g_get_monotonic_time() < until) {
            loop.advance(std::chrono::milliseconds(20));
            loop.runUntilIdle();
            gtk_main_iteration_do(TRUE);
        }
        g_source_remove(wake);
        viewtest::settle(loop, 2);
        return ok || done();
    }

    // The window as drawn, saved in the screenshot folder as `file`.png.
    void saveScreenshot(const std::string& file) {
        viewtest::settle(loop);
        auto gdk = window->get_window();
        if (!gdk) return;
        auto pixbuf = Gdk::Pixbuf::create(gdk, 0, 0, window->get_allocated_width(), window->get_allocated_height());
        if (pixbuf) pixbuf->save(uitest::screenshotDir() + "/" + file + ".png", "png");
    }

    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }

    // Waits for the login page and submits its form. Without `wait` the
    // loop runs in real time only; a backend in another process wants the
    // test's own wait.
    void submitSignIn(const std::string& email = kDemoEmail, const std::string& password = kDemoPassword,
                      const Wait& wait = {}) {
        const auto shown = [&] { return loginPage() != nullptr; };
        ASSERT_TRUE(wait ? wait(shown) : viewtest::runUntil(loop, shown));
        SignInForm& form = loginPage()->signInForm();
        form.emailField().setText(email);
        form.passwordField().setText(password);
        form.submitButton().clicked();
    }

    // submitSignIn, then waits (by default moving virtual time on) until the
    // main page has taken the login page's place.
    void signInFromTheLoginPage(const std::string& email = kDemoEmail, const std::string& password = kDemoPassword,
                                const Wait& wait = {}) {
        ASSERT_NO_FATAL_FAILURE(submitSignIn(email, password, wait));
        const auto signedIn = [&] { return onScreen("main-page") != nullptr && loginPage() == nullptr; };
        ASSERT_TRUE(wait ? wait(signedIn) : runAdvancing(signedIn));
    }
};

}  // namespace quorvane::authviewtest
