#include "app/views/spaces/share/space_feedback.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "app/widgets/quorvane/accessibility.h"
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

Gtk::Widget* spaceTextArea(Gtk::TextView& view, const std::string& hint, int minHeight) {
    view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view.set_accepts_tab(false);
    view.set_left_margin(12);
    view.set_right_margin(12);
    view.set_top_margin(8);
    view.set_bottom_margin(8);
    auto* frame = Gtk::make_managed<Gtk::ScrolledWindow>();
    frame->set_shadow_type(Gtk::SHADOW_IN);
    frame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    frame->set_size_request(-1, minHeight);
    frame->add(view);
    auto* area = Gtk::make_managed<Gtk::Overlay>();
    area->add(*frame);
    auto* shown = Gtk::make_managed<Gtk::Label>(hint);
    shown->set_halign(Gtk::ALIGN_START);
    shown->set_valign(Gtk::ALIGN_START);
    shown->set_margin_start(13);
    shown->set_margin_top(9);
    shown->get_style_context()->add_class("dim-label");
    a11y::exclude(*shown);
    shown->set_no_show_all(true);
    shown->set_visible(view.get_buffer()->size() == 0);
    area->add_overlay(*shown);
    area->set_overlay_pass_through(*shown, true);
    view.get_buffer()->signal_changed().connect(
        [shown, buffer = view.get_buffer()] { shown->set_visible(buffer->size() == 0); });
    return area;
}

}  // namespace quorvane
