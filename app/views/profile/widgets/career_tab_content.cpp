#include "app/views/profile/widgets/career_tab_content.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <memory>

#include "app/models/enums/job_position.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/profile/dialogs/add_practice_dialog.h"
#include "app/views/profile/dialogs/practice_position_dialog.h"
#include "app/views/profile/widgets/academic_affiliations_section.h"
#include "app/views/profile/dialogs/role_transition_dialog.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/utils/work_history.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/widgets/career/work_history_stint_tile.h"
#include "app/views/profile/widgets/credentials_section.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using GroupsValue = platform::AsyncValue<std::vector<OrganizationMembershipGroup>>;
using OrganizationValue = platform::AsyncValue<std::optional<OrganizationModel>>;

void careerTabClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

Gtk::Box* iconRow(const std::string& icon, Gtk::Widget* label, int spacing = 8) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Widget* scrolled(Gtk::Widget* content, const char* name) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name(name);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    content->set_margin_top(16);
    content->set_margin_bottom(24);
    content->set_margin_start(16);
    content->set_margin_end(16);
    scroller->add(*content);
    return scroller;
}

platform::Future<bool> nothingSaved() { return platform::Future<bool>::ready(false); }

}  // namespace

std::string careerPositionCountText(std::size_t positions) {
    return std::to_string(positions) + " position" + (positions > 1 ? "s" : "");
}

std::string careerGroupCountsText(std::size_t groups, std::size_t positions) {
    return "(" + std::to_string(groups) + (groups == 1 ? " practice" : " practices") + " · " +
           std::to_string(positions) + (positions == 1 ? " position" : " positions") + ")";
}

std::size_t careerPositionCount(const OrganizationMembershipGroup& group) {
    return groupWorkHistory(group.allMemberships()).size();
}

bool careerOffersNpiImport(const UserModel& member, const std::optional<NPIValidationResult>& npi) {
    return member.jobPosition() != JobPosition::dentalStudent && npi && npi->isValid;
}

std::optional<std::vector<ProfessionalLicense>> careerNpiLicenses(const std::optional<NPIValidationResult>& npi) {
    if (!npi || !npi->providerInfo || npi->providerInfo->licenses.empty()) return std::nullopt;
    return npi->providerInfo->licenses;
}

const platform::Provider<CareerTabDialogs> careerTabDialogsProvider("careerTabDialogsProvider", [](platform::Ref) {
    CareerTabDialogs dialogs;
    dialogs.addPractice = [](Gtk::Widget& from, std::optional<std::string> organizationId,
                             std::function<void()> onImportFromNpi) {
        platform::ProviderContainer* container = platform::ProviderScope::of(from);
        if (!container) return nothingSaved();
        const bool offered = static_cast<bool>(onImportFromNpi);
        return AddPracticeDialog::open(from, *container,
                                       AddPracticeArgs{std::move(organizationId), offered, std::move(onImportFromNpi)});
    };
    dialogs.editPosition = [](Gtk::Widget& from, OrganizationMembershipModel membership) {
        platform::ProviderContainer* container = platform::ProviderScope::of(from);
        if (!container) return nothingSaved();
        Gtk::Widget* opener = &from;
        return PracticePositionDialog::open(from, *container, std::move(membership),
                                            [container, opener](OrganizationMembershipModel m) {
                                                // Not awaited: the tab reloads through the controller.
                                                RoleTransitionDialog::open(*opener, *container, std::move(m)).ignore();
                                            });
    };
    dialogs.transitionRole = [](Gtk::Widget& from, OrganizationMembershipModel membership) {
        platform::ProviderContainer* container = platform::ProviderScope::of(from);
        if (!container) return nothingSaved();
        return RoleTransitionDialog::open(from, *container, std::move(membership));
    };
    dialogs.academicSection = [](platform::ProviderContainer& container) -> Gtk::Widget* {
        return Gtk::make_managed<AcademicAffiliationsSection>(container);
    };
    return dialogs;
});

