#include "app/views/jobs/widgets/jobs_message.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/ui/discard_child.h"

namespace quorvane {
namespace {

Gtk::Label* jobsMessageLine(const std::string& text, const char* cls) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(60);
    label->get_style_context()->add_class(cls);
    return label;
}

}  // namespace

JobsMessage::JobsMessage(const std::string& icon, const std::string& title, const std::string& text,
                         Gtk::Widget* button)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), title_(title), text_(text), button_(button) {
    set_name("jobs-message");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_margin_start(32);
    set_margin_end(32);
    set_margin_top(32);
    set_margin_bottom(32);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 48);
    glyph->get_style_context()->add_class("jobs-message-icon");
    pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* heading = jobsMessageLine(title, "jobs-message-title");
    heading->set_name("jobs-message-title");
    heading->set_margin_top(16);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* body = jobsMessageLine(text, "jobs-message-text");
    body->set_name("jobs-message-text");
    body->set_margin_top(8);
    pack_start(*body, Gtk::PACK_SHRINK);
    if (button_) {
        button_->set_halign(Gtk::ALIGN_CENTER);
        button_->set_margin_top(16);
        pack_start(*button_, Gtk::PACK_SHRINK);
    }
    show_all();
}

JobsUnavailableView::JobsUnavailableView()
    : JobsMessage("work_off", kTitle, "This part of Quorvane is not switched on here. Check back soon.") {
    set_name("jobs-unavailable");
}

Gtk::Button* jobsIconButton(const std::string& icon, const std::string& text, const char* look, const char* key) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    button->add(*row);
    button->get_style_context()->add_class(look);
    a11y::setKey(*button, key);
    a11y::setName(*button, text);
    return button;
}

Gtk::Widget* jobsSpinner(const char* name, const std::string& accessibleName) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name(name);
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, accessibleName);
    return spinner;
}

void jobsFillSlot(Gtk::Box& slot, Gtk::Widget& child) {
    for (Gtk::Widget* old : slot.get_children()) platform::discardChild(slot, *old);
    slot.pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    slot.show_all();
}

void JobsRenderQueue::schedule() {
    if (queued_) return;
    queued_ = true;
    platform::EventLoop::current().post([this, alive = lifetime_.token()] {
        if (!alive) return;
        queued_ = false;
        render_();
    });
}

}  // namespace quorvane
