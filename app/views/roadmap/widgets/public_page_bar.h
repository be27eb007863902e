#pragma once
// What the public pages (roadmap, help) show a signed-out visitor at the top:
// the product wordmark, and the "Sign in" step that remembers the page to
// come back to.
#include <gtkmm/box.h>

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

// Installs the shared look of the roadmap and help pages once.
void ensurePublicPageStyles();

}  // namespace quorvane
