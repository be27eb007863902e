#include "app/views/shared/widgets/c_button.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

CButton::CButton(std::string label, std::function<void()> onPressed, Type type, std::string key)
    : Glib::ObjectBase("QuorvaneCButton"), onPressed_(std::move(onPressed)) {
    ensureSharedWidgetStyles();
    auto style = get_style_context();
    style->add_class("c-button");
    style->add_class(type == Type::filled ? "filled" : "outlined");
    if (!key.empty()) set_name(key);
    set_hexpand(true);
    set_halign(Gtk::ALIGN_FILL);
    set_size_request(-1, kHeight);
    row_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_size_request(20, 20);
    row_.pack_start(spinner_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    a11y::exclude(spinner_);
    a11y::exclude(label_);
    a11y::exclude(row_);
    add(row_);
    row_.show();
    label_.set_text(label);
    a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
    refresh();
}

void CButton::setLabel(const std::string& label) {
    label_.set_text(label);
    refresh();
}

void CButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    refresh();
}

void CButton::setLoading(bool loading) {
    loading_ = loading;
    refresh();
}

void CButton::setColor(std::optional<Color> color) {
    auto style = get_style_context();
    if (colorCss_) style->remove_provider(colorCss_);
    colorCss_.reset();
    if (!color) return;
    colorCss_ = Gtk::CssProvider::create();
    colorCss_->load_from_data("button.c-button.filled:not(:disabled) { background-color: " + color->css() + "; }");
    style->add_provider(colorCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

void CButton::setHeight(int height) { set_size_request(-1, height); }

void CButton::refresh() {
    spinner_.set_visible(loading_);
    label_.set_visible(!loading_);
    if (loading_)
        spinner_.start();
    else
        spinner_.stop();
    set_sensitive(enabled_);
    a11y::setName(*this, loading_ ? label_.get_text() + ", loading" : label_.get_text());
}

void CButton::on_clicked() {
    if (enabled_ && onPressed_) onPressed_();
}

}  // namespace quorvane
