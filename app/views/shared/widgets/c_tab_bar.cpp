#include "app/views/shared/widgets/c_tab_bar.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/utils/unicode_text.h"
#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

CTabBar::CTabBar(Params p)
    : Glib::ObjectBase("QuorvaneCTabBar"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(p)) {
    ensureSharedWidgetStyles();
    auto style = get_style_context();
    style->add_class("c-tab-bar");
    if (params_.mono) style->add_class("mono");
    set_size_request(-1, kHeight);
    a11y::setRole(*this, ATK_ROLE_PAGE_TAB_LIST);
    for (std::size_t i = 0; i < params_.tabs.size(); ++i) {
        const CTab& t = params_.tabs[i];
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->get_style_context()->add_class("c-tab");
        button->set_relief(Gtk::RELIEF_NONE);
        if (!t.key.empty()) button->set_name(t.key);
        std::string shown;
        if (t.custom) {
            button->add(*t.custom);
        } else {
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            content->set_halign(Gtk::ALIGN_CENTER);
            if (t.icon) {
                auto* icon = Gtk::make_managed<MIcon>(*t.icon, 20);
                a11y::exclude(*icon);
                content->pack_start(*icon, Gtk::PACK_SHRINK);
            }
            if (t.text) {
                shown = params_.mono && t.plainText() ? text::toUpper(*t.text) : *t.text;
                auto* label = Gtk::make_managed<Gtk::Label>(shown);
                a11y::exclude(*label);
                content->pack_start(*label, Gtk::PACK_SHRINK);
            }
            button->add(*content);
        }
        shown_.push_back(shown);
        a11y::setRole(*button, ATK_ROLE_PAGE_TAB);
        a11y::setName(*button, t.text ? *t.text : t.accessibleName);
        button->signal_clicked().connect([this, i] { select(i); });
        button->signal_key_press_event().connect([this, i](GdkEventKey* e) { return onKey(e, i); }, false);
        row_.pack_start(*button, Gtk::PACK_SHRINK);
        buttons_.push_back(button);
    }
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
    scroller_.set_propagate_natural_height(true);
    scroller_.add(row_);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    selected_ = params_.selected < buttons_.size() ? params_.selected : 0;
    layout();
    select(selected_);
}

bool CTabBar::scrollable() const { return params_.isScrollable.value_or(!mobile_); }

void CTabBar::select(std::size_t index) {
    if (index >= buttons_.size()) return;
    const bool changed = index != selected_;
    selected_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto style = buttons_[i]->get_style_context();
        style->remove_class("selected");
        if (i == selected_) style->add_class("selected");
        a11y::setSelection(*buttons_[i], true, i == selected_);
    }
    if (changed && params_.onSelected) params_.onSelected(index);
}

bool CTabBar::onKey(GdkEventKey* e, std::size_t index) {
    std::size_t next = index;
    if (e->keyval == GDK_KEY_Left || e->keyval == GDK_KEY_KP_Left) {
        if (index == 0) return true;
        next = index - 1;
    } else if (e->keyval == GDK_KEY_Right || e->keyval == GDK_KEY_KP_Right) {
        if (index + 1 >= buttons_.size()) return true;
        next = index + 1;
    } else {
        return false;
    }
    buttons_[next]->grab_focus();
    select(next);
    return true;
}

void CTabBar::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    auto* top = get_toplevel();
    const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
    const bool mobile = width <= kMobileMaxWidth;
    if (laidOut_ && mobile == mobile_) return;
    mobile_ = mobile;
    // Relaid out after this allocation: changing a child's packing inside
    // an allocation would be lost.
    Glib::signal_idle().connect_once([this] { layout(); });
}

void CTabBar::layout() {
    laidOut_ = true;
    const bool scroll = scrollable();
    scroller_.set_policy(scroll ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
    scroller_.set_propagate_natural_width(!scroll);
    row_.set_homogeneous(!scroll);
    for (auto* b : buttons_) gtk_box_set_child_packing(row_.gobj(), GTK_WIDGET(b->gobj()), !scroll, !scroll, 0, GTK_PACK_START);
    auto style = get_style_context();
    style->remove_class("indicator-tab");
    style->remove_class("indicator-label");
    // The indicator spans the whole tab on mobile windows, the label on wider ones.
    style->add_class(mobile_ ? "indicator-tab" : "indicator-label");
    style->remove_class("scrollable");
    if (scroll) style->add_class("scrollable");
}

}  // namespace quorvane
