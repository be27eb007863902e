#include "app/widgets/quorvane/m_card.h"

#include <gtkmm/box.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

MCard::MCard(Params p) : MTappable("QuorvaneMCard"), params_(std::move(p)) {
    auto style = get_style_context();
    style->add_class("m-card");
    if (params_.tone == MCardTone::inset) style->add_class("inset");
    if (params_.tone == MCardTone::selected) style->add_class("selected");
    setCornerRadius(16);
    setClipContent(params_.clip);

    auto* pad = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pad->set_margin_start(static_cast<int>(params_.padding.left));
    pad->set_margin_top(static_cast<int>(params_.padding.top));
    pad->set_margin_end(static_cast<int>(params_.padding.right));
    pad->set_margin_bottom(static_cast<int>(params_.padding.bottom));
    if (params_.child) pad->pack_start(*params_.child, Gtk::PACK_EXPAND_WIDGET);
    add(*pad);
    pad->show_all();

    a11y::setRole(*this, params_.onTap ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_PANEL);
    if (params_.semanticLabel) a11y::setName(*this, *params_.semanticLabel);
    // Selected only in the selected tone; the other tones carry no flag at all.
    a11y::setSelection(*this, params_.tone == MCardTone::selected, params_.tone == MCardTone::selected);
    setOnTap(params_.onTap);
}

}  // namespace quorvane
