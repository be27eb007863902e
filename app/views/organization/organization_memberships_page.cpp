#include "app/views/organization/organization_memberships_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/user_message.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/membership_card.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "platform/state/providers.h"
#include "platform/async/best_effort.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

Gtk::Widget* membershipsPageSpinner(const std::string& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->start();
    box->pack_start(*spinner, Gtk::PACK_SHRINK);
    if (!text.empty()) box->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

OrganizationMembershipsPage::OrganizationMembershipsPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("organization-memberships-page");
    a11y::setKey(*this, "organization-memberships-page");
    auto alive = lifetime_.token();
    auto* bar = PageBar::withBack("Organization Affiliations", *this);
    auto* addAction = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "add", .tooltip = "Add Affiliation", .onPressed = [this, alive] {
            if (alive) addAffiliation().ignore();
        }});
    addAction->set_name("organization-memberships-add");
    a11y::setName(*addAction, "Add Affiliation");
    bar->pack_end(*addAction, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    area_.add(*membershipsPageSpinner("Loading..."), "waiting");
    area_.add(*membershipsPageSpinner(""), "loading");
    failed_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    area_.add(*failed_, "failed");
    auto* empty = Gtk::make_managed<EmptyViewWithAction>(EmptyViewWithAction::Params{
        .title = "No Affiliations Yet",
        .message = "Add your organization affiliations to display them on your profile and enable role-based features.",
        .primaryLabel = std::string("Add Affiliation"),
        .onPrimary = [this, alive] {
            if (alive) addAffiliation().ignore();
        },
        .headerIcon = std::string("business")});
    empty->set_name("organization-memberships-empty");
    area_.add(*empty, "empty");
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_.set_margin_start(16);
    list_.set_margin_end(16);
    list_.set_margin_top(16);
    list_.set_margin_bottom(16);
    scroll->add(list_);
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scroll, [this, alive] {
        return alive ? pullRefresh() : platform::makeReadyFuture();
    });
    pull->set_name("organization-memberships-pull-to-refresh");
    area_.add(*pull, "list");
    area_.set_vexpand(true);
    pack_start(area_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    area_.set_visible_child("waiting");

    platform::ProviderBinding::watch(*this, container_, currentUserIdProvider,
                                     [this, alive](const std::optional<std::string>& id) {
                                         if (alive) follow(id);
                                     });
}

OrganizationMembershipsPage::~OrganizationMembershipsPage() {
    lifetime_.end();
    listSubscription_.close();
    closeSheet();
}

std::string OrganizationMembershipsPage::state() const { return area_.get_visible_child_name(); }

std::vector<MembershipCard*> OrganizationMembershipsPage::cards() {
    std::vector<MembershipCard*> out;
    for (Gtk::Widget* w : list_.get_children())
        if (auto* card = dynamic_cast<MembershipCard*>(w)) out.push_back(card);
    return out;
}

void OrganizationMembershipsPage::follow(const std::optional<std::string>& userId) {
    if (userId == userId_) return;
    listSubscription_.close();
    userId_ = userId;
    // A sheet opened for the member before is no one else's to see.
    closeSheet();
    // Another member's cards never stay on screen.
    for (Gtk::Widget* w : list_.get_children()) {
        list_.remove(*w);
        delete w;
    }
    if (!userId_) {
        area_.set_visible_child("waiting");
        return;
    }
    auto alive = lifetime_.token();
    const std::string id = *userId_;
    listSubscription_ = platform::listen(
        container_, userOrganizationMembershipsProvider(id),
        [this, alive, id](const auto*, const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            if (!alive || userId_ != id) return;
            if (v.hasError()) {
                for (Gtk::Widget* w : failed_->get_children()) {
                    failed_->remove(*w);
                    delete w;
                }
                auto* error = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
                    .title = "Failed to load affiliations", .error = v.error(), .onRetry = [this, alive, id] {
                        if (alive) platform::invalidate(container_, userOrganizationMembershipsProvider(id));
                    }});
                failed_->pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
                failed_->show_all();
                area_.set_visible_child("failed");
                return;
            }
            const std::vector<OrganizationMembershipModel>* list = v.valueOrNull();
            if (!list || (v.isLoading() && list->empty() && cards().empty())) {
                area_.set_visible_child("loading");
                return;
            }
            showList(*list);
        },
        true);
}

