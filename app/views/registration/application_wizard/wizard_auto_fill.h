#pragma once
// Fills the wizard from outside data so that practising applicants type
// little: the verified NPI registry record, place data for a better practice
// name, and the dental school of the e-mail's domain. Every operation
// swallows its failures; what was already written stays.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/job_position.h"
#include "app/services/npi/npi_provider_info.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Widget;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ApplicationController;
struct ApplicationState;
class WizardFormControllers;

class WizardAutoFill {
public:
    struct Options {
        platform::ProviderContainer* container = nullptr;
        WizardFormControllers* controllers = nullptr;
        std::function<bool()> isMounted;
        // The page, for the snackbar; may answer null.
        std::function<Gtk::Widget*()> currentContext;
        std::function<void()> onBasicInfoChanged;
        std::function<void()> onPracticeInfoChanged;
    };
    explicit WizardAutoFill(Options options);
    WizardAutoFill(const WizardAutoFill&) = delete;
    WizardAutoFill& operator=(const WizardAutoFill&) = delete;

    // Never fails; students are never filled.
    platform::Future<void> autoPopulateFromNPI();
    platform::Future<void> fetchAndUpdateDentalSchoolData(std::string email, std::optional<std::string> schoolName = {});
    platform::Future<void> fetchAndUpdateFacultyDentalSchoolData(std::string email,
                                                                 std::optional<std::string> schoolName = {});
    void setLocationFromDentalSchool(const DentalSchoolModel& school);

    // True while `autoPopulateFromNPI` runs: the page then leaves the identity
    // fields to the fill, which pushes them once at the end.
    bool isAutoPopulating() const { return autoPopulating_; }
    // Which of the names and the phone the last fill took from the registry record; both false
    // again once the NPI changes.
    bool filledFirstName() const { return filledFirstName_; }
    bool filledLastName() const { return filledLastName_; }
    bool filledPhone() const { return filledPhone_; }

    // The page's NPI listener: an NPI changed after a verification clears what
    // the registry filled; a fresh verification fills again.
    platform::Future<void> onNpiStateChanged(const ApplicationState& previous, const ApplicationState& next);

    // The registry's first specialty, as a position; none when no rule matches.
    static std::optional<JobPosition> positionForSpecialty(std::string_view specialty);
    // Ten digits as "(555) 123-4567"; any other count keeps the registry's text.
    static std::string formatRegistryPhone(const std::string& phone);
    // Whether the place's name should replace the practice name field's.
    static bool placeNameReplaces(const std::string& currentName, const std::string& placeName);

private:
    std::shared_ptr<ApplicationController> controller() const;
    platform::Future<void> fillPracticeData(NPIProviderInfo record);
    platform::Future<void> fetchSchool(std::string email, bool faculty);

    Options options_;
    bool autoPopulating_ = false;
    bool filledFirstName_ = false;
    bool filledLastName_ = false;
    bool filledPhone_ = false;
    // Last: the background enrichment may outlive this object.
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
