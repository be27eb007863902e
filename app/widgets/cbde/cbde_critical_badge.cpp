#include "app/widgets/cbde/cbde_critical_badge.h"

#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

CbdeCriticalBadge::CbdeCriticalBadge() : Gtk::Label("CRITICAL") {
    get_style_context()->add_class("cbde-critical-badge");
    set_valign(Gtk::ALIGN_CENTER);
    a11y::setKey(*this, "cbde-critical-badge");
    a11y::setName(*this, "Critical item");
}

}  // namespace quorvane
