#include "app/views/jobs/widgets/jobs_entry_points.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/jobs/jobs_enabled.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

bool spaceOffersJobs(const SpaceModel& space) {
    if (space.templateId) {
        const std::string& t = *space.templateId;
        if (t == "private_practice" || t == "practice_location" || t == "dso" || t == "dental_school") return true;
    }
    return space.subspaceKind && *space.subspaceKind == SubspaceKind::practiceLocation;
}

JobsSpaceEntryCard::JobsSpaceEntryCard(platform::ProviderContainer& container, SpaceModel space)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), space_(std::move(space)) {
    set_name("space-jobs-entry");
    if (!platform::read(container, jobsEnabledProvider) || !spaceOffersJobs(space_)) {
        set_no_show_all(true);
        hide();
        return;
    }
    mayPost_ = space_.canAssignAdmins();
    const std::string subtitle = mayPost_ ? "Post and manage openings for this practice" : "See open positions here";
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* icon = Gtk::make_managed<MIcon>("work", 24);
    icon->get_style_context()->add_class("jobs-entry-icon");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("Job openings");
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("jobs-entry-title");
    auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
    sub->set_name("space-jobs-subtitle");
    sub->set_halign(Gtk::ALIGN_START);
    sub->set_line_wrap(true);
    sub->set_xalign(0);
    sub->get_style_context()->add_class("jobs-entry-subtitle");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 20);
    chevron->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    card_ = Gtk::make_managed<MCard>(MCard::Params{
        .child = row,
        .onTap =
            [this] {
                if (platform::Router* r = platform::routerOf(*this))
                    r->push(JobsPaths::browse(mayPost_, space_.id, space_.name)).ignore();
            },
        .padding = EdgeInsets::symmetric(16, 12),
        .semanticLabel = "Job openings. " + subtitle});
    a11y::setKey(*card_, kKey);
    set_margin_start(12);
    set_margin_end(12);
    set_margin_bottom(16);
    pack_start(*card_, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
