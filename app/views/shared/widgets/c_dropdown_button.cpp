#include "app/views/shared/widgets/c_dropdown_button.h"

#include <gtkmm/box.h>
#include <gtkmm/modelbutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

CDropdownCore::CDropdownCore(std::vector<std::string> labels, std::optional<std::size_t> chosen,
                             std::function<void(std::size_t)> onChosen, std::string key)
    : Glib::ObjectBase("QuorvaneCDropdownButton"),
      labels_(std::move(labels)),
      chosen_(chosen),
      onChosen_(std::move(onChosen)),
      key_(std::move(key)) {
    ensureSharedWidgetStyles();
    get_style_context()->add_class("c-dropdown");
    set_relief(Gtk::RELIEF_NONE);
    if (!key_.empty()) set_name(key_);
    text_.set_xalign(0.5);
    text_.set_hexpand(true);
    a11y::exclude(text_);
    arrow_ = Gtk::make_managed<MIcon>("arrow_drop_down", 24);
    a11y::exclude(*arrow_);
    row_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(*arrow_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    a11y::setRole(*this, ATK_ROLE_COMBO_BOX);
    refresh();
}

// The popover goes with the button it is attached to.
CDropdownCore::~CDropdownCore() = default;

void CDropdownCore::setChosen(std::optional<std::size_t> chosen) {
    if (chosen && *chosen >= labels_.size()) chosen.reset();
    chosen_ = chosen;
    refresh();
}

bool CDropdownCore::highlighted() const { return chosen_ && labels_[*chosen_] == kCompletedLabel; }

void CDropdownCore::refresh() {
    text_.set_text(chosen_ ? labels_[*chosen_] : "");
    auto style = get_style_context();
    style->remove_class("completed");
    if (highlighted()) style->add_class("completed");
    a11y::setName(*this, chosen_ ? labels_[*chosen_] : "No selection");
}

void CDropdownCore::on_clicked() {
    if (!menu_) {
        menu_ = Gtk::make_managed<Gtk::Popover>(*this);
        menu_->get_style_context()->add_class("c-dropdown-menu");
        menu_->set_position(Gtk::POS_BOTTOM);
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        list->set_margin_top(4);
        list->set_margin_bottom(4);
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            auto* entry = Gtk::make_managed<Gtk::ModelButton>();
            entry->property_text() = labels_[i];
            if (!key_.empty()) entry->set_name(key_ + ".item." + std::to_string(i));
            entry->signal_clicked().connect([this, i] { choose(i); });
            list->pack_start(*entry, Gtk::PACK_SHRINK);
        }
        menu_->add(*list);
        list->show_all();
        menu_->signal_closed().connect([this] { a11y::setExpanded(*this, false); });
    }
    a11y::setExpanded(*this, true);
    menu_->popup();
}

void CDropdownCore::choose(std::size_t index) {
    if (index >= labels_.size()) return;
    if (menu_) menu_->popdown();
    // No parent rebuilds a GTK control: it shows the pick itself.
    setChosen(index);
    if (onChosen_) onChosen_(index);
}

}  // namespace quorvane
