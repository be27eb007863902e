#pragma once
// The signed-in member's affiliations: listed as cards, added and edited
// through the form sheet, made primary and removed. Each change reloads the
// page's list and the member's memberships the other screens show; a
// failed add or edit opens the sheet again with what was typed.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_membership_model.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/views/organization/membership_form_sheet.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class MembershipCard;

class OrganizationMembershipsPage : public Gtk::Box {
public:
    explicit OrganizationMembershipsPage(platform::ProviderContainer& container);
    ~OrganizationMembershipsPage() override;

    // "waiting", "loading", "failed", "empty" or "list".
    std::string state() const;
    std::vector<MembershipCard*> cards();

    // The flows, as the app bar, the empty state and the cards start them.
    platform::Future<void> addAffiliation(std::optional<MembershipFormDraft> draft = std::nullopt);
    platform::Future<void> edit(OrganizationMembershipModel membership, std::optional<MembershipFormDraft> draft = std::nullopt);
    platform::Future<void> setPrimary(OrganizationMembershipModel membership);
    platform::Future<void> removeAffiliation(OrganizationMembershipModel membership);

private:
    void follow(const std::optional<std::string>& userId);
    // Opens the form sheet, remembered so that a change of member closes it.
    platform::Future<std::optional<MembershipFormResult>> openSheet(std::optional<OrganizationMembershipModel> editing,
                                                                    std::optional<MembershipFormDraft> draft);
    void closeSheet();
    // Reloads the list for the pull or F5; completes once it is read.
    platform::Future<void> pullRefresh();
    void showList(const std::vector<OrganizationMembershipModel>& memberships);
    // Sends a change of the signed-in member's membership and says how it
    // went; true when it failed.
    platform::Future<bool> sendChange(std::string membershipId, MembershipChange change, std::string done,
                                      std::string tag, std::string fallback);
    void changed();
    void say(const std::string& text, bool failure);

    platform::ProviderContainer& container_;
    std::optional<std::string> userId_;
    platform::ProviderSubscription listSubscription_;
    Gtk::Stack area_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Box* failed_ = nullptr;
    std::function<void()> dismissSheet_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
