#pragma once
// The sign-in action of the public link pages: the route to come back to is
// stashed in the preferences (not tied to any member, with the time it was
// stashed) before the sign-in page opens, so the router opens it after the
// sign-in; without a route only the sign-in page opens.
#include <gtkmm/widget.h>

#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Navigates through the router of `page` only while `alive` holds; the
// stash stays for the next sign-in otherwise. Failures of the preferences
// store are the caller's.
platform::Future<void> goToSignInFor(Gtk::Widget& page, platform::WidgetLifetime::Token alive,
                                     platform::ProviderContainer& container, std::optional<std::string> route);

// Goes to `location` through the router of `page`.
void goFromPublicLink(Gtk::Widget& page, const std::string& location);

}  // namespace quorvane
