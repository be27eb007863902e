#pragma once
// What the space page shows of features still to come, one slot each: the
// entries of its members tab, its students tab, the school's glance card,
// the practice hand-off card and the welcome view of an empty feed. Each
// builds nothing until its feature fills it in the wiring.
#include <functional>
#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// A managed widget for the space, or none.
using SpaceEntrySlot = std::function<Gtk::Widget*(platform::ProviderContainer&, const SpaceModel&)>;

struct SpaceMemberListRequest {
    SpaceModel space;
    // Given when the viewer may manage the space: every row gets its menu.
    bool manage = false;
    std::string viewerId;
    bool organizationOwned = false;
};

struct SpaceStudentListRequest {
    SpaceModel space;
    // Opens the administration page on its members tab.
    std::function<void()> invite;
};

struct SpaceWelcomeRequest {
    std::string spaceId;
    std::string spaceName;
    bool school = false;
    bool course = false;
    std::vector<std::string> allowedEmailDomains;
    std::optional<std::string> schoolExternalId;
    std::optional<std::string> organizationName;
    // Moves the keyboard focus to the composer.
    std::function<void()> compose;
};

struct SpaceDetailSlots {
    // Members tab, in its order.
    SpaceEntrySlot deanViewEntry;
    SpaceEntrySlot jobsEntry;
    SpaceEntrySlot bulkInviteEntry;
    SpaceEntrySlot ceOfferingsEntry;
    SpaceEntrySlot joinRequests;
    SpaceEntrySlot adminManagement;
    SpaceEntrySlot watermarkApproval;
    SpaceEntrySlot orgAddressPublic;
    std::function<Gtk::Widget*(platform::ProviderContainer&, const SpaceMemberListRequest&)> memberList;
    std::function<Gtk::Widget*(platform::ProviderContainer&, const SpaceStudentListRequest&)> studentList;
    // Above the tabs.
    SpaceEntrySlot schoolGlance;
    SpaceEntrySlot practiceHandoff;
    // The posts tab's empty view; none: the feed's own.
    std::function<Gtk::Widget*(platform::ProviderContainer&, const SpaceWelcomeRequest&)> welcome;
};

extern const platform::Provider<SpaceDetailSlots> spaceDetailSlotsProvider;

}  // namespace quorvane
