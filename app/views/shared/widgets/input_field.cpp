#include "app/views/shared/widgets/input_field.h"

#include <gtkmm/entry.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <limits>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/text_input_formatting.h"
#include "platform/async/event_loop.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
// Lines a field "without a limit" grows to before it scrolls.
constexpr int kUnlimitedLines = 1000;

KeyboardType keyboardFor(const InputField::Params& p) {
    if (p.keyboardType) return *p.keyboardType;
    return p.maxLines == std::optional<int>(1) ? KeyboardType::text : KeyboardType::multiline;
}

platform::CountedTextParams countedParams(const InputField::Params& p) {
    platform::CountedTextParams c;
    c.maxLength = p.maxLength.value_or(kUnlimited);
    c.accessibleName = p.label;
    c.counterText = p.buildCounter;
    return c;
}

}  // namespace

InputField::InputField(Params params)
    : Glib::ObjectBase("QuorvaneInputField"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      params_(std::move(params)),
      validateOnChange_(params_.validateOnChange),
      keyboardType_(keyboardFor(params_)) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("c-input-field");
    frame_.get_style_context()->add_class("c-input");
    pack_start(frame_, Gtk::PACK_SHRINK);

    if (params_.prefixIcon) {
        auto* icon = Gtk::make_managed<MIcon>(*params_.prefixIcon, 20);
        icon->set_valign(Gtk::ALIGN_CENTER);
        a11y::exclude(*icon);
        frame_.pack_start(*icon, Gtk::PACK_SHRINK);
        // With an icon the text sits 12 px lower. A spacer rather than a
        // margin: the column's top stays the frame's, so Tab reaches the
        // text before a control at the end.
        auto* spacer = Gtk::make_managed<Gtk::Box>();
        spacer->set_size_request(-1, 12);
        column_.pack_start(*spacer, Gtk::PACK_SHRINK);
    }
    floatLabel_.set_text(params_.label);
    floatLabel_.set_xalign(0);
    floatLabel_.get_style_context()->add_class("c-input-label");
    floatLabel_.set_no_show_all(true);
    a11y::exclude(floatLabel_);
    column_.pack_start(floatLabel_, Gtk::PACK_SHRINK);
    column_.pack_start(row_, Gtk::PACK_SHRINK);
    frame_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);

    auto counted = countedParams(params_);
    Gtk::Label* counter = nullptr;
    if (keyboardType_ == KeyboardType::multiline || params_.maxLines != std::optional<int>(1)) {
        const int minLines = std::max(1, params_.minLines);
        const int maxLines = params_.maxLines ? std::max(minLines, *params_.maxLines) : kUnlimitedLines;
        multi_ = Gtk::make_managed<platform::CountedTextView>(std::move(counted), minLines, maxLines);
        view_ = &multi_->view();
        counter = &multi_->counter();
        row_.pack_start(*multi_, Gtk::PACK_EXPAND_WIDGET);
        multi_->view().get_buffer()->signal_changed().connect([this] {
            if (validateOnChange_) validate();
            if (params_.onChanged) params_.onChanged(text());
            refreshLabel();
        });
    } else {
        single_ = Gtk::make_managed<platform::CountedEntry>(std::move(counted));
        counter = &single_->counter();
        Gtk::Entry& e = single_->entry();
        e.set_input_purpose(inputPurposeOf(keyboardType_));
        e.set_hexpand(true);
        e.set_activates_default(false);
        e.set_has_frame(false);
        attachInputFormatters(e, params_.inputFormatters);
        row_.pack_start(*single_, Gtk::PACK_EXPAND_WIDGET);
        e.signal_changed().connect([this] {
            if (validateOnChange_) validate();
            if (params_.onChanged) params_.onChanged(entry().get_text());
            refreshLabel();
        });
        e.signal_activate().connect([this] {
            if (params_.onSubmitted) params_.onSubmitted(entry().get_text());
        });
    }
    Gtk::Widget& in = input();
    if (!params_.key.empty()) in.set_name(params_.key);
    a11y::setName(in, params_.label);

    // The counter goes under the frame, at the end of the helper line.
    auto* under = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    under->set_margin_start(16);
    under->set_margin_end(16);
    helper_.set_xalign(0);
    helper_.set_line_wrap(true);
    helper_.set_hexpand(true);
    helper_.get_style_context()->add_class("helper");
    helper_.set_no_show_all(true);
    a11y::exclude(helper_);
    under->pack_start(helper_, Gtk::PACK_EXPAND_WIDGET);
    if (params_.helperText) {
        helper_.set_text(*params_.helperText);
        helper_.show();
        a11y::setDescription(in, *params_.helperText);
    }
    counter->reference();
    counter->get_parent()->remove(*counter);
    under->pack_end(*counter, Gtk::PACK_SHRINK);
    counter->unreference();
    counter->set_no_show_all(true);
    counter->set_visible(params_.maxLength.has_value());
    pack_start(*under, Gtk::PACK_SHRINK);

    in.signal_focus_in_event().connect([this](GdkEventFocus*) {
        frame_.get_style_context()->add_class("focused");
        refreshLabel();
        return false;
    }, false);
    // A focus that moves on validates; the window merely losing the focus to
    // another program does not (the input keeps the window's focus then).
    in.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            frame_.get_style_context()->remove_class("focused");
            refreshLabel();
            auto alive = lifetime_.token();
            platform::EventLoop::current().post([this, alive] {
                if (!alive) return;
                auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
                if (window && window->get_focus() == &input()) return;
                validate();
            });
            return false;
        },
        false);
    if (params_.suffixIcon) setTrailing(params_.suffixIcon);
    show_all_children();
    showError();
    refreshLabel();
}