void OrganizationMembershipsPage::showList(const std::vector<OrganizationMembershipModel>& memberships) {
    for (Gtk::Widget* w : list_.get_children()) {
        list_.remove(*w);
        delete w;
    }
    if (memberships.empty()) {
        area_.set_visible_child("empty");
        return;
    }
    auto* intro = Gtk::make_managed<Gtk::Label>(
        "Your organization affiliations are displayed on your profile and used for invites and role-based features.");
    intro->set_line_wrap(true);
    intro->set_xalign(0);
    intro->get_style_context()->add_class("dim-label");
    list_.pack_start(*intro, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    for (const OrganizationMembershipModel& m : memberships) {
        auto* card = Gtk::make_managed<MembershipCard>(
            container_, m,
            MembershipCard::Actions{.setPrimary = [this, alive, m] { if (alive) setPrimary(m).ignore(); },
                                    .edit = [this, alive, m] { if (alive) edit(m).ignore(); },
                                    .remove = [this, alive, m] { if (alive) removeAffiliation(m).ignore(); }});
        list_.pack_start(*card, Gtk::PACK_SHRINK);
    }
    list_.show_all();
    area_.set_visible_child("list");
}

platform::Future<std::optional<MembershipFormResult>> OrganizationMembershipsPage::openSheet(
    std::optional<OrganizationMembershipModel> editing, std::optional<MembershipFormDraft> draft) {
    closeSheet();
    auto alive = lifetime_.token();
    return MembershipFormSheet::show(*this, container_, std::move(editing), std::move(draft),
                                     [this, alive](std::function<void()> dismiss) {
                                         if (alive) dismissSheet_ = std::move(dismiss);
                                     });
}

void OrganizationMembershipsPage::closeSheet() {
    if (auto dismiss = std::exchange(dismissSheet_, {})) dismiss();
}

platform::Future<void> OrganizationMembershipsPage::pullRefresh() {
    if (!userId_) co_return;
    platform::ProviderContainer& container = container_;
    const std::string id = *userId_;
    platform::invalidate(container, userOrganizationMembershipsProvider(id));
    try {
        auto reading = platform::readFuture(container, userOrganizationMembershipsProvider(id));
        co_await std::move(reading);
    } catch (...) {
        // The page shows the failure with its retry.
        platform::noteIgnoredFailure("affiliations refresh", std::current_exception());
    }
}

void OrganizationMembershipsPage::changed() {
    if (!userId_) return;
    platform::invalidate(container_, userOrganizationMembershipsProvider(*userId_));
    // The profile and the other screens read these.
    platform::invalidate(container_, userMembershipsProvider);
}

void OrganizationMembershipsPage::say(const std::string& text, bool failure) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    if (failure) options.colorRole = "danger";
    host->showSnackbar(std::move(options));
}

