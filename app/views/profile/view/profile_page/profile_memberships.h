#pragma once
// A member's memberships on the profile: the header's position card and
// academic row, the Career tab's "Professional Memberships", the About
// tab's memberships strip, the group divider and the timeline entry of one
// membership. They read the grouped memberships and each organization and
// change nothing.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/organization/organization_model.h"
#include "app/models/user/user_model.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ProfileRoleTimelineItem : public Gtk::Box {
public:
    ProfileRoleTimelineItem(const OrganizationMembershipModel& membership, bool isLast, const platform::DateTime& now);
};

class ProfileGroupDivider : public Gtk::Box {
public:
    explicit ProfileGroupDivider(const std::string& label);
};

class ProfileSectionHeader : public Gtk::Box {
public:
    // `tone`: "secondary" and the like; `action` may be null.
    ProfileSectionHeader(const std::string& icon, const std::string& title, const std::string& tone,
                         Gtk::Widget* action = nullptr);
};

// Rebuilds its content whenever the watched value changes.
class ProfileWatchingBox : public Gtk::Box {
public:
    explicit ProfileWatchingBox(Gtk::Orientation orientation = Gtk::ORIENTATION_VERTICAL);
    ~ProfileWatchingBox() override;

protected:
    void clear();
    platform::WidgetLifetime lifetime_;
};

class ProfilePrimaryPositionCard : public ProfileWatchingBox {
public:
    ProfilePrimaryPositionCard(platform::ProviderContainer& container, const OrganizationMembershipModel& membership,
                               const std::string& icon, bool isPreview, bool secondary = false);
};

class ProfilePositionRows : public ProfileWatchingBox {
public:
    ProfilePositionRows(platform::ProviderContainer& container, const UserModel& member, bool isPreview);
};

class ProfileMembershipChip : public ProfileWatchingBox {
public:
    ProfileMembershipChip(platform::ProviderContainer& container, const OrganizationMembershipGroup& group);
};

class ProfileMembershipsSection : public ProfileWatchingBox {
public:
    ProfileMembershipsSection(platform::ProviderContainer& container, const std::string& userId, bool editable);
};

class ProfileCompactMembershipPill : public ProfileWatchingBox {
public:
    ProfileCompactMembershipPill(platform::ProviderContainer& container, const OrganizationMembershipGroup& group);
};

class ProfileCompactMemberships : public ProfileWatchingBox {
public:
    ProfileCompactMemberships(platform::ProviderContainer& container, const std::string& userId);
};

// Pushes the edit-profile page on tab `index` from `from`'s router.
void profileOpenSettingsTab(Gtk::Widget& from, int index);

}  // namespace quorvane
