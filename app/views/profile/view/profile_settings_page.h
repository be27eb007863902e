#pragma once
// The page on which the signed-in member edits the own profile: "Loading..."
// until the member is known, then the Profile, Location, Education,
// Schedule and Career tabs under "Edit profile", each built when first
// shown, with the save control in the bar while there is something to save.
// Built with a tab index above 4 it is the "Settings" page and shows only
// the account settings. The Profile and Education tabs change the edit
// state only; the save sends it as one profile update. The Location tab
// writes each choice at once and only marks that locations changed.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/textbuffer.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/organization_model.h"
#include "app/models/photo/picked_file.h"
#include "app/services/npi/npi_auto_population_service.h"
#include "app/services/npi/npi_provider_info.h"
#include "app/services/practice/npi_practice_import.h"
#include "app/views/location/location_state.h"
#include "app/views/profile/view/profile_edit_state.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Stack;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class CTabBar;

inline constexpr const char* kProfileSavedText = "Profile updated successfully!";
inline constexpr const char* kProfileSaveFallback = "Couldn't save your profile. Please try again.";
inline constexpr int kProfileSettingsTabCount = 5;

// What the Career tab is given; filled by its own feature.
struct CareerTabInputs {
    UserModel member;
    std::optional<NPIValidationResult> npiValidationResult;
    std::function<void()> onImportFromNpi;
};
using CareerTabBuilder = std::function<Gtk::Widget*(platform::ProviderContainer&, const CareerTabInputs&)>;
// "Imported 2 practice(s)", then the locations created and the errors, one a line.
std::string npiImportResultText(const NPIPracticeImportResult& result);

using ScheduleTabBuilder = std::function<Gtk::Widget*(platform::ProviderContainer&)>;

class ProfileSettingsPage : public Gtk::Box {
public:
    enum class Shown { loading, tabs, settings };

    ProfileSettingsPage(platform::ProviderContainer& container, std::int64_t initialTabIndex);
    ~ProfileSettingsPage() override;

    // The tab a route's index opens: 0..4 as given, else 0.
    static int tabFor(std::int64_t index);
    // The slots later features fill; nothing shows an empty tab body.
    static void setCareerTabBuilder(CareerTabBuilder builder);
    static void setScheduleTabBuilder(ScheduleTabBuilder builder);

    Shown shown() const { return shown_; }
    bool settingsOnly() const { return initialTabIndex_ > 4; }
    int selectedTab() const { return selectedTab_; }
    void selectTab(int index);
    bool tabBuilt(int index) const { return built_.at(static_cast<std::size_t>(index)) != nullptr; }
    bool hasChanges() const { return state_.hasChanges(); }
    bool saving() const { return saving_; }
    bool saveControlShown() const;
    const ProfileEditState& editState() const { return state_; }
    ProfileEditState& editState() { return state_; }
    const std::optional<NPIValidationResult>& npiValidationResult() const { return npiResult_; }
    const std::optional<NPIFieldSuggestions>& npiSuggestions() const { return npiSuggestions_; }
    // As the NPI check would leave them.
    void setNpiSuggestions(std::optional<NPIFieldSuggestions> s) { npiSuggestions_ = std::move(s); }
    CTabBar* tabBar() const { return tabBar_; }
    Gtk::Widget* tabBody(int index) const { return built_.at(static_cast<std::size_t>(index)); }
    std::string npiBadgeText() const;

    Glib::RefPtr<Gtk::EntryBuffer> firstName, lastName, preferredFirstName, phone, npi, dentalSchool, secondaryEmail;
    Glib::RefPtr<Gtk::TextBuffer> bio;

    // Runs after every change of a field's text.
    void onTextChanged();
    // The save control's action; completes when the save has ended.
    platform::Future<void> updateProfile();
    // The edit state changed: the bar and the tabs that depend on it follow.
    void changed();
    // What the auto-fill dialog chose, applied to the form.
    void handleAutoFillSelections(const std::map<std::string, bool>& chosen, const NPIFieldSuggestions& suggestions);
    // The NPI practice import the Career tab starts.
    platform::Future<void> showLocationImportDialog();
    // A location choice of the Location tab.
    platform::Future<void> selectOrganizationAsPrimary(OrganizationModel organization);
    platform::Future<void> selectPrimaryLocation(std::optional<std::string> locationId);
    // The home address sheet: a new address without `home`, else that one.
    void showHomeAddressSheet(std::optional<UserLocationModel> home);
    // Creates or updates the home location, then says how that went.
    platform::Future<void> saveHomeAddress(UserLocationModel location);
    // The validation result the NPI dialog or the check on opening reports.
    void handleNpiValidationChanged(const std::optional<NPIValidationResult>& result);

private:
    void watch();
    void render();
    void buildTabs();
    void buildSettings();
    void refreshBar();
    void ensureTab(int index);
    Gtk::Widget* buildProfileTab();
    Gtk::Widget* buildLocationTab();
    Gtk::Widget* buildEducationTab();
    Gtk::Widget* buildAccountTab();
    Gtk::Widget* buildScheduleTab();
    Gtk::Widget* buildCareerTab();
    Gtk::Widget* buildSpecialties();
    Gtk::Widget* buildInterests();
    Gtk::Widget* buildAutoFillSection();
    Gtk::Widget* buildPositionSelector();
    platform::Future<void> showAutoFillDialog();
    Gtk::Widget* buildResidencyExtras();
    Gtk::Widget* buildDegreesSection();
    Gtk::Widget* buildLocationOptions();
    void refreshSection(Gtk::Box* slot, Gtk::Widget* (ProfileSettingsPage::*build)());
    void showNpiDialog();
    void showThemeDialog();
    platform::Future<void> validateNpiOnLoad(std::string npi);
    void setPhoto(std::optional<PickedFile> file);
    void closeWithSuccess();
    void hideCurrentSnack();
    void snackError(std::exception_ptr error, const std::string& place, const std::string& fallback);

    platform::ProviderContainer& container_;
    std::int64_t initialTabIndex_;
    int selectedTab_ = 0;
    Shown shown_ = Shown::loading;
    ProfileEditState state_;
    std::optional<UserModel> member_;
    std::optional<PickedFile> pendingPhoto_;
    std::optional<NPIValidationResult> npiResult_;
    std::optional<NPIFieldSuggestions> npiSuggestions_;
    bool saving_ = false;
    bool filling_ = false;
    platform::AsyncValue<LocationState> locations_ = platform::AsyncValue<LocationState>::loading();
    platform::AsyncValue<std::vector<OrganizationMembershipModel>> practices_ =
        platform::AsyncValue<std::vector<OrganizationMembershipModel>>::loading();
    platform::AsyncValue<std::vector<OrganizationMembershipModel>> faculty_ =
        platform::AsyncValue<std::vector<OrganizationMembershipModel>>::loading();
    std::vector<Gtk::Widget*> built_ = std::vector<Gtk::Widget*>(kProfileSettingsTabCount, nullptr);

    Gtk::Widget* content_ = nullptr;
    CTabBar* tabBar_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    Gtk::Box* badgeSlot_ = nullptr;
    Gtk::Box* saveSlot_ = nullptr;
    Gtk::Box* specialtiesSlot_ = nullptr;
    Gtk::Box* autoFillSlot_ = nullptr;
    Gtk::Box* positionSlot_ = nullptr;
    Gtk::Box* interestsSlot_ = nullptr;
    Gtk::Box* residencyExtrasSlot_ = nullptr;
    Gtk::Box* degreesSlot_ = nullptr;
    Gtk::Box* locationSlot_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