CareerTabContent::CareerTabContent(platform::ProviderContainer& container, UserModel member,
                                   std::optional<NPIValidationResult> npiValidationResult,
                                   std::function<void()> onImportFromNpi)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      member_(std::move(member)),
      npi_(std::move(npiValidationResult)),
      onImportFromNpi_(std::move(onImportFromNpi)) {
    set_name("career-tab-content");
    ensureProfileSectionStyles();
    subTabs_ = Gtk::make_managed<CTabBar>(CTabBar::Params{
        .tabs = {CTab{.text = std::string("Practices"), .icon = std::string("work_outline"), .key = "career_tab_practices"},
                 CTab{.text = std::string("Academic"), .icon = std::string("school"), .key = "career_tab_academic"}},
        .isScrollable = false,
        .selected = 0,
        .onSelected = [this](std::size_t i) { selectSubTab(i); }});
    pack_start(*subTabs_, Gtk::PACK_SHRINK);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_vexpand(true);
    stack_->add(*buildPracticesTab(), "practices");
    pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*workBody_, container_, practiceMembershipsGroupedProvider,
                                     [this, alive](const GroupsValue& next) {
                                         if (!alive) return;
                                         groups_ = next;
                                         renderWork();
                                     });
    show_all();
}

CareerTabContent::~CareerTabContent() { lifetime_.end(); }

void CareerTabContent::selectSubTab(std::size_t index) {
    if (index > 1) return;
    if (subTabs_->selected() != index) subTabs_->select(index);
    if (index == 1 && !academic_) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        const CareerTabDialogs dialogs = platform::read(container_, careerTabDialogsProvider);
        if (dialogs.academicSection)
            if (Gtk::Widget* section = dialogs.academicSection(container_)) column->pack_start(*section, Gtk::PACK_SHRINK);
        academic_ = scrolled(column, "career-academic-scroll");
        stack_->add(*academic_, "academic");
        academic_->show_all();
    }
    stack_->set_visible_child(index == 0 ? "practices" : "academic");
}

Gtk::Widget* CareerTabContent::buildPracticesTab() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("career-practices");
    credentialsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    credentialsSlot_->set_name("career-credentials");
    column->pack_start(*credentialsSlot_, Gtk::PACK_SHRINK, 16);
    placeCredentials();
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    Gtk::Label* title = profileHeading("Work Experience");
    header->pack_start(*iconRow("work_outline", title), Gtk::PACK_EXPAND_WIDGET);
    addSlot_ = Gtk::make_managed<Gtk::Box>();
    header->pack_end(*addSlot_, Gtk::PACK_SHRINK);
    column->pack_start(*header, Gtk::PACK_SHRINK);
    column->pack_start(*profileLabel("Add your current and past practice experiences.", "body-small muted"),
                       Gtk::PACK_SHRINK);
    workBody_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    workBody_->set_name("career-work-experience");
    workBody_->set_margin_top(8);
    column->pack_start(*workBody_, Gtk::PACK_SHRINK);
    return scrolled(column, "career-practices-scroll");
}

void CareerTabContent::placeCredentials() {
    careerTabClear(*credentialsSlot_);
    credentialsSlot_->pack_start(*Gtk::make_managed<CredentialsSection>(
                                     container_, CredentialsSection::licensesAndCertifications(careerNpiLicenses(npi_))),
                                 Gtk::PACK_SHRINK);
    credentialsSlot_->show_all();
}

void CareerTabContent::setNpiValidationResult(std::optional<NPIValidationResult> result) {
    const bool sameLicences = careerNpiLicenses(result) == careerNpiLicenses(npi_);
    npi_ = std::move(result);
    if (!sameLicences) placeCredentials();
}

