#include "app/views/profile/widgets/academic_affiliations_section.h"

#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/dialogs/faculty_affiliation_dialog.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using Memberships = std::vector<OrganizationMembershipModel>;
using OrganizationValue = platform::AsyncValue<std::optional<OrganizationModel>>;
using LocationsValue = platform::AsyncValue<std::vector<OrganizationLocationModel>>;

void academicClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

Gtk::Box* iconLine(const std::string& icon, Gtk::Widget* content, int size = 20) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, size), Gtk::PACK_SHRINK);
    row->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Widget* centredSpinner() {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->start();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    return spinner;
}

// One entry of the removal sheet, its icon and title in the error colour.
Gtk::Button* removalEntry(const std::string& icon, const std::string& title, const std::string& subtitle,
                          const std::string& key, std::function<void()> onPress) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* mark = Gtk::make_managed<MIcon>(icon, 22);
    profileAddClass(*mark, "pf-error");
    row->pack_start(*mark, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*profileLabel(title, "body-medium semibold error"), Gtk::PACK_SHRINK);
    texts->pack_start(*profileLabel(subtitle, "body-small muted"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    button->add(*row);
    a11y::setName(*button, title);
    button->signal_clicked().connect(std::move(onPress));
    return button;
}

}  // namespace

std::vector<OrganizationLocationModel> academicClinicRows(const std::vector<OrganizationLocationModel>& locations,
                                                          const std::vector<std::string>& clinicIds) {
    std::vector<OrganizationLocationModel> out;
    for (const auto& l : locations)
        if (l.isActive && std::find(clinicIds.begin(), clinicIds.end(), l.id) != clinicIds.end()) out.push_back(l);
    return out;
}

AcademicAffiliationsSection::AcademicAffiliationsSection(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container) {
    set_name("academic-affiliations-section");
    ensureProfileSectionStyles();
    Gtk::Label* title = profileHeading("Academic Affiliations");
    pack_start(*iconLine("school", title), Gtk::PACK_SHRINK);
    pack_start(*profileLabel("Your faculty positions at dental schools and academic institutions.", "body-small muted"),
               Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    body_->set_name("academic-affiliations-body");
    body_->set_margin_top(8);
    pack_start(*body_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*body_, container_, facultyMembershipsProvider,
                                     [this, alive](const platform::AsyncValue<Memberships>& next) {
                                         if (!alive) return;
                                         store_ = next;
                                         render();
                                     });
    platform::ProviderBinding::watch(*this, container_, shouldShowFacultyMigrationBannerProvider,
                                     [this, alive](const platform::AsyncValue<bool>& next) {
                                         if (!alive) return;
                                         // Not yet known counts as no banner.
                                         const bool shown = next.hasValue() && *next.valueOrNull();
                                         if (shown == banner_) return;
                                         banner_ = shown;
                                         render();
                                     });
    show_all();
}

AcademicAffiliationsSection::~AcademicAffiliationsSection() { lifetime_.end(); }

void AcademicAffiliationsSection::render() {
    academicClear(*body_);
    auto alive = lifetime_.token();
    const Memberships* list = store_.valueOrNull();
    if (store_.hasError() && !store_.isLoading()) {
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        block->set_name("academic-affiliations-error");
        block->pack_start(*iconLine("error_outline", profileLabel("Unable to load faculty affiliations", "semibold")),
                          Gtk::PACK_SHRINK);
        block->pack_start(*profileLabel(userMessageFor(store_.error(), "Please try again."), "body-small muted"),
                          Gtk::PACK_SHRINK);
        body_->pack_start(*block, Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    if (!list) {
        body_->pack_start(*centredSpinner(), Gtk::PACK_SHRINK);
        body_->show_all();
        return;
    }
    auto add = [this, alive] {
        if (alive) openAddDialog().ignore();
    };
    if (banner_) {
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        inner->pack_start(*iconLine("info", profileLabel("Complete Your Faculty Profile", "title-small semibold")),
                          Gtk::PACK_SHRINK);
        inner->pack_start(*profileLabel("Add your faculty title and institution to connect with colleagues and "
                                        "students at your dental school.",
                                        "body-small"),
                          Gtk::PACK_SHRINK);
        auto* button = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Add Faculty Details", .onPressed = add, .icon = std::string("add"), .key = "academic_banner_add"});
        button->set_halign(Gtk::ALIGN_START);
        inner->pack_start(*button, Gtk::PACK_SHRINK);
        auto* banner = Gtk::make_managed<MCard>(MCard::Params{.child = inner, .tone = MCardTone::selected});
        banner->set_name("academic-migration-banner");
        body_->pack_start(*banner, Gtk::PACK_SHRINK);
    }
    if (!list->empty() || banner_) {
        for (const auto& m : *list) body_->pack_start(*card(m), Gtk::PACK_SHRINK);
        body_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Add Academic Affiliation",
                                                                      .onPressed = add,
                                                                      .variant = MButtonVariant::secondary,
                                                                      .icon = std::string("add"),
                                                                      .expand = true,
                                                                      .key = "academic_add"}),
                          Gtk::PACK_SHRINK);
    } else {
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto* icon = Gtk::make_managed<MIcon>("school", 48);
        inner->pack_start(*icon, Gtk::PACK_SHRINK);
        Gtk::Label* heading = profileHeading("No Academic Affiliations");
        heading->set_xalign(0.5);
        inner->pack_start(*heading, Gtk::PACK_SHRINK);
        Gtk::Label* line = profileLabel("Add your faculty position to connect with your institution.", "muted");
        line->set_xalign(0.5);
        line->set_justify(Gtk::JUSTIFY_CENTER);
        inner->pack_start(*line, Gtk::PACK_SHRINK);
        auto* button = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Add Academic Affiliation", .onPressed = add, .icon = std::string("add"), .key = "academic_empty_add"});
        button->set_halign(Gtk::ALIGN_CENTER);
        inner->pack_start(*button, Gtk::PACK_SHRINK);
        auto* empty = Gtk::make_managed<MCard>(MCard::Params{.child = inner});
        empty->set_name("academic-affiliations-empty");
        body_->pack_start(*empty, Gtk::PACK_SHRINK);
    }
    body_->show_all();
}

