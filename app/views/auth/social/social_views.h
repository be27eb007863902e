#pragma once
// The sign-in screens' outside-account views: the buttons and the section
// under the password form (nothing while the feature is off, as on the
// desktop), Google's "G" mark, and the page a sign-in without an account
// leads to.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/services/auth/social/social_auth.h"

namespace platform {
class RouteContext;
struct RouterState;
class ProviderContainer;
class Router;
}  // namespace platform

namespace quorvane {

// "Continue with Google" and "Continue with Apple" (or the providers
// given); each runs its provider's sign-in and hands on the credential it
// ends with. Nothing while outside sign-in is not configured.
class SocialSignInButtons : public Gtk::Box {
public:
    SocialSignInButtons(platform::ProviderContainer& container, std::optional<std::set<SocialProviderKind>> providers,
                        std::function<void(SocialCredential)> onCredential);
    // The buttons on offer; none while the feature is off.
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    Gtk::Button* button(SocialProviderKind provider);

private:
    std::vector<std::pair<SocialProviderKind, Gtk::Button*>> buttons_;
};

class SocialLoginSection : public Gtk::Box {
public:
    explicit SocialLoginSection(platform::ProviderContainer& container);
};

// Google's four-colour "G", `size` logical pixels square.
class GoogleGLogo : public Gtk::DrawingArea {
public:
    explicit GoogleGLogo(int size);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int size_;
};

// "/signin/no-account": the sign-in has expired; back to the login page.
class SocialNoAccountPage : public Gtk::Box {
public:
    explicit SocialNoAccountPage(platform::Router* router);
    static constexpr const char* kName = "socialNoAccountPage";
    Gtk::Button& backButton() { return back_; }
    Gtk::Button& barBackButton() { return barBack_; }

private:
    platform::Router* router_;
    Gtk::Button barBack_;
    Gtk::Button back_{"Back to sign in"};
};

// The page of the signed-out router's "/signin/no-account".
Gtk::Widget* buildSocialNoAccountPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