void CareerTabContent::renderWork() {
    careerTabClear(*addSlot_);
    careerTabClear(*workBody_);
    auto alive = lifetime_.token();
    const auto* groups = groups_.valueOrNull();
    if (!groups) {
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        if (groups_.error() && !groups_.isLoading()) {
            inner->set_name("career-work-error");
            inner->pack_start(*iconRow("error_outline", profileLabel("Unable to load work experience")), Gtk::PACK_SHRINK);
            platform::ProviderContainer* c = &container_;
            auto* retry = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Retry",
                // The groups derive from the memberships: a retry reads those again.
                .onPressed = [c] { platform::invalidate(*c, userMembershipsProvider); },
                .variant = MButtonVariant::secondary,
                .key = "career_work_retry"});
            retry->set_halign(Gtk::ALIGN_START);
            inner->pack_start(*retry, Gtk::PACK_SHRINK);
        } else {
            inner->set_name("career-work-loading");
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            a11y::setName(*spinner, "Loading work experience");
            inner->pack_start(*spinner, Gtk::PACK_SHRINK);
        }
        workBody_->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = inner}), Gtk::PACK_SHRINK);
        workBody_->show_all();
        return;
    }
    if (groups->empty()) {
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        inner->set_name("career-work-empty");
        auto* icon = Gtk::make_managed<MIcon>("work_outline", 48);
        inner->pack_start(*icon, Gtk::PACK_SHRINK);
        Gtk::Label* heading = profileHeading("No Work Experience");
        heading->set_xalign(0.5);
        inner->pack_start(*heading, Gtk::PACK_SHRINK);
        Gtk::Label* line =
            profileLabel("Add your current and past practice positions to build your professional profile.", "muted");
        line->set_xalign(0.5);
        line->set_justify(Gtk::JUSTIFY_CENTER);
        inner->pack_start(*line, Gtk::PACK_SHRINK);
        auto* add = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Add Practice",
            .onPressed = [this, alive] {
                if (alive) showAddPracticeDialog().ignore();
            },
            .icon = std::string("add_business"),
            .key = "career_add_practice"});
        add->set_halign(Gtk::ALIGN_CENTER);
        inner->pack_start(*add, Gtk::PACK_SHRINK);
        workBody_->pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = inner}), Gtk::PACK_SHRINK);
        workBody_->show_all();
        return;
    }
    addSlot_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                             .label = "Add",
                             .onPressed = [this, alive] {
                                 if (alive) showAddPracticeDialog().ignore();
                             },
                             .icon = std::string("add"),
                             .key = "career_add"}),
                         Gtk::PACK_SHRINK);
    addSlot_->show_all();
    std::vector<const OrganizationMembershipGroup*> current, past;
    for (const auto& g : *groups) (g.currentMembership ? current : past).push_back(&g);
    auto part = [this](const std::vector<const OrganizationMembershipGroup*>& list, bool isCurrent) {
        std::size_t positions = 0;
        for (const auto* g : list) positions += careerPositionCount(*g);
        auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        heading->set_name(isCurrent ? "career-current-heading" : "career-history-heading");
        auto* icon = Gtk::make_managed<MIcon>(isCurrent ? "work" : "history", 18);
        profileAddClass(*icon, isCurrent ? "primary" : "muted");
        heading->pack_start(*icon, Gtk::PACK_SHRINK);
        heading->pack_start(*profileLabel(isCurrent ? "Current Practices" : "Work History", "title-small semibold"),
                            Gtk::PACK_SHRINK);
        auto* counts = profileLabel(careerGroupCountsText(list.size(), positions), "body-small muted");
        counts->set_name(isCurrent ? "career-current-counts" : "career-history-counts");
        heading->pack_start(*counts, Gtk::PACK_SHRINK);
        workBody_->pack_start(*heading, Gtk::PACK_SHRINK);
        for (const auto* g : list) workBody_->pack_start(*buildGroupCard(*g, isCurrent), Gtk::PACK_SHRINK);
    };
    if (!current.empty()) part(current, true);
    if (!past.empty()) {
        if (!current.empty()) {
            auto* space = Gtk::make_managed<Gtk::Box>();
            space->set_size_request(-1, 12);
            workBody_->pack_start(*space, Gtk::PACK_SHRINK);
        }
        part(past, false);
    }
    workBody_->show_all();
}

