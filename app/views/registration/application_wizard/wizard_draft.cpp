#include "app/views/registration/application_wizard/wizard_draft.h"

#include <nlohmann/json.hpp>

#include <functional>

#include "platform/state/providers.h"

namespace quorvane {

WizardDraft WizardDraft::fromState(const ApplicationState& s) {
    WizardDraft d;
    d.step = s.currentStep;
    if (s.profileType) d.profileType = profileTypeName(*s.profileType);
    d.email = s.email;
    d.firstName = s.firstName;
    d.lastName = s.lastName;
    d.preferredFirstName = s.preferredFirstName;
    d.npiNumber = s.npiNumber;
    d.graduationYear = s.graduationYear;
    d.residencyGraduationYear = s.residencyGraduationYear;
    d.practiceName = s.practiceName;
    d.yearsInPractice = s.yearsInPractice;
    return d;
}

WizardDraft WizardDraft::withoutEmail() const {
    WizardDraft d = *this;
    d.email.clear();
    return d;
}

bool WizardDraft::hasInput() const {
    return !email.empty() || !firstName.empty() || !lastName.empty() || !preferredFirstName.empty() ||
           !npiNumber.empty() || !practiceName.empty() || !yearsInPractice.empty() || graduationYear ||
           residencyGraduationYear;
}

std::string WizardDraft::encode() const {
    auto orNull = [](const auto& value) -> nlohmann::ordered_json {
        if (value) return *value;
        return nullptr;
    };
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["v"] = 1;
    o["step"] = step;
    o["profileType"] = orNull(profileType);
    o["email"] = email;
    o["firstName"] = firstName;
    o["lastName"] = lastName;
    o["preferredFirstName"] = preferredFirstName;
    o["npiNumber"] = npiNumber;
    o["graduationYear"] = orNull(graduationYear);
    o["residencyGraduationYear"] = orNull(residencyGraduationYear);
    o["practiceName"] = practiceName;
    o["yearsInPractice"] = yearsInPractice;
    return o.dump();
}

std::size_t WizardDraft::hash() const { return std::hash<std::string>{}(encode()); }

const platform::Provider<std::shared_ptr<WizardDraftStore>> wizardDraftStoreProvider(
    "wizardDraftStoreProvider",
    [](platform::Ref) -> std::shared_ptr<WizardDraftStore> { return std::make_shared<_NoWizardDraftStore>(); });

}  // namespace quorvane
