#pragma once
// The ways into inviting people to a space: the two entry cards of the
// members tab ("Invite by email", "Bulk invite") and the welcome an empty
// space's feed shows, with its roster and its actions.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// What the single-invite dialog and the bulk sheet are opened with.
struct SpaceInviteTarget {
    std::vector<std::string> allowedEmailDomains;
    std::optional<std::string> schoolExternalId;
    std::optional<std::string> schoolName;
    bool course = false;
    // The dialog's dental-school flag; the bulk sheet's school context.
    bool school = false;
    std::string spaceId;
    std::string spaceName;
    std::vector<std::string> memberEmails;
    // The active members, so a sheet opened before the directory arrived
    // can still find their addresses when it does.
    std::vector<std::string> memberUserIds;
};

// The invitation dialogs, none until their feature fills them: the entries
// that open them are then shown but cannot be used.
struct SpaceInviteDialogs {
    std::function<void(Gtk::Widget& from, const SpaceInviteTarget&)> manual;
    std::function<void(Gtk::Widget& from, const SpaceInviteTarget&)> bulk;
};
extern const platform::Provider<SpaceInviteDialogs> spaceInviteDialogsProvider;

class SpaceBulkInviteEntry : public Gtk::Box {
public:
    SpaceBulkInviteEntry(platform::ProviderContainer& container, SpaceModel space);
    ~SpaceBulkInviteEntry() override;
    // What the cards open the dialogs with, as known now.
    SpaceInviteTarget target(bool withMemberEmails) const { return target(container_, space_, withMemberEmails); }
    static SpaceInviteTarget target(platform::ProviderContainer& container, const SpaceModel& space,
                                    bool withMemberEmails);

private:
    void render(bool mayInvite);

    platform::ProviderContainer& container_;
    SpaceModel space_;
    platform::WidgetLifetime lifetime_;
};

struct SpaceWelcomeParams {
    std::string spaceId;
    std::string spaceName;
    bool isDentalSchool = false;
    bool isCourse = false;
    std::vector<std::string> allowedEmailDomains;
    std::optional<std::string> schoolExternalId;
    std::optional<std::string> schoolName;
    std::function<void()> onSayHello;
};

class SpaceWelcomeEmptyState : public Gtk::Box {
public:
    SpaceWelcomeEmptyState(platform::ProviderContainer& container, SpaceWelcomeParams params);
    ~SpaceWelcomeEmptyState() override;

private:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void render();
    void shareCase();
    void inviteMembers();
    void bulkInvite();

    platform::ProviderContainer& container_;
    SpaceWelcomeParams params_;
    std::optional<bool> narrow_;
    bool renderQueued_ = false;
    Gtk::Box* column_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