Gtk::Widget* AcademicAffiliationsSection::card(const OrganizationMembershipModel& membership) {
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* card = Gtk::make_managed<MCard>(MCard::Params{.child = inner});
    card->set_name("academic-affiliation-card");
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container_;
    const OrganizationMembershipModel m = membership;
    platform::ProviderBinding::watch(*inner, container_, organizationDetailProvider(m.organizationId), [this, alive, c,
                                                                                                     inner, m](
                                                                                                        const OrganizationValue&
                                                                                                            value) {
        if (!alive) return;
        academicClear(*inner);
        if (!value.hasValue()) {
            if (value.hasError()) inner->pack_start(*profileLabel("Unable to load institution details"), Gtk::PACK_SHRINK);
            else inner->pack_start(*centredSpinner(), Gtk::PACK_SHRINK);
            inner->show_all();
            return;
        }
        const std::optional<OrganizationModel>& organization = *value.valueOrNull();
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* avatar = Gtk::make_managed<MIcon>("school", 22);
        profileAddClass(*avatar, "pf-row-icon");
        avatar->set_size_request(40, 40);
        avatar->set_valign(Gtk::ALIGN_START);
        row->pack_start(*avatar, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        Gtk::Label* name = profileLabel(organization && !organization->name.empty() ? organization->name
                                                                                   : "Unknown Institution",
                                        "body-medium semibold");
        name->set_name("academic-institution-name");
        texts->pack_start(*name, Gtk::PACK_SHRINK);
        if (m.title && !m.title->empty()) {
            Gtk::Label* title = profileLabel(*m.title, "body-small primary");
            title->set_name("academic-title");
            texts->pack_start(*title, Gtk::PACK_SHRINK);
        }
        if (m.department && !m.department->empty())
            texts->pack_start(*profileLabel(*m.department, "body-small muted"), Gtk::PACK_SHRINK);
        if (m.isPrimary) {
            Gtk::Label* badge = profileLabel("Primary", "current-chip label-small");
            badge->set_halign(Gtk::ALIGN_START);
            texts->pack_start(*badge, Gtk::PACK_SHRINK);
        }
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        // The menu opens under its own button, which exists once made.
        auto anchor = std::make_shared<Gtk::Widget*>(nullptr);
        auto* menu = Gtk::make_managed<MIconButton>(MIconButton::Params{
            .icon = "more_vert", .tooltip = "Options", .onPressed = [this, alive, anchor, m] {
                if (!alive || !*anchor) return;
                std::vector<platform::MenuItem> items{
                    {.id = "edit", .label = "Edit", .icon = "document-edit-symbolic", .name = "academic_menu_edit"},
                    {.id = "locations", .label = "Practice Locations", .icon = "mark-location-symbolic",
                     .name = "academic_menu_locations"},
                    {.id = "schedule", .label = "Work Schedule", .icon = "alarm-symbolic",
                     .name = "academic_menu_schedule"},
                    {.id = "remove", .label = "Remove", .icon = "user-trash-symbolic", .name = "academic_menu_remove"}};
                auto picking = platform::showPopoverMenu(**anchor, std::move(items));
                picking
                    .then([this, alive, m](const std::optional<std::string>& picked) {
                        if (!alive || !picked) return;
                        if (*picked == "edit" || *picked == "locations") openEditDialog(m).ignore();
                        else if (*picked == "schedule") openWorkSchedule(m).ignore();
                        else if (*picked == "remove") openRemovalSheet(m).ignore();
                    })
                    .ignore();
            }});
        *anchor = menu;
        menu->set_name("academic-card-menu");
        a11y::setName(*menu, "Options");
        menu->set_valign(Gtk::ALIGN_START);
        row->pack_end(*menu, Gtk::PACK_SHRINK);
        inner->pack_start(*row, Gtk::PACK_SHRINK);

        if (m.hasClinicalLocations()) {
            auto* clinics = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            clinics->set_name("academic-clinical-locations");
            const std::vector<std::string> ids = m.clinicalLocationIds();
            platform::ProviderBinding::watch(
                *clinics, *c, organizationLocationsProvider(m.organizationId), [clinics, ids](const LocationsValue& v) {
                    academicClear(*clinics);
                    const auto* locations = v.valueOrNull();
                    if (!locations || v.hasError()) return;
                    const auto rows = academicClinicRows(*locations, ids);
                    if (rows.empty()) return;
                    clinics->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
                    for (const auto& l : rows) {
                        const std::string place = l.shortAddress();
                        Gtk::Label* line = profileLabel(place.empty() ? l.name : l.name + ", " + place, "body-small");
                        line->set_name("academic-clinic-line");
                        line->set_line_wrap(false);
                        line->set_ellipsize(Pango::ELLIPSIZE_END);
                        clinics->pack_start(*iconLine("place", line, 16), Gtk::PACK_SHRINK);
                    }
                    clinics->show_all();
                });
            inner->pack_start(*clinics, Gtk::PACK_SHRINK);
        }

        inner->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        // The membership's own member: the signed-in member's id would ask for
        // another member's membership under the wrong path.
        inner->pack_start(*Gtk::make_managed<SmartScheduleDisplay>(*c, m.userId, m.id, m.workSchedule(), true),
                          Gtk::PACK_SHRINK);
        if (!m.hasWorkSchedule()) {
            auto* link = Gtk::make_managed<Gtk::Button>();
            link->set_name("academic_add_schedule");
            link->set_relief(Gtk::RELIEF_NONE);
            link->set_halign(Gtk::ALIGN_START);
            profileAddClass(*link, "pf-link");
            link->add(*iconLine("schedule", profileLabel("Add work schedule", "body-small primary"), 16));
            a11y::setName(*link, "Add work schedule");
            link->signal_clicked().connect([this, alive, m] {
                if (alive) openWorkSchedule(m).ignore();
            });
            inner->pack_start(*link, Gtk::PACK_SHRINK);
        }
        inner->show_all();
    });
    return card;
}

platform::Future<void> AcademicAffiliationsSection::openAddDialog() {
    // The dialog writes through the store; the section shows the store.
    auto opening = FacultyAffiliationDialog::open(*this, container_, std::nullopt);
    co_await std::move(opening);
}

platform::Future<void> AcademicAffiliationsSection::openEditDialog(OrganizationMembershipModel membership) {
    auto opening = FacultyAffiliationDialog::open(*this, container_, std::move(membership));
    co_await std::move(opening);
}

platform::Future<void> AcademicAffiliationsSection::openWorkSchedule(OrganizationMembershipModel membership) {
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container_;
    platform::invalidate(*c, organizationLocationsProvider(membership.organizationId));
    auto opening = AdvancedWorkScheduleDialog::open(*this, *c, membership, membership.workSchedule());
    const bool changed = co_await std::move(opening);
    if (!changed || !alive) co_return;
    platform::invalidate(*c, userOrganizationMembershipsProvider(membership.userId));
    platform::invalidate(*c, schedulePatternsProvider(SchedulePatternsKey{membership.userId, membership.id}));
    platform::invalidate(*c, facultyMembershipsProvider);
}

platform::Future<void> AcademicAffiliationsSection::openRemovalSheet(OrganizationMembershipModel membership) {
    auto alive = lifetime_.token();
    auto choosing = platform::showBottomSheet<bool>(
        *this, [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* sheet = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            sheet->set_name("academic-removal-sheet");
            sheet->set_border_width(8);
            sheet->pack_start(*removalEntry("event_busy", "End Position", "Marks as past position", "academic_end_position",
                                            [weak] {
                                                if (auto h = weak.lock()) h->close(false);
                                            }),
                              Gtk::PACK_SHRINK);
            sheet->pack_start(*removalEntry("delete_forever", "Delete Permanently", "Cannot be undone",
                                            "academic_delete_permanently",
                                            [weak] {
                                                if (auto h = weak.lock()) h->close(true);
                                            }),
                              Gtk::PACK_SHRINK);
            return sheet;
        });
    const std::optional<bool> hard = co_await std::move(choosing);
    if (!hard || !alive) co_return;
    if (*hard) {
        auto asking = platform::showConfirmationDialog(
            *this, platform::ConfirmationOptions{
                       .title = "Delete Permanently?",
                       .message = "This will permanently delete this affiliation. This action cannot be undone.",
                       .confirmLabel = "Delete",
                       .cancelLabel = "Cancel",
                       .destructive = true});
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !alive) co_return;
    }
    auto removing = remove(std::move(membership), *hard);
    co_await std::move(removing);
}

