#pragma once
// Parts the pages of e-mailed links share: centred text, text buttons, and
// the bookkeeping once such a link has been used.
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// Centred, wrapping text; a heading when asked.
Gtk::Label* authPageText(const std::string& text, bool heading = false);
// A text button, or a filled one.
Gtk::Button* authPageButton(const std::string& label, const std::string& name, bool filled = false);
// completeEmailedCredentialRedemption on the container's preferences.
platform::Future<void> redeemEmailedLink(platform::ProviderContainer& container);

}  // namespace quorvane
