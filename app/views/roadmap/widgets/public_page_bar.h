#pragma once
// What the public pages (roadmap, help) show a signed-out visitor at the top:
// the product wordmark, and the "Sign in" step that remembers the page to
// come back to.
#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quorvane {

// The product logo, 28 high (the dark variant in a dark theme), read as the
// image "Quorvane"; the name in the brand's type when the image is missing.
class ProductWordmark : public Gtk::Box {
public:
    explicit ProductWordmark(bool dark);
};

// Stores `returnTo` as the route to open after signing in, then goes to the
// sign-in page with it as "intendedRoute".
void goToSignInReturningTo(Gtk::Widget& from, const std::string& returnTo);

// A signed-out bar's two ends after its leading control: the wordmark (in
// the theme `dark` says) at the start, "Sign in" (named `signInName`) at the end.
void packSignedOutBarEnds(Gtk::Box& bar, bool dark, const std::string& signInName, std::function<void()> onSignIn);

// Installs the shared look of the roadmap and help pages once.
void ensurePublicPageStyles();

}  // namespace quorvane