InputField::~InputField() { lifetime_.end(); }

Gtk::Entry& InputField::entry() {
    g_assert(single_);
    return single_->entry();
}

const Gtk::Entry& InputField::entry() const {
    g_assert(single_);
    return single_->entry();
}

Gtk::TextView* InputField::textView() { return view_; }

Gtk::Widget& InputField::input() {
    if (view_) return *view_;
    return single_->entry();
}

std::string InputField::text() const { return multi_ ? multi_->text() : single_->text(); }

void InputField::setText(const std::string& text) {
    if (multi_)
        multi_->setText(text);
    else
        single_->setText(text);
}

void InputField::setHelperText(const std::string& text) {
    if (params_.helperText == text) return;
    params_.helperText = text;
    helper_.set_text(text);
    helper_.set_visible(!text.empty());
    if (!shownError_) a11y::setDescription(input(), text);
}

void InputField::setLabel(const std::string& label) {
    if (params_.label == label) return;
    params_.label = label;
    floatLabel_.set_text(label);
    a11y::setName(input(), label);
    refreshLabel();
}

bool InputField::labelFloats() const {
    if (params_.label.empty()) return false;
    // A text view has no placeholder to stand in for the label.
    if (view_) return true;
    return single_->entry().has_focus() || !single_->entry().get_text().empty();
}

void InputField::refreshLabel() {
    const bool floats = labelFloats();
    floatLabel_.set_visible(floats);
    if (!single_) return;
    // Resting, the label is what the empty field reads; floating, the hint is.
    std::string placeholder = floats || params_.label.empty() ? params_.hint.value_or("") : params_.label;
    if (single_->entry().get_placeholder_text() != placeholder) single_->entry().set_placeholder_text(placeholder);
}

bool InputField::validate() {
    std::optional<std::string> error;
    if (params_.validator) error = params_.validator(text());
    error_ = std::move(error);
    showError();
    return !error_;
}

void InputField::showError() {
    std::optional<std::string> shown = error_ ? error_ : params_.errorText;
    if (shown == shownError_ && (errorLine_ != nullptr) == shown.has_value()) return;
    shownError_ = shown;
    if (errorLine_) {
        platform::discardChild(*this, *errorLine_);
        errorLine_ = nullptr;
    }
    Gtk::Widget& in = input();
    auto frameStyle = frame_.get_style_context();
    if (shown) {
        frameStyle->add_class("error");
        in.get_style_context()->add_class("error");
        auto* line = Gtk::make_managed<MFieldErrorLine>(*shown);
        line->set_name(params_.key.empty() ? "field.error" : params_.key + ".error");
        line->set_margin_start(16);
        line->set_margin_end(16);
        pack_start(*line, Gtk::PACK_SHRINK);
        line->show();
        errorLine_ = line;
        a11y::setDescription(in, *shown);
    } else {
        frameStyle->remove_class("error");
        in.get_style_context()->remove_class("error");
        a11y::setDescription(in, params_.helperText.value_or(""));
    }
}

void InputField::setTrailing(Gtk::Widget* widget) {
    if (trailing_) {
        platform::discardChild(frame_, *trailing_);
        trailing_ = nullptr;
    }
    if (!widget) return;
    trailing_ = widget;
    widget->set_valign(Gtk::ALIGN_CENTER);
    frame_.pack_end(*widget, Gtk::PACK_SHRINK);
    widget->show();
}

void InputField::setFieldHeight(int height) {
    frame_.set_size_request(-1, height);
    column_.child_property_expand(row_) = true;
    column_.child_property_fill(row_) = true;
    if (multi_) multi_->fillHeight();
}

void InputField::setEnabled(bool enabled) {
    input().set_sensitive(enabled);
    auto style = frame_.get_style_context();
    style->remove_class("disabled");
    if (!enabled) style->add_class("disabled");
}

}  // namespace quorvane
