#include "app/views/onboarding/about_you/about_you_widgets.h"

#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

void toggleClass(Gtk::Widget& w, const char* cls, bool on) {
    auto style = w.get_style_context();
    if (on) style->add_class(cls);
    else style->remove_class(cls);
}

}  // namespace

bool MMotion::reduced(Gtk::Widget& context) {
    Glib::RefPtr<Gtk::Settings> settings =
        context.has_screen() ? Gtk::Settings::get_for_screen(context.get_screen()) : Gtk::Settings::get_default();
    if (!settings) return false;
    bool enabled = true;
    settings->get_property("gtk-enable-animations", enabled);
    return !enabled;
}

std::chrono::milliseconds MMotion::of(Gtk::Widget& context, std::chrono::milliseconds duration) {
    return reduced(context) ? std::chrono::milliseconds(0) : duration;
}

AboutYouIconTile::AboutYouIconTile(const std::string& icon) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    get_style_context()->add_class("about-you-tile");
    set_size_request(32, 32);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 18);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*glyph);
    pack_start(*glyph, Gtk::PACK_EXPAND_WIDGET);
    a11y::exclude(*this);
}

void AboutYouIconTile::setSelected(bool selected) { toggleClass(*this, "selected", selected); }

RoundCheck::RoundCheck(bool selected, int diameter) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    get_style_context()->add_class("about-you-check");
    set_size_request(diameter, diameter);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    mark_ = Gtk::make_managed<MIcon>("check", 14);
    mark_->set_halign(Gtk::ALIGN_CENTER);
    mark_->set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*mark_);
    pack_start(*mark_, Gtk::PACK_EXPAND_WIDGET);
    a11y::exclude(*this);
    setSelected(selected);
}

void RoundCheck::setSelected(bool selected) {
    selected_ = selected;
    // The colours change through the style's 120 ms transition, which GTK
    // drops itself when animations are switched off.
    toggleClass(*this, "selected", selected);
    mark_->set_opacity(selected ? 1.0 : 0.0);
}

AboutYouChoiceRow::AboutYouChoiceRow(const std::string& label, const std::string& icon, bool selected,
                                     std::function<void()> onTap)
    : text_(label), onTap_(std::move(onTap)) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("about-you-row");
    set_size_request(-1, 48);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    tile_ = Gtk::make_managed<AboutYouIconTile>(icon);
    row->pack_start(*tile_, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_text(label);
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->get_style_context()->add_class("about-you-row-label");
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    check_ = Gtk::make_managed<RoundCheck>(selected, 22);
    row->pack_start(*check_, Gtk::PACK_SHRINK);
    add(*row);
    a11y::setRole(*this, ATK_ROLE_TOGGLE_BUTTON);
    a11y::setName(*this, label);
    setSelected(selected);
    show_all_children();
}

void AboutYouChoiceRow::setSelected(bool selected) {
    selected_ = selected;
    toggleClass(*this, "selected", selected);
    tile_->setSelected(selected);
    check_->setSelected(selected);
    a11y::setSelection(*this, true, selected);
    a11y::setChecked(*this, selected);
}

void AboutYouChoiceRow::on_clicked() {
    if (onTap_) onTap_();
}

AboutYouLabel::AboutYouLabel(const std::string& text) {
    set_text(text);
    set_xalign(0);
    set_line_wrap(true);
    set_margin_bottom(8);
    get_style_context()->add_class("about-you-label");
    a11y::setRole(*this, ATK_ROLE_HEADING);
}

AboutYouPillButton::AboutYouPillButton(std::string label, std::function<void()> action, bool busy, bool outlined)
    : label_(std::move(label)), action_(std::move(action)), busy_(busy) {
    get_style_context()->add_class("about-you-pill");
    if (outlined) get_style_context()->add_class("outlined");
    set_size_request(-1, 56);
    set_hexpand(true);
    text_.set_text(label_);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    spinner_.set_size_request(22, 22);
    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(spinner_);
    face_.add(text_, "label");
    face_.add(spinner_, "busy");
    face_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    add(face_);
    show_all_children();
    refresh();
}

void AboutYouPillButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    refresh();
}

void AboutYouPillButton::setAction(std::function<void()> action) {
    action_ = std::move(action);
    refresh();
}

void AboutYouPillButton::refresh() {
    face_.set_visible_child(busy_ ? "busy" : "label");
    if (busy_) spinner_.start();
    else spinner_.stop();
    set_sensitive(!busy_ && static_cast<bool>(action_));
    a11y::setName(*this, busy_ ? label_ + ", loading" : label_);
}

void AboutYouPillButton::on_clicked() {
    if (busy_ || !action_) return;
    // The action may replace this button.
    auto action = action_;
    action();
}

void nameAboutYouDropDown(Gtk::Widget& comboBox, const std::string& name) {
    a11y::setName(comboBox, name);
    if (!GTK_IS_CONTAINER(comboBox.gobj())) return;
    // The drop-down's own button is an internal child, inside a box of its
    // own, reached only this way.
    struct Naming {
        std::string name;
        static void visit(GtkWidget* child, gpointer data) {
            if (GTK_IS_TOGGLE_BUTTON(child)) {
                if (AtkObject* a = gtk_widget_get_accessible(child))
                    atk_object_set_name(a, static_cast<Naming*>(data)->name.c_str());
                return;
            }
            if (GTK_IS_CONTAINER(child)) gtk_container_forall(GTK_CONTAINER(child), &Naming::visit, data);
        }
    } naming{name};
    gtk_container_forall(GTK_CONTAINER(comboBox.gobj()), &Naming::visit, &naming);
}

Gtk::Label* aboutYouText(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(styleClass ? styleClass : "about-you-text");
    return label;
}

Gtk::Label* aboutYouHeadline(const std::string& text) {
    auto* label = aboutYouText(text, "about-you-headline");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    return label;
}

}  // namespace quorvane
