#include "app/views/auth/widgets/c_button.h"

#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

CButton::CButton(std::string label, std::function<void()> onPressed, Type type, std::string key)
    : Glib::ObjectBase("QuorvaneCButton"), onPressed_(std::move(onPressed)) {
    auto style = get_style_context();
    style->add_class("m-button");
    style->add_class(type == Type::filled ? "primary" : "secondary");
    style->add_class("large");
    style->add_class("expand");
    if (!key.empty()) set_name(key);
    set_hexpand(true);
    set_halign(Gtk::ALIGN_FILL);
    set_size_request(-1, 56);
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
