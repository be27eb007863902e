// userFromJson: the member record merged from one JSON object.
#include "app/models/enums/professional_role.h"
#include "app/models/enums/user_goal.h"
#include "app/models/user/user_model.h"
#include "app/utils/json_fields.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/sentry/sentry.h"

namespace quorvane {
namespace {

using json_fields::Found;
using json_fields::Json;
using json_fields::JsonTypeError;
using json_fields::KeyIndex;

// Merge: the first key holding a value, else what the record had.
void mergeText(std::optional<std::string>& field, const KeyIndex& fields, std::initializer_list<const char*> keys) {
    if (Found f = json_fields::firstNonNull(fields, keys)) field = json_fields::asText(*f.value, f.key);
}
void mergeInteger(std::optional<std::int64_t>& field, const KeyIndex& fields, std::initializer_list<const char*> keys) {
    if (Found f = json_fields::firstNonNull(fields, keys)) field = json_fields::asInteger(*f.value, f.key);
}
void mergeFlag(std::optional<bool>& field, const KeyIndex& fields, std::initializer_list<const char*> keys) {
    if (Found f = json_fields::firstNonNull(fields, keys)) field = json_fields::asFlag(*f.value, f.key);
}

// Presence: when any key is there, even as null, the JSON decides; the value
// is the first key's, or the next one's when the first is null.
struct Presence {
    bool present = false;
    const Json* value = nullptr;  // nullptr: null
};
Presence presence(const KeyIndex& fields, std::initializer_list<const char*> keys) {
    Presence p;
    p.present = json_fields::anyPresent(fields, keys);
    if (p.present) p.value = json_fields::firstNonNull(fields, keys).value;
    return p;
}

// Once per record, with how many and the first error's kind; no values.
void reportDroppedMemberships(std::size_t count, std::exception_ptr first) {
    platform::sentry::Hint hint;
    hint.set("name", "userFromJson");
    hint.set("function", "organizationMemberships");
    hint.set("dropped", std::to_string(count));
    const JsonTypeError* typeError = platform::errorAs<JsonTypeError>(first);
    hint.set("key", typeError ? typeError->key() : std::string());
    platform::sentry::Sentry::captureException(
        std::make_exception_ptr(std::runtime_error("Undecodable organization memberships dropped")),
        std::nullopt, std::move(hint));
}

const Json& orNull(const Json* v) {
    static const Json null;
    return v ? *v : null;
}

// A date-time as text; anything else, empty or unreadable text gives none.
std::optional<platform::DateTime> tolerantDate(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    const auto& text = v->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return platform::DateTime::parse(text);
}

std::optional<std::string> presentText(const Presence& p, const char* key) {
    return p.value ? std::optional<std::string>(json_fields::asText(*p.value, key)) : std::nullopt;
}

}  // namespace

UserModel UserModel::userFromJson(const Json& json) const {
    UserModel u = *this;
    u.mergeJson(json);
    return u;
}

void UserModel::mergeJson(const Json& json) {
    if (!json.is_object()) throw JsonTypeError("user", "an object");
    const KeyIndex fields(json);
    UserModel& u = *this;

    // Read straight from the JSON: absent or null clears the field.
    u.id = json_fields::optText(json_fields::firstNonNull(fields, {"id"}));
    u.firstName = json_fields::optText(json_fields::firstNonNull(fields, {"firstName"}));
    u.lastName = json_fields::optText(json_fields::firstNonNull(fields, {"lastName"}));
    u.email = json_fields::optText(json_fields::firstNonNull(fields, {"email"}));
    u.phone = json_fields::optText(json_fields::firstNonNull(fields, {"phone"}));
    u.resetPass = json_fields::optFlag(json_fields::firstNonNull(fields, {"resetPass"})).value_or(false);
    if (const Json* role = json_fields::nonNull(fields, "role")) {
        u.role = UserRole::fromName(role->is_string() ? role->get<std::string>() : role->dump());
    } else {
        u.role = UserRole::disabled;
    }

    mergeText(u.preferredFirstName, fields, {"preferredFirstName", "preferred_first_name"});
    if (Found f = json_fields::firstNonNull(fields, {"position", "jobPos"})) u.jobPos = json_fields::asText(*f.value, f.key);
    mergeText(u.bio, fields, {"bio"});
    mergeText(u.address, fields, {"address"});
    mergeText(u.city, fields, {"city"});
    mergeText(u.state, fields, {"state"});
    mergeText(u.country, fields, {"country"});
    mergeText(u.zipcode, fields, {"zipcode"});
    mergeText(u.npi, fields, {"npi"});
    mergeText(u.dentalSchool, fields, {"dentalSchool"});
    mergeText(u.dentalSchoolId, fields, {"dentalSchoolId"});
    mergeText(u.practiceName, fields, {"practiceName"});
    mergeText(u.npiEnumerationDate, fields, {"npiEnumerationDate"});
    mergeText(u.npiLastUpdated, fields, {"npiLastUpdated"});
    mergeText(u.credential, fields, {"credential"});
    mergeFlag(u.npiIsActive, fields, {"npiIsActive"});
    mergeFlag(u.isQuorvaneTeam, fields, {"isQuorvaneTeam"});
    mergeInteger(u.graduationYear, fields, {"graduationYear", "graduation_year"});
    mergeText(u.residencyProgram, fields, {"residencyProgram", "residency_program"});
    mergeInteger(u.residencyGraduationYear, fields, {"residencyGraduationYear", "residency_graduation_year"});
    mergeText(u.additionalResidencyProgram, fields, {"additionalResidencyProgram", "additional_residency_program"});
    mergeInteger(u.additionalResidencyGraduationYear, fields,
                 {"additionalResidencyGraduationYear", "additional_residency_graduation_year"});
    mergeFlag(u.practiceOwner, fields, {"isPracticeOwner", "practiceOwner"});
    mergeFlag(u.associate, fields, {"isAssociate", "associate"});
    mergeFlag(u.programDirector, fields, {"isProgramDirector", "programDirector"});
    mergeFlag(u.researcher, fields, {"isResearcher", "researcher"});
    mergeFlag(u.facultyMember, fields, {"isFacultyMember", "facultyMember"});
    mergeFlag(u.licensedDentist, fields, {"isLicensedDentist", "licensedDentist"});
    mergeText(u.secondaryEmail, fields, {"secondaryEmail", "secondary_email"});
    mergeInteger(u.yearsInPractice, fields, {"yearsInPractice", "years_in_practice"});
    mergeFlag(u.showScheduleOnProfile, fields, {"showScheduleOnProfile", "show_schedule_on_profile"});
    mergeFlag(u.publicProfileEnabled, fields, {"publicProfileEnabled", "public_profile_enabled"});
    mergeFlag(u.networkDiscoverable, fields, {"networkDiscoverable", "network_discoverable"});
    mergeFlag(u.shareContactWithConnections, fields, {"shareContactWithConnections", "share_contact_with_connections"});
    mergeFlag(u.sharePhoneWithConnections, fields, {"sharePhoneWithConnections", "share_phone_with_connections"});

    if (const Json* v = json_fields::nonNull(fields, "npiLastValidated")) {
        u.npiLastValidated = platform::DateTime::parse(json_fields::asText(*v, "npiLastValidated"));
    }
    if (const Json* v = json_fields::nonNull(fields, "dataSourceMetadata")) {
        if (!v->is_object()) throw JsonTypeError("dataSourceMetadata", "an object");
        u.dataSourceMetadata = std::make_shared<const Json>(*v);
    }
    if (const Json* v = json_fields::nonNull(fields, "npiTaxonomies")) u.npiTaxonomies = DentalTaxonomy::listFromJson(*v);
    if (const Json* v = json_fields::nonNull(fields, "organizationMemberships")) {
        if (!v->is_array()) throw JsonTypeError("organizationMemberships", "a list");
        std::vector<OrganizationMembershipModel> memberships;
        memberships.reserve(v->size());
        std::exception_ptr firstDropped;
        std::size_t dropped = 0;
        for (const Json& element : *v) {
            try {
                memberships.push_back(OrganizationMembershipModel::fromJson(element));
            } catch (const std::exception&) {
                if (!firstDropped) firstDropped = std::current_exception();
                ++dropped;
            }
        }
        // One bad membership must not keep the member from loading.
        if (dropped > 0) reportDroppedMemberships(dropped, firstDropped);
        u.organizationMemberships = std::move(memberships);
    }
    if (const Json* v = json_fields::nonNull(fields, "interests")) {
        if (!v->is_array()) throw JsonTypeError("interests", "a list");
        std::vector<std::string> interests;
        for (const Json& element : *v) interests.push_back(json_fields::asText(element, "interests"));
        u.interests = std::move(interests);
    }

    if (Found specialty = json_fields::firstPresent(fields, {"displaySpecialty", "display_specialty"})) {
        u.displaySpecialty = JobPosition::displaySpecialtyFromJson(*specialty.value);
        u.displaySpecialtySource =
            json_fields::optText(json_fields::firstNonNull(fields, {"displaySpecialtySource", "display_specialty_source"}));
        Found verified = json_fields::firstNonNull(fields, {"displaySpecialtyVerified", "display_specialty_verified"});
        u.displaySpecialtyVerified = verified && verified.value->is_boolean() && verified.value->get<bool>();
    }
    if (Found claims = json_fields::firstPresent(fields, {"secondarySpecialties", "secondary_specialties"})) {
        u.secondarySpecialties = SpecialtyClaim::listFromJson(*claims.value);
    }

    if (auto p = presence(fields, {"professionalRoles", "professional_roles"}); p.present) {
        u.professionalRoles = ProfessionalRole::tokensFrom(orNull(p.value));
    }
    if (auto p = presence(fields, {"goals"}); p.present) u.goals = UserGoal::tokensFrom(orNull(p.value));
    if (auto p = presence(fields, {"aboutYouCompletedAt", "about_you_completed_at"}); p.present) {
        u.aboutYouCompletedAt = tolerantDate(p.value);
    }
    if (auto p = presence(fields, {"aboutYouDismissedAt", "about_you_dismissed_at"}); p.present) {
        u.aboutYouDismissedAt = tolerantDate(p.value);
    }
    if (auto p = presence(fields, {"createdAt", "created_at"}); p.present) u.createdAt = tolerantDate(p.value);
    if (auto p = presence(fields, {"isInternal", "is_internal"}); p.present) {
        u.isInternal = p.value && p.value->is_boolean() && p.value->get<bool>();
    }

    if (const Json* v = json_fields::find(fields, "residencyYearsBasis")) {
        u.residencyYearsBasis = json_fields::optText(Found{v->is_null() ? nullptr : v, "residencyYearsBasis"});
    } else if (const Json* s = json_fields::find(fields, "residency_years_basis")) {
        u.residencyYearsBasis = json_fields::optText(Found{s->is_null() ? nullptr : s, "residency_years_basis"});
    }

    if (const Json* h = json_fields::find(fields, "handle")) {
        if (!h->is_null()) u.handle = json_fields::asText(*h, "handle");
        u.handleKnown = true;
    }
    if (auto p = presence(fields, {"defaultWatermarkId", "default_watermark_id"}); p.present) {
        u.defaultWatermarkId = presentText(p, "defaultWatermarkId");
        u.defaultWatermarkIdKnown = true;
    }
    if (auto p = presence(fields, {"piiPledgeVersion", "pii_pledge_version"}); p.present) {
        u.piiPledgeVersion = presentText(p, "piiPledgeVersion");
        u.piiPledgeVersionKnown = true;
    }

    // A photo that cannot be read leaves the one the record had.
    if (const Json* v = json_fields::nonNull(fields, "photo"); v && v->is_object()) {
        // Decoding never fails the record: the earlier photo stays.
        platform::bestEffort("member photo decode", [&] { u.photo = PhotoModel::fromJson(*v); });
    }
}

}  // namespace quorvane
