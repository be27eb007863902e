#pragma once
// Records a position at a practice: one found by searching (a place the
// backend does not know yet is created or linked first) or, when the caller
// names an organization, another position there. At a chain of locations
// the member says where the position applies; a chain-wide one is stored
// under the chain's head. Closes with true once the membership is saved.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/membership_scope.h"
#include "app/models/organization/organization_membership_model.h"
#include "app/models/organization/organization_model.h"
#include "app/models/practice/practice_model.h"
#include "app/models/practice/practice_relation_type.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class CheckButton;
class ComboBoxText;
class Label;
}  // namespace Gtk
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MButton;
class MembershipDateField;
class NotedSnackBar;

inline constexpr const char* kAddPracticeSaveFailed = "We could not save this position. Please try again.";

struct AddPracticeArgs {
    // Given: another position at this organization, without choosing a practice.
    std::optional<std::string> organizationId;
    bool showNpiImportOption = false;
    std::function<void()> onImportFromNpi;
};

enum class AddPracticeStep { methodSelection, search, details };

AddPracticeStep addPracticeStartStep(const AddPracticeArgs& args);
// "Add Position", "Add Practice", "Search Practice" or "Position Details".
std::string addPracticeTitle(bool addingToExisting, AddPracticeStep step);
bool addPracticeCanGoBack(bool addingToExisting, bool npiImportOffered, AddPracticeStep step);
// The first check that fails, in order; none when the entries may be saved.
std::optional<std::string> addPracticeCheck(bool isCurrent, const std::optional<platform::CivilDate>& start,
                                            const std::optional<platform::CivilDate>& end,
                                            const std::optional<MembershipScope>& scope,
                                            const std::vector<std::string>& chosen);
// The relation a new practice link records for the role.
PracticeRelationType addPracticeRelationType(bool isCurrent, OrganizationRoleType role);
// The chain's head for a chain-wide scope at a chain, else `own`.
std::string addPracticeTarget(bool partOfChain, const std::optional<MembershipScope>& scope,
                              const std::optional<std::string>& chainId, const std::string& own);
// "March 2021".
std::string monthYearText(const platform::CivilDate& day);

class AddPracticeDialog : public Gtk::Box {
public:
    // `close` ends the dialog with its answer.
    AddPracticeDialog(platform::ProviderContainer& container, Gtk::Widget& opener, AddPracticeArgs args,
                      std::function<void(bool)> close);
    ~AddPracticeDialog() override;

    // In the window's overlay; true once it saved.
    static platform::Future<bool> open(Gtk::Widget& from, platform::ProviderContainer& container, AddPracticeArgs args);

    AddPracticeStep step() const { return step_; }
    std::string title() const;
    bool canGoBack() const;
    void goBack();
    // The method choice's two options.
    void chooseSearch();
    void chooseNpiImport();
    // As the search reports a practice.
    platform::Future<void> practicePicked(PracticeModel practice);

    const std::optional<PracticeModel>& chosenPractice() const { return practice_; }
    const std::optional<OrganizationModel>& organization() const { return organization_; }
    bool partOfChain() const { return partOfChain_; }
    const std::optional<std::string>& chainId() const { return chainId_; }
    const std::vector<PracticeModel>& chainLocations() const { return chainLocations_; }
    bool loadingLocations() const { return loadingLocations_; }
    bool loadingOrganization() const { return loadingOrganization_; }
    const std::optional<std::string>& errorText() const { return error_; }
    bool saving() const { return saving_; }
    OrganizationRoleType role() const { return role_; }
    bool isCurrent() const { return current_; }
    const std::optional<MembershipScope>& scope() const { return scope_; }

    void setRole(OrganizationRoleType role);
    void setCurrent(bool current);
    void setStartDate(std::optional<platform::CivilDate> day);
    void setEndDate(std::optional<platform::CivilDate> day);
    void setScope(MembershipScope scope, std::optional<std::vector<std::string>> ids);
    platform::Future<void> save();

private:
    bool stillOpen() const;
    void render();
    void renderHeader();
    Gtk::Widget* buildMethodSelectionStep();
    Gtk::Widget* buildMethodOption(const std::string& icon, const std::string& title, const std::string& line,
                                   bool highlighted, const std::string& key, std::function<void()> onPress);
    Gtk::Widget* buildSearchStep();
    Gtk::Widget* buildDetailsStep();
    void refreshCard();
    void refreshDates();
    void refreshLocations();
    void refreshError();
    void refreshButtons();
    platform::Future<void> loadPreselectedOrganization();
    platform::Future<void> checkMultiLocationFromOrg(OrganizationModel organization);
    platform::Future<void> checkMultiLocationAndFetchLocations(PracticeModel practice);
    platform::Future<void> selectDate(bool start);

    platform::ProviderContainer& container_;
    Gtk::Widget& opener_;
    AddPracticeArgs args_;
    std::function<void(bool)> close_;
    std::shared_ptr<NotedSnackBar> messenger_;

    AddPracticeStep step_;
    std::optional<PracticeModel> practice_;
    std::optional<OrganizationModel> organization_;
    OrganizationRoleType role_ = OrganizationRoleType::associate;
    bool current_ = true;
    std::optional<platform::CivilDate> start_, end_;
    bool saving_ = false;
    std::optional<std::string> error_;
    bool loadingOrganization_ = false;
    std::optional<MembershipScope> scope_;
    std::optional<std::vector<std::string>> chosen_;
    std::vector<PracticeModel> chainLocations_;
    bool partOfChain_ = false;
    bool loadingLocations_ = false;
    std::optional<std::string> chainId_;

    Gtk::Box* header_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* card_ = nullptr;
    Gtk::ComboBoxText* roleBox_ = nullptr;
    Gtk::CheckButton* currentBox_ = nullptr;
    MembershipDateField* startField_ = nullptr;
    MembershipDateField* endField_ = nullptr;
    Gtk::Box* locations_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Box* buttonRow_ = nullptr;
    MButton* saveButton_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
