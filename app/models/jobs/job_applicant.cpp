#include "app/models/jobs/job_applicant.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "app/models/enums/job_position.h"
#include "app/utils/json_fields.h"
#include "app/utils/json_values.h"
#include "app/utils/unicode_text.h"
#include "platform/base/ascii.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::optional<std::string> applicantText(const Json& json, const char* key) {
    return json_fields::optionalText(json, key);
}

std::string applicantTrimmed(const std::optional<std::string>& text) {
    return text ? platform::asciiTrim(*text) : std::string();
}

}  // namespace

JobApplicant JobApplicant::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("applicant", "an object");
    JobApplicant a;
    a.userId = json_fields::requiredText(json, "userId");
    a.firstName = applicantText(json, "firstName");
    a.lastName = applicantText(json, "lastName");
    a.preferredFirstName = applicantText(json, "preferredFirstName");
    a.jobPosition = applicantText(json, "jobPosition");
    a.displaySpecialty = applicantText(json, "displaySpecialty");
    a.credential = applicantText(json, "credential");
    a.isLicensedDentist =
        json_fields::optFlag(json_fields::firstNonNull(json, {"isLicensedDentist"})).value_or(false);
    // Checked for its kind only: the poster's list has no use for it.
    (void)applicantText(json, "handle");
    a.city = applicantText(json, "city");
    a.state = applicantText(json, "state");
    a.photoUrl = applicantText(json, "photoUrl");
    if (const Json* at = json_fields::nonNull(json, "interestedAt")) {
        if (!at->is_string()) throw json_fields::JsonTypeError("interestedAt", "text");
        a.interestedAt = json_fields::_date(at);
    }
    return a;
}

std::string JobApplicant::displayName() const {
    std::string first = applicantTrimmed(preferredFirstName);
    if (first.empty()) first = applicantTrimmed(firstName);
    const std::string name = platform::asciiTrim(first + " " + applicantTrimmed(lastName));
    return name.empty() ? "Quorvane member" : name;
}

std::string JobApplicant::positionLine() const {
    std::vector<std::string> parts;
    const std::optional<std::string>& named = displaySpecialty ? displaySpecialty : jobPosition;
    const JobPosition position =
        JobPosition::fromJson(named ? std::optional<std::string_view>(*named) : std::nullopt);
    if (position != JobPosition::other) parts.emplace_back(position.label());
    const std::string degree = applicantTrimmed(credential);
    if (!degree.empty()) parts.push_back(degree);
    return text::join(parts, ", ");
}

std::string JobApplicant::initial() const { return text::firstGrapheme(displayName()); }

}  // namespace quorvane