Gtk::Widget* CareerTabContent::buildGroupCard(const OrganizationMembershipGroup& group, bool current) {
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* card = Gtk::make_managed<MCard>(
        MCard::Params{.child = inner, .tone = current ? MCardTone::selected : MCardTone::surface});
    card->set_name(current ? "career-group-current" : "career-group-past");
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container_;
    const OrganizationMembershipGroup g = group;
    platform::ProviderBinding::watch(
        *inner, container_, organizationDetailProvider(group.organizationId),
        [this, alive, c, inner, g](const OrganizationValue& value) {
            if (!alive) return;
            careerTabClear(*inner);
            if (!value.hasValue()) {
                if (value.hasError())
                    inner->pack_start(*iconRow("error_outline", profileLabel("Error loading organization")),
                                      Gtk::PACK_SHRINK);
                else {
                    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
                    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                    spinner->start();
                    row->pack_start(*spinner, Gtk::PACK_SHRINK);
                    row->pack_start(*profileLabel("Loading..."), Gtk::PACK_SHRINK);
                    inner->pack_start(*row, Gtk::PACK_SHRINK);
                }
                inner->show_all();
                return;
            }
            const std::optional<OrganizationModel>& organization = *value.valueOrNull();
            if (!organization) {
                inner->pack_start(*iconRow("business", profileLabel("Organization unavailable")), Gtk::PACK_SHRINK);
                inner->show_all();
                return;
            }
            const std::vector<WorkHistoryStint> stints = groupWorkHistory(g.allMemberships());
            auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* avatar = Gtk::make_managed<MIcon>("business", 22);
            profileAddClass(*avatar, "pf-role-badge");
            avatar->set_size_request(40, 40);
            avatar->set_valign(Gtk::ALIGN_START);
            header->pack_start(*avatar, Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            Gtk::Label* name = profileLabel(organization->name, "body-medium semibold");
            name->set_name("career-group-name");
            texts->pack_start(*name, Gtk::PACK_SHRINK);
            if (organization->formattedAddress && !organization->formattedAddress->empty()) {
                Gtk::Label* address = profileLabel(*organization->formattedAddress, "body-small muted");
                address->set_line_wrap(false);
                address->set_ellipsize(Pango::ELLIPSIZE_END);
                texts->pack_start(*address, Gtk::PACK_SHRINK);
            }
            Gtk::Label* count = profileLabel(careerPositionCountText(stints.size()), "body-small muted");
            count->set_name("career-group-count");
            texts->pack_start(*count, Gtk::PACK_SHRINK);
            header->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            // The button is insensitive without a press handler; the handler
            // anchors the menu on the button built with it.
            auto anchor = std::make_shared<MIconButton*>(nullptr);
            auto* menu = Gtk::make_managed<MIconButton>(MIconButton::Params{
                .icon = "more_vert", .tooltip = "Options", .onPressed = [this, alive, anchor, g] {
                if (!alive || !*anchor) return;
                MIconButton* menu = *anchor;
                std::vector<platform::MenuItem> items{
                    {.id = "add_position", .label = "Add Position", .icon = "list-add-symbolic", .name = "career_menu_add_position"}};
                if (g.currentMembership)
                    items.push_back({.id = "transition",
                                     .label = "Transition Role",
                                     .icon = "view-refresh-symbolic",
                                     .name = "career_menu_transition"});
                auto picking = platform::showPopoverMenu(*menu, std::move(items));
                picking.then([this, alive, g](const std::optional<std::string>& picked) {
                    if (!alive || !picked) return;
                    if (*picked == "add_position") showAddPositionDialog(g.organizationId).ignore();
                    else if (*picked == "transition" && g.currentMembership)
                        openRoleTransitionDialog(*g.currentMembership).ignore();
                }).ignore();
            }});
            *anchor = menu;
            menu->set_name("career-group-menu");
            menu->set_valign(Gtk::ALIGN_START);
            header->pack_end(*menu, Gtk::PACK_SHRINK);
            inner->pack_start(*header, Gtk::PACK_SHRINK);
            inner->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
            for (const WorkHistoryStint& stint : stints)
                inner->pack_start(*Gtk::make_managed<WorkHistoryStintTile>(
                                      *c, stint,
                                      [this, alive](const OrganizationMembershipModel& m) {
                                          if (alive) openPracticePositionDialog(m).ignore();
                                      }),
                                  Gtk::PACK_SHRINK);
            inner->show_all();
        });
    return card;
}

platform::Future<void> CareerTabContent::afterDialog(platform::Future<bool> result) {
    auto alive = lifetime_.token();
    platform::ProviderContainer* c = &container_;
    const bool saved = co_await std::move(result);
    if (saved && alive) platform::invalidate(*c, userMembershipsProvider);
}

platform::Future<void> CareerTabContent::showAddPracticeDialog() {
    const CareerTabDialogs dialogs = platform::read(container_, careerTabDialogsProvider);
    if (!dialogs.addPractice) return afterDialog(nothingSaved());
    std::function<void()> importer;
    if (careerOffersNpiImport(member_, npi_)) importer = onImportFromNpi_;
    return afterDialog(dialogs.addPractice(*this, std::nullopt, std::move(importer)));
}

platform::Future<void> CareerTabContent::showAddPositionDialog(std::string organizationId) {
    const CareerTabDialogs dialogs = platform::read(container_, careerTabDialogsProvider);
    if (!dialogs.addPractice) return afterDialog(nothingSaved());
    return afterDialog(dialogs.addPractice(*this, std::move(organizationId), {}));
}

platform::Future<void> CareerTabContent::openPracticePositionDialog(OrganizationMembershipModel membership) {
    const CareerTabDialogs dialogs = platform::read(container_, careerTabDialogsProvider);
    if (!dialogs.editPosition) return afterDialog(nothingSaved());
    return afterDialog(dialogs.editPosition(*this, std::move(membership)));
}

platform::Future<void> CareerTabContent::openRoleTransitionDialog(OrganizationMembershipModel membership) {
    const CareerTabDialogs dialogs = platform::read(container_, careerTabDialogsProvider);
    if (!dialogs.transitionRole) return afterDialog(nothingSaved());
    return afterDialog(dialogs.transitionRole(*this, std::move(membership)));
}

}  // namespace quorvane
