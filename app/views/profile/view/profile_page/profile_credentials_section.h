#pragma once
// The profile's "Credentials" block: the member's current practices with
// their schedule, locations and role history, the academic positions with
// the clinics where the member teaches, the dental school and residencies,
// then the professional information. On the own profile outside preview
// each row opens the edit-profile tab that changes it.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/models/organization/organization_membership_group.h"
#include "app/models/schedule/organization_location.h"
#include "app/models/user/user_model.h"
#include "app/views/profile/view/profile_page/profile_memberships.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ProfileFactLine : public Gtk::Box {
public:
    ProfileFactLine(const std::string& icon, const std::string& text);
};

class ProfileClinicalPracticeRow : public Gtk::Box {
public:
    explicit ProfileClinicalPracticeRow(const OrganizationLocationModel& location);
};

class ProfilePracticeCard : public ProfileWatchingBox {
public:
    ProfilePracticeCard(platform::ProviderContainer& container, const OrganizationMembershipGroup& group,
                        std::function<void()> onEdit);
};

class ProfileAcademicCard : public ProfileWatchingBox {
public:
    ProfileAcademicCard(platform::ProviderContainer& container, const OrganizationMembershipGroup& group,
                        std::function<void()> onEdit);
};

// Practices, or academic positions when `academic`.
class ProfileCurrentPracticeSection : public ProfileWatchingBox {
public:
    ProfileCurrentPracticeSection(platform::ProviderContainer& container, const std::string& userId, bool editable,
                                  bool academic = false);
};

class ProfileEducationSection : public Gtk::Box {
public:
    ProfileEducationSection(const UserModel& member, bool editable);
};

class ProfileCredentialsSection : public ProfileWatchingBox {
public:
    ProfileCredentialsSection(platform::ProviderContainer& container, const UserModel& member, std::string userId,
                              bool editable);
};

}  // namespace quorvane
