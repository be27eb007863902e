#include "app/views/shared/widgets/s_button.h"

#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdio>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

SButton::SButton(Params p) : Glib::ObjectBase("QuorvaneSButton"), params_(std::move(p)) {
    ensureSharedWidgetStyles();
    auto style = get_style_context();
    style->add_class("s-button");
    style->add_class(params_.filled ? "filled" : "outlined");
    if (!params_.key.empty()) set_name(params_.key);
    label_.set_text(params_.label);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    a11y::exclude(label_);
    add(label_);
    label_.show();
    a11y::setName(*this, params_.label);
    char css[200];
    std::snprintf(css, sizeof css, "button.s-button label { font-size: %.2fpx; } button.s-button.outlined { border-width: %.2fpx; }",
                  15 * params_.scale, 1.5 * params_.scale);
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(css);
    style->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    label_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    set_size_request(scaledWidth(), scaledHeight());
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
}

int SButton::scaledHeight() const { return static_cast<int>(std::lround((params_.filled ? 38 : 36) * params_.scale)); }

int SButton::scaledWidth() const { return static_cast<int>(std::lround(params_.width * params_.scale)); }

void SButton::on_clicked() {
    if (params_.onTap) params_.onTap();
}

}  // namespace quorvane
