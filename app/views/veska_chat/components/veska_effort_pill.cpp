#include "app/views/veska_chat/components/veska_effort_pill.h"

#include <gtkmm/button.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kEffortCss =
    ".veska-effort-pill { border-radius: 16px; border: 1px solid alpha(@outline, 0.3); padding: 6px 12px;"
    " background: none; min-height: 0; }\n"
    ".veska-effort-entry-label { font-weight: 600; }\n"
    ".veska-effort-entry-description { font-size: 12px; color: @on_surface_variant; }\n"
    ".veska-effort-check { color: @primary; }\n";

}  // namespace

VeskaEffortPill::VeskaEffortPill(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), container_(container), entries_(Gtk::ORIENTATION_VERTICAL, 0) {
    installScreenStyleOnce("veska-effort-pill", kEffortCss);
    set_size_request(-1, 48);
    set_halign(Gtk::ALIGN_START);
    button_.set_name("veska-effort-pill");
    button_.get_style_context()->add_class("veska-effort-pill");
    button_.set_tooltip_text("Answer effort");
    button_.set_valign(Gtk::ALIGN_CENTER);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* bolt = Gtk::make_managed<MIcon>("bolt", 14);
    bolt->set_margin_end(4);
    a11y::exclude(*bolt);
    row->pack_start(*bolt, Gtk::PACK_SHRINK);
    label_.set_name("veska-effort-label");
    label_.get_style_context()->add_class("text-label-large");
    row->pack_start(label_, Gtk::PACK_SHRINK);
    auto* more = Gtk::make_managed<MIcon>("expand_more", 16);
    a11y::exclude(*more);
    row->pack_start(*more, Gtk::PACK_SHRINK);
    button_.add(*row);
    popover_.set_relative_to(button_);
    popover_.set_position(Gtk::POS_BOTTOM);
    popover_.add(entries_);
    button_.set_popover(popover_);
    pack_start(button_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container_, veskaEffortProvider, [this](VeskaEffort e) { show(e); });
}

void VeskaEffortPill::show(VeskaEffort effort) {
    current_ = effort;
    label_.set_text(veskaEffortLabel(effort));
    a11y::setName(button_, "Answer effort: " + veskaEffortLabel(effort));
    for (Gtk::Widget* c : entries_.get_children()) platform::discardChild(entries_, *c);
    for (VeskaEffort e : {VeskaEffort::quick, VeskaEffort::auto_, VeskaEffort::deep}) {
        auto* entry = Gtk::make_managed<Gtk::Button>();
        entry->set_relief(Gtk::RELIEF_NONE);
        entry->set_name("veska-effort-" + veskaEffortWire(e));
        entry->set_size_request(240, 48);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* title = Gtk::make_managed<Gtk::Label>(veskaEffortLabel(e));
        title->set_xalign(0);
        title->get_style_context()->add_class("veska-effort-entry-label");
        auto* description = Gtk::make_managed<Gtk::Label>(veskaEffortDescription(e));
        description->set_xalign(0);
        description->get_style_context()->add_class("veska-effort-entry-description");
        words->pack_start(*title, Gtk::PACK_SHRINK);
        words->pack_start(*description, Gtk::PACK_SHRINK);
        line->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
        if (e == effort) {
            auto* check = Gtk::make_managed<MIcon>("check", 18);
            check->get_style_context()->add_class("veska-effort-check");
            a11y::exclude(*check);
            line->pack_end(*check, Gtk::PACK_SHRINK);
        }
        entry->add(*line);
        a11y::setName(*entry, veskaEffortLabel(e) + (e == effort ? ", selected" : ""));
        a11y::setDescription(*entry, veskaEffortDescription(e));
        entry->signal_clicked().connect([this, e] { choose(e); });
        entries_.pack_start(*entry, Gtk::PACK_SHRINK);
    }
    entries_.show_all();
}

void VeskaEffortPill::choose(VeskaEffort effort) {
    popover_.popdown();
    platform::notifier(container_, veskaEffortProvider)->select(effort).ignore();
}

}  // namespace quorvane
