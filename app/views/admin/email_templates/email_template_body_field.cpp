#include "app/views/admin/email_templates/email_template_body_field.h"

#include <gtkmm/textview.h>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

EmailTemplateBodyField::EmailTemplateBodyField(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("c-input-field");
    frame_.get_style_context()->add_class("c-input");
    label_.set_text(params_.label);
    label_.set_xalign(0);
    label_.get_style_context()->add_class("c-input-label");
    a11y::exclude(label_);
    frame_.pack_start(label_, Gtk::PACK_SHRINK);

    view_ = Gtk::make_managed<Gtk::TextView>();
    view_->set_monospace(true);
    view_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view_->set_accepts_tab(false);
    view_->get_style_context()->add_class("email-template-body");
    if (!params_.key.empty()) view_->set_name(params_.key);
    a11y::setName(*view_, params_.label);
    view_->get_buffer()->signal_changed().connect([this] {
        if (params_.onChanged) params_.onChanged(text());
    });
    // So many lines high; longer text scrolls inside.
    Pango::FontMetrics metrics = view_->get_pango_context()->get_metrics(view_->get_pango_context()->get_font_description());
    const int lineHeight = (metrics.get_ascent() + metrics.get_descent()) / Pango::SCALE;
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_min_content_height(std::max(1, params_.lines) * std::max(lineHeight, 14));
    scroller_.add(*view_);
    frame_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(frame_, Gtk::PACK_SHRINK);
    show_all_children();
}

std::string EmailTemplateBodyField::text() const { return view_->get_buffer()->get_text(true); }

void EmailTemplateBodyField::setText(const std::string& text) { view_->get_buffer()->set_text(text); }

bool EmailTemplateBodyField::validate() {
    error_ = params_.validator ? params_.validator(text()) : std::nullopt;
    showError();
    return !error_;
}

void EmailTemplateBodyField::showError() {
    if (errorLine_) {
        platform::discardChild(*this, *errorLine_);
        errorLine_ = nullptr;
    }
    auto frameStyle = frame_.get_style_context();
    if (!error_) {
        frameStyle->remove_class("error");
        a11y::setDescription(*view_, "");
        return;
    }
    frameStyle->add_class("error");
    auto* line = Gtk::make_managed<MFieldErrorLine>(*error_);
    line->set_name(params_.key.empty() ? "field.error" : params_.key + ".error");
    line->set_margin_start(16);
    line->set_margin_end(16);
    pack_start(*line, Gtk::PACK_SHRINK);
    line->show();
    errorLine_ = line;
    a11y::setDescription(*view_, *error_);
}

}  // namespace quorvane
