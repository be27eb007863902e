#include "app/views/veska_chat/genui/veska_tool_run_note.h"

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

VeskaToolRunNote::VeskaToolRunNote(const VeskaToolRun& run) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    installVeskaCardStyles();
    std::string summary = run.summary.value_or("");
    const auto b = summary.find_first_not_of(" \t\r\n");
    summary = b == std::string::npos ? std::string() : summary.substr(b, summary.find_last_not_of(" \t\r\n") - b + 1);
    empty_ = summary.empty();
    if (empty_) {
        set_no_show_all(true);
        hide();
        return;
    }
    set_name("veska-tool-run-note");
    auto* icon = Gtk::make_managed<MIcon>("manage_search", 16);
    icon->get_style_context()->add_class("veska-muted");
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*veskaCardLabel(summary, "veska-muted veska-small"), Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace quorvane