platform::Future<void> AcademicAffiliationsSection::remove(OrganizationMembershipModel membership, bool hardDelete) {
    auto messenger = std::make_shared<NotedSnackBar>(*this);
    platform::ProviderContainer* c = &container_;
    const std::optional<std::string> member = platform::read(*c, currentUIDProvider);
    std::exception_ptr failure;
    try {
        auto hold = platform::listen(*c, facultyMembershipsProvider, [](const auto*, const auto&) {});
        auto removing = platform::notifier(*c, facultyMembershipsProvider)->removeMembership(membership.id, hardDelete);
        co_await std::move(removing);
        hold.close();
    } catch (...) {
        failure = std::current_exception();
    }
    // Signed out meanwhile: nothing of this is for whoever came next.
    if (platform::read(*c, currentUIDProvider) != member) co_return;
    if (failure) {
        logUiError(failure, "AcademicAffiliations.remove");
        SnackBarMessenger::showError(*messenger, userMessageFor(failure, kFacultyRemoveFailed));
        co_return;
    }
    platform::invalidate(*c, userOrganizationMembershipsProvider(membership.userId));
    // The profile reads the member's memberships through their own list.
    platform::invalidate(*c, userMembershipsProvider);
    SnackBarMessenger::showSuccess(*messenger, hardDelete ? "Faculty affiliation deleted permanently"
                                                          : "Faculty affiliation removed");
}

}  // namespace quorvane