platform::Future<void> OrganizationMembershipsPage::addAffiliation(std::optional<MembershipFormDraft> draft) {
    auto alive = lifetime_.token();
    const std::optional<std::string> openedFor = userId_;
    auto opening = openSheet(std::nullopt, std::move(draft));
    std::optional<MembershipFormResult> result = co_await std::move(opening);
    if (!alive || !result || !userId_ || userId_ != openedFor) co_return;
    const std::string userId = *userId_;
    MembershipAddition addition;
    addition.userId = userId;
    addition.organizationId = result->organizationId;
    addition.roleType = result->roleType;
    addition.title = result->title;
    addition.department = result->department;
    addition.isPrimary = result->isPrimary;
    std::shared_ptr<OrganizationRepository> repository = platform::read(container_, organizationRepositoryProvider);
    std::exception_ptr failure;
    try {
        auto adding = repository->addMember(std::move(addition));
        co_await std::move(adding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || userId_ != userId) co_return;
    if (!failure) {
        changed();
        say("Affiliation added successfully", false);
        co_return;
    }
    logUiError(failure, "OrgMemberships.add");
    say(userMessageFor(failure, "Couldn't add the affiliation. Please try again."), true);
    auto again = addAffiliation(result->draft);
    co_await std::move(again);
}

platform::Future<void> OrganizationMembershipsPage::edit(OrganizationMembershipModel membership,
                                                         std::optional<MembershipFormDraft> draft) {
    auto alive = lifetime_.token();
    const std::optional<std::string> openedFor = userId_;
    auto opening = openSheet(membership, std::move(draft));
    std::optional<MembershipFormResult> result = co_await std::move(opening);
    // A sheet answered for a member no longer signed in changes nothing.
    if (!alive || !result || !userId_ || userId_ != openedFor) co_return;
    MembershipChange change;
    change.role = result->roleType;
    change.title = result->title;
    change.clearTitle = result->clearTitle;
    change.department = result->department;
    change.clearDepartment = result->clearDepartment;
    change.isPrimary = result->isPrimary;
    auto sending = sendChange(membership.id, std::move(change), "Affiliation updated successfully", "OrgMemberships.update",
                              "Couldn't update the affiliation. Please try again.");
    const bool failed = co_await std::move(sending);
    if (!alive || !failed) co_return;
    auto again = edit(std::move(membership), result->draft);
    co_await std::move(again);
}

platform::Future<void> OrganizationMembershipsPage::setPrimary(OrganizationMembershipModel membership) {
    MembershipChange change;
    change.isPrimary = true;
    auto sending = sendChange(membership.id, std::move(change), "Primary affiliation updated", "OrgMemberships.setPrimary",
                              "Couldn't update your primary affiliation. Please try again.");
    co_await std::move(sending);
}

platform::Future<bool> OrganizationMembershipsPage::sendChange(std::string membershipId, MembershipChange change,
                                                               std::string done, std::string tag, std::string fallback) {
    if (!userId_) co_return false;
    auto alive = lifetime_.token();
    const std::string userId = *userId_;
    std::shared_ptr<OrganizationRepository> repository = platform::read(container_, organizationRepositoryProvider);
    std::exception_ptr failure;
    try {
        auto updating = repository->updateMemberV2(std::move(membershipId), userId, std::move(change));
        co_await std::move(updating);
    } catch (...) {
        failure = std::current_exception();
    }
    // Another member's page now: nothing of this change shows.
    if (!alive || userId_ != userId) co_return false;
    if (!failure) {
        changed();
        say(done, false);
        co_return false;
    }
    logUiError(failure, tag);
    say(userMessageFor(failure, fallback), true);
    co_return true;
}

platform::Future<void> OrganizationMembershipsPage::removeAffiliation(OrganizationMembershipModel membership) {
    if (!userId_) co_return;
    auto alive = lifetime_.token();
    const std::string userId = *userId_;
    const std::optional<OrganizationModel> organization =
        organizationOrNone(platform::read(container_, organizationByIdProvider(membership.organizationId)));
    platform::ConfirmationOptions options;
    options.title = "Remove Affiliation";
    options.message = "Are you sure you want to remove your affiliation with " +
                      (organization ? organization->name : std::string("this organization")) + "?";
    options.confirmLabel = "Remove";
    options.destructive = true;
    auto asking = platform::showConfirmationDialog(*this, std::move(options));
    const bool yes = co_await std::move(asking);
    if (!alive || !yes || userId_ != userId) co_return;
    std::shared_ptr<OrganizationRepository> repository = platform::read(container_, organizationRepositoryProvider);
    auto removing = repository->removeMember(membership.id, false);
    const bool removed = co_await std::move(removing);
    if (!alive || userId_ != userId) co_return;
    if (removed) {
        changed();
        say("Affiliation removed", false);
        co_return;
    }
    const std::string fallback = "Couldn't remove the affiliation. Please try again.";
    logUiError(fallback, "OrgMemberships.remove");
    say(fallback, true);
}

}  // namespace quorvane
