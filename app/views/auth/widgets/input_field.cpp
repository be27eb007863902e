#include "app/views/auth/widgets/input_field.h"

#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/event_loop.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

Gtk::InputPurpose purposeOf(KeyboardType k) {
    switch (k) {
        case KeyboardType::email: return Gtk::INPUT_PURPOSE_EMAIL;
        case KeyboardType::password: return Gtk::INPUT_PURPOSE_PASSWORD;
        case KeyboardType::phone: return Gtk::INPUT_PURPOSE_PHONE;
        case KeyboardType::number: return Gtk::INPUT_PURPOSE_NUMBER;
        case KeyboardType::url: return Gtk::INPUT_PURPOSE_URL;
        case KeyboardType::name: return Gtk::INPUT_PURPOSE_NAME;
        case KeyboardType::text: break;
    }
    return Gtk::INPUT_PURPOSE_FREE_FORM;
}

}  // namespace

InputField::InputField(Params params)
    : Glib::ObjectBase("QuorvaneInputField"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      params_(std::move(params)),
      validateOnChange_(params_.validateOnChange) {
    get_style_context()->add_class("m-text-field");
    label_.set_text(params_.label);
    label_.set_xalign(0);
    label_.get_style_context()->add_class("field-label");
    a11y::exclude(label_);
    pack_start(label_, Gtk::PACK_SHRINK);

    if (!params_.key.empty()) entry_.set_name(params_.key);
    if (params_.hint) entry_.set_placeholder_text(*params_.hint);
    entry_.set_input_purpose(purposeOf(params_.keyboardType));
    entry_.set_hexpand(true);
    entry_.set_activates_default(false);
    a11y::setName(entry_, params_.label);
    row_.pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(row_, Gtk::PACK_SHRINK);

    entry_.signal_changed().connect([this] {
        if (validateOnChange_) validate();
        if (params_.onChanged) params_.onChanged(entry_.get_text());
    });
    entry_.signal_activate().connect([this] {
        if (params_.onSubmitted) params_.onSubmitted(entry_.get_text());
    });
    // A focus that moves on validates; the window merely losing the focus to
    // another program does not (the entry keeps the window's focus then).
    entry_.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            auto alive = lifetime_.token();
            platform::EventLoop::current().post([this, alive] {
                if (!alive) return;
                auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
                if (window && window->get_focus() == &entry_) return;
                validate();
            });
            return false;
        },
        false);
    show_all_children();
}

InputField::~InputField() { lifetime_.end(); }

bool InputField::validate() {
    std::optional<std::string> error;
    if (params_.validator) error = params_.validator(entry_.get_text());
    showError(error);
    return !error;
}

void InputField::showError(std::optional<std::string> error) {
    if (error == error_) return;
    error_ = std::move(error);
    if (errorLine_) {
        platform::discardChild(*this, *errorLine_);
        errorLine_ = nullptr;
    }
    auto style = entry_.get_style_context();
    if (error_) {
        style->add_class("error");
        auto* line = Gtk::manage(new MFieldErrorLine(*error_));
        line->set_name(params_.key.empty() ? "field.error" : params_.key + ".error");
        line->set_margin_start(16);
        line->set_margin_end(16);
        pack_start(*line, Gtk::PACK_SHRINK);
        line->show();
        errorLine_ = line;
        a11y::setDescription(entry_, *error_);
    } else {
        style->remove_class("error");
        a11y::setDescription(entry_, "");
    }
}

void InputField::setTrailing(Gtk::Widget* widget) {
    if (trailing_) {
        platform::discardChild(row_, *trailing_);
        trailing_ = nullptr;
    }
    if (!widget) return;
    trailing_ = widget;
    row_.pack_end(*widget, Gtk::PACK_SHRINK);
    widget->show();
}

void InputField::setEnabled(bool enabled) {
    entry_.set_sensitive(enabled);
    label_.get_style_context()->remove_class("disabled");
    if (!enabled) label_.get_style_context()->add_class("disabled");
}

}  // namespace quorvane
