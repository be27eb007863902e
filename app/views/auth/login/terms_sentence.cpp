#include "app/views/auth/login/terms_sentence.h"

#include <glibmm/markup.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <memory>

namespace quorvane {

TermsSentence buildTermsSentence(Gtk::CheckButton& box, std::function<void(const std::string&)> openLink) {
    auto escape = [](const char* s) { return Glib::Markup::escape_text(s).raw(); };
    auto* sentence = Gtk::make_managed<Gtk::Label>();
    sentence->set_xalign(0);
    sentence->set_line_wrap(true);
    sentence->set_max_width_chars(1);
    sentence->set_hexpand(true);
    sentence->set_markup(escape("I agree to the ") + "<a href=\"terms\"><u>" + escape("Terms of Service") +
                         "</u></a>" + escape(" and ") + "<a href=\"privacy\"><u>" + escape("Privacy Policy") +
                         "</u></a>");
    // The label reports a link before the press reaches the box around it.
    auto linkActivated = std::make_shared<bool>(false);
    sentence->signal_activate_link().connect(
        [linkActivated, openLink = std::move(openLink)](const Glib::ustring& uri) {
            *linkActivated = true;
            if (openLink) openLink(uri.raw());
            return true;
        },
        false);
    auto* words = Gtk::make_managed<Gtk::EventBox>();
    words->set_visible_window(false);
    words->add(*sentence);
    words->set_hexpand(true);
    words->signal_button_release_event().connect([&box, linkActivated](GdkEventButton* event) {
        if (event->button != 1) return false;
        if (!*linkActivated && box.is_sensitive()) box.set_active(!box.get_active());
        *linkActivated = false;
        return true;
    });
    return {words, sentence};
}

}  // namespace quorvane
