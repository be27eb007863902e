#include "app/views/veska_chat/genui/components/veska_effect_line.h"

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

VeskaEffectLine::VeskaEffectLine(const std::string& sentence, const std::string& key)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    installVeskaCardStyles();
    set_name(key + "-line");
    empty_ = sentence.find_first_not_of(" \t\r\n") == std::string::npos;
    if (empty_) {
        set_no_show_all(true);
        hide();
        return;
    }
    set_margin_top(8);
    auto* icon = Gtk::make_managed<MIcon>("info_outline", 14);
    icon->get_style_context()->add_class("veska-muted");
    icon->set_valign(Gtk::ALIGN_START);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*veskaCardLabel(sentence, "veska-muted veska-small", key), Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace quorvane
