#include "app/views/spaces/share/space_feedback.h"

#include <gtkmm/button.h>

#include "platform/ui/snackbar_host.h"

namespace quorvane {

void showSpaceSnackbar(Gtk::Widget& near, const std::string& text, const std::string& colorRole) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (host == nullptr) host = platform::SnackbarHost::root();
    if (host == nullptr) return;
    platform::SnackbarOptions options;
    options.message = text;
    options.colorRole = colorRole;
    host->showSnackbar(std::move(options));
}

std::string trimSpaceText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

void revealSpaceSection(Gtk::Widget& section, bool shown) {
    if (!shown) {
        section.hide();
        return;
    }
    section.set_no_show_all(false);
    section.show_all();
    section.set_no_show_all(true);
}

void styleSpaceButton(Gtk::Button& button, const std::string& look) {
    auto style = button.get_style_context();
    style->remove_class("text-button");
    style->add_class(look);
}

}  // namespace quorvane
