#include "app/models/organization/organization_membership_model.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "app/models/enums/enum_text.h"
#include "app/utils/json_fields.h"
#include "platform/base/ascii.h"
#include "platform/base/hash.h"

namespace quorvane {
namespace {

using json_fields::Json;

constexpr std::array<std::string_view, OrganizationRoleType::count> kRoleValues = {
    "owner", "partner", "admin", "program_director", "faculty", "associate", "locum_tenens",
    "researcher", "resident", "student", "member", "alumni", "guest"};
constexpr std::array<std::string_view, OrganizationRoleType::count> kRoleNames = {
    "owner", "partner", "admin", "programDirector", "faculty", "associate", "locumTenens",
    "researcher", "resident", "student", "member", "alumni", "guest"};
constexpr std::array<std::string_view, MembershipStatus::count> kStatusValues = {"active", "pending", "invited",
                                                                                 "suspended", "inactive"};
constexpr std::array<std::string_view, MembershipStatus::count> kStatusLabels = {"Active", "Pending", "Invited",
                                                                                 "Suspended", "Inactive"};
constexpr std::array<std::string_view, ApplicationStatus::count> kApplicationValues = {
    "applied", "interviewing", "offered", "rejected", "withdrawn", "hired"};
constexpr std::array<std::string_view, ApplicationStatus::count> kApplicationLabels = {
    "Applied", "Interviewing", "Offered", "Rejected", "Withdrawn", "Hired"};
constexpr std::array<std::string_view, EmploymentType::count> kEmploymentValues = {
    "full_time", "part_time", "contract", "temporary", "owner", "partner"};
constexpr std::array<std::string_view, EmploymentType::count> kEmploymentNames = {
    "fullTime", "partTime", "contract", "temporary", "owner", "partner"};
constexpr std::array<std::string_view, EmploymentType::count> kEmploymentLabels = {
    "Full Time", "Part Time", "Contract", "Temporary", "Owner", "Partner"};

// "Enum.valueName"
std::string qualified(std::string_view enumName, std::string_view valueName) {
    std::string out(enumName);
    out += '.';
    out += valueName;
    return out;
}

// A missing identifier: a JsonTypeError for callers that catch those, with
// the membership's own message.
class MembershipMissingField : public json_fields::JsonTypeError {
public:
    explicit MembershipMissingField(const std::string& field)
        : JsonTypeError(field, "present"), message_("Membership JSON is missing \"" + field + "\"") {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Text as the membership reads it: any non-null value in its text form.
std::optional<std::string> loose(const json_fields::Found& f) {
    if (!f) return std::nullopt;
    if (f.value->is_string()) return f.value->get<std::string>();
    return f.value->dump();
}

std::optional<std::string> text(const Json& json, std::initializer_list<const char*> keys) {
    return loose(json_fields::firstNonNull(json, keys));
}

std::string required(const Json& json, std::initializer_list<const char*> keys) {
    auto found = text(json, keys);
    if (!found || found->empty()) throw MembershipMissingField(*keys.begin());
    return *found;
}

// A JSON number, or a text that is one whole decimal number.
std::optional<double> real(const Json& json, std::initializer_list<const char*> keys) {
    const json_fields::Found f = json_fields::firstNonNull(json, keys);
    if (!f) return std::nullopt;
    if (f.value->is_number()) return f.value->get<double>();
    if (!f.value->is_string()) return std::nullopt;
    const std::string raw = platform::asciiTrim(f.value->get<std::string>());
    double out = 0;
    const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), out);
    if (raw.empty() || ec != std::errc() || end != raw.data() + raw.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

// A JSON integer, another number truncated, or a text that is one integer.
std::optional<std::int64_t> integer(const Json& json, std::initializer_list<const char*> keys) {
    const json_fields::Found f = json_fields::firstNonNull(json, keys);
    if (!f) return std::nullopt;
    if (f.value->is_number_integer()) return f.value->get<std::int64_t>();
    if (f.value->is_number_float()) {
        const double v = std::trunc(f.value->get<double>());
        // Outside the integer range there is nothing sensible to keep.
        if (!std::isfinite(v) || v < -9.2e18 || v > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (!f.value->is_string()) return std::nullopt;
    const std::string raw = platform::asciiTrim(f.value->get<std::string>());
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), out);
    if (raw.empty() || ec != std::errc() || end != raw.data() + raw.size()) return std::nullopt;
    return out;
}

std::optional<bool> optionalFlag(const Json& json, std::initializer_list<const char*> keys) {
    return json_fields::optFlag(json_fields::firstNonNull(json, keys));
}

std::optional<Json> object(const Json& json, std::initializer_list<const char*> keys) {
    const json_fields::Found f = json_fields::firstNonNull(json, keys);
    if (!f) return std::nullopt;
    if (!f.value->is_object()) throw json_fields::JsonTypeError(f.key, "an object");
    return *f.value;
}

// Absent or empty text is no value; other texts go through the parse.
template <class E, class Parse>
std::optional<E> enumeration(const Json& json, std::initializer_list<const char*> keys, Parse parse) {
    auto found = text(json, keys);
    if (!found || found->empty()) return std::nullopt;
    return parse(*found);
}

bool flag(const Json& json, std::initializer_list<const char*> keys, bool fallback) {
    return json_fields::optFlag(json_fields::firstNonNull(json, keys)).value_or(fallback);
}

// Trimmed text; empty, "null" or text that is no ISO-8601 date is absent.
std::optional<platform::DateTime> membershipDate(const Json& json, std::initializer_list<const char*> keys) {
    auto raw = loose(json_fields::firstNonNull(json, keys));
    if (!raw) return std::nullopt;
    const std::string text = platform::asciiTrim(*raw);
    if (text.empty() || text == "null") return std::nullopt;
    return platform::DateTime::parse(text);
}

std::vector<std::string> textList(const Json& list);

std::optional<std::vector<std::string>> tagList(const Json& json, const char* key) {
    const Json* v = json_fields::nonNull(json, key);
    if (v == nullptr || !v->is_array()) return std::nullopt;
    return textList(*v);
}

std::vector<std::string> textList(const Json& list) {
    std::vector<std::string> out;
    for (const Json& v : list) {
        if (v.is_null()) continue;
        out.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    }
    return out;
}

// The custom fields with the top-level timeline hint merged in.
std::optional<Json> customFieldsOf(const Json& json) {
    std::optional<Json> fields;
    if (const json_fields::Found f = json_fields::firstNonNull(json, {"customFields", "custom_fields"})) {
        if (!f.value->is_object()) throw json_fields::JsonTypeError(f.key, "an object");
        fields = *f.value;
    }
    const Json* hint = json_fields::find(json, "timelineShowSeparately");
    if (hint == nullptr || !hint->is_boolean()) return fields;
    if (fields && fields->contains("timeline_show_separately")) return fields;
    Json merged = fields ? *fields : Json::object();
    merged["timeline_show_separately"] = hint->get<bool>();
    return merged;
}

constexpr std::array<int, OrganizationRoleType::count> kRoleRanks = {100, 95, 90, 80, 70, 50, 45,
                                                                     45,  40, 30, 20, 15, 10};

}  // namespace

std::string_view OrganizationRoleType::value() const noexcept {
    return kRoleValues[static_cast<std::size_t>(value_)];
}

std::string_view OrganizationRoleType::label() const noexcept {
    constexpr std::string_view labels[count] = {
        "Owner",    "Partner",  "Admin",   "Program Director", "Faculty", "Associate", "Locum Tenens",
        "Researcher", "Resident", "Student", "Member",           "Alumni",  "Guest"};
    return labels[static_cast<std::size_t>(value_)];
}

OrganizationRoleType OrganizationRoleType::fromValue(std::string_view text) {
    return enum_detail::exactly<OrganizationRoleType>(kRoleValues, text).value_or(member);
}

std::string OrganizationRoleType::toString() const {
    return qualified("OrganizationRoleType", kRoleNames[static_cast<std::size_t>(value_)]);
}

int OrganizationRoleType::rank() const noexcept { return kRoleRanks[static_cast<std::size_t>(value_)]; }

std::vector<OrganizationRoleType> OrganizationRoleType::practiceRoles() { return {owner, partner, associate, locumTenens}; }
std::vector<OrganizationRoleType> OrganizationRoleType::dsoRoles() { return {owner, admin, member}; }
std::vector<OrganizationRoleType> OrganizationRoleType::residencyProgramRoles() {
    return {programDirector, faculty, admin, resident, alumni, member};
}
std::vector<OrganizationRoleType> OrganizationRoleType::dentalSchoolRoles() {
    return {faculty, admin, student, programDirector, resident, alumni, member};
}
std::vector<OrganizationRoleType> OrganizationRoleType::professionalOrganizationRoles() { return {member, admin, guest}; }

std::string_view MembershipStatus::value() const noexcept { return kStatusValues[static_cast<std::size_t>(value_)]; }
std::string_view MembershipStatus::label() const noexcept { return kStatusLabels[static_cast<std::size_t>(value_)]; }
std::string MembershipStatus::toString() const { return qualified("MembershipStatus", value()); }

std::string_view ApplicationStatus::value() const noexcept {
    return kApplicationValues[static_cast<std::size_t>(value_)];
}
std::string_view ApplicationStatus::label() const noexcept {
    return kApplicationLabels[static_cast<std::size_t>(value_)];
}
std::string ApplicationStatus::toString() const { return qualified("ApplicationStatus", value()); }
ApplicationStatus ApplicationStatus::fromString(std::string_view text) {
    return enum_detail::exactly<ApplicationStatus>(kApplicationValues, text).value_or(applied);
}

std::string_view EmploymentType::value() const noexcept { return kEmploymentValues[static_cast<std::size_t>(value_)]; }
std::string_view EmploymentType::label() const noexcept { return kEmploymentLabels[static_cast<std::size_t>(value_)]; }
std::string EmploymentType::toString() const {
    return qualified("EmploymentType", kEmploymentNames[static_cast<std::size_t>(value_)]);
}
EmploymentType EmploymentType::fromValue(std::string_view text) {
    return enum_detail::exactly<EmploymentType>(kEmploymentValues, text).value_or(fullTime);
}

std::string_view MembershipScope::label() const noexcept {
    switch (value_) {
        case singleLocation: return "This location only";
        case allLocations: return "All locations";
        case selectedLocations: return "Selected locations";
    }
    return "This location only";
}

std::string MembershipScope::toString() const {
    switch (value_) {
        case singleLocation: return "MembershipScope.singleLocation";
        case allLocations: return "MembershipScope.allLocations";
        case selectedLocations: return "MembershipScope.selectedLocations";
    }
    return "MembershipScope.singleLocation";
}

std::string_view MembershipScope::value() const noexcept {
    switch (value_) {
        case singleLocation: return "single_location";
        case allLocations: return "all_locations";
        case selectedLocations: return "selected_locations";
    }
    return "single_location";
}

MembershipScope MembershipScope::fromString(const std::optional<std::string>& text) {
    if (text == "all_locations") return allLocations;
    if (text == "selected_locations") return selectedLocations;
    return singleLocation;
}

MembershipStatus MembershipStatus::fromValue(std::string_view text) {
    return enum_detail::exactly<MembershipStatus>(kStatusValues, text).value_or(active);
}

OrganizationMembershipModel OrganizationMembershipModel::fromJson(const Json& json) {
    if (!json.is_object()) throw json_fields::JsonTypeError("membership", "an object");
    OrganizationMembershipModel m;
    m.id = required(json, {"id"});
    m.userId = required(json, {"userId", "user_id"});
    m.organizationId = required(json, {"organizationId", "organization_id"});
    m.roleType = OrganizationRoleType::fromValue(text(json, {"roleType", "role_type"}).value_or("member"));
    m.roleId = text(json, {"roleId", "role_id"});
    m.status = MembershipStatus::fromValue(text(json, {"membershipStatus", "membership_status"}).value_or("active"));
    m.isCurrent = flag(json, {"isCurrent", "is_current"}, true);
    m.isPrimary = flag(json, {"isPrimary", "is_primary"}, false);
    m.title = text(json, {"title"});
    m.department = text(json, {"department"});
    m.employmentType = enumeration<EmploymentType>(json, {"employmentType", "employment_type"},
                                                   [](const std::string& t) { return EmploymentType::fromValue(t); });
    m.startDate = membershipDate(json, {"startDate", "start_date"});
    m.endDate = membershipDate(json, {"endDate", "end_date"});
    m.verifiedAt = membershipDate(json, {"verifiedAt", "verified_at"});
    m.verifiedBy = text(json, {"verifiedBy", "verified_by"});
    m.createdAt = membershipDate(json, {"createdAt", "created_at"});
    m.updatedAt = membershipDate(json, {"updatedAt", "updated_at"});
    m.specialty = text(json, {"specialty"});
    m.scheduleType = text(json, {"scheduleType", "schedule_type"});
    m.hoursPerWeek = real(json, {"hoursPerWeek", "hours_per_week"});
    m.ftePercentage = real(json, {"ftePercentage", "fte_percentage"});
    m.compensationType = text(json, {"compensationType", "compensation_type"});
    m.baseCompensation = real(json, {"baseCompensation", "base_compensation"});
    m.compensationCurrency = text(json, {"compensationCurrency", "compensation_currency"}).value_or("USD");
    m.hasBenefits = optionalFlag(json, {"hasBenefits", "has_benefits"});
    m.benefitDetails = object(json, {"benefitDetails", "benefit_details"});
    m.ownershipPercentage = real(json, {"ownershipPercentage", "ownership_percentage"});
    m.isManagingPartner = flag(json, {"isManagingPartner", "is_managing_partner"}, false);
    m.votingRights = flag(json, {"votingRights", "voting_rights"}, true);
    m.investmentAmount = real(json, {"investmentAmount", "investment_amount"});
    m.isSeekingOpportunities = flag(json, {"isSeekingOpportunities", "is_seeking_opportunities"}, false);
    m.availableStartDate = membershipDate(json, {"availableStartDate", "available_start_date"});
    m.preferredSchedule = text(json, {"preferredSchedule", "preferred_schedule"});
    m.desiredCompensationRange = text(json, {"desiredCompensationRange", "desired_compensation_range"});
    m.minimumCompensation = real(json, {"minimumCompensation", "minimum_compensation"});
    m.maximumCompensation = real(json, {"maximumCompensation", "maximum_compensation"});
    m.remoteWorkPreference = text(json, {"remoteWorkPreference", "remote_work_preference"});
    m.willingToRelocate = flag(json, {"willingToRelocate", "willing_to_relocate"}, false);
    m.relocationPreferences = object(json, {"relocationPreferences", "relocation_preferences"});
    m.applicationStatus = enumeration<ApplicationStatus>(json, {"applicationStatus", "application_status"},
                                                         [](const std::string& t) { return ApplicationStatus::fromString(t); });
    m.applicationDate = membershipDate(json, {"applicationDate", "application_date"});
    m.lastContactDate = membershipDate(json, {"lastContactDate", "last_contact_date"});
    m.nextStep = text(json, {"nextStep", "next_step"});
    m.nextStepDate = membershipDate(json, {"nextStepDate", "next_step_date"});
    m.preferredContactMethod = text(json, {"preferredContactMethod", "preferred_contact_method"});
    m.contactEmail = text(json, {"contactEmail", "contact_email"});
    m.contactPhone = text(json, {"contactPhone", "contact_phone"});
    m.bestTimeToContact = text(json, {"bestTimeToContact", "best_time_to_contact"});
    m.recruiterNotes = text(json, {"recruiterNotes", "recruiter_notes"});
    m.privateNotes = text(json, {"privateNotes", "private_notes"});
    m.referenceName = text(json, {"referenceName", "reference_name"});
    m.referenceTitle = text(json, {"referenceTitle", "reference_title"});
    m.referenceEmail = text(json, {"referenceEmail", "reference_email"});
    m.referencePhone = text(json, {"referencePhone", "reference_phone"});
    m.referenceRelationship = text(json, {"referenceRelationship", "reference_relationship"});
    m.lastReviewDate = membershipDate(json, {"lastReviewDate", "last_review_date"});
    m.nextReviewDate = membershipDate(json, {"nextReviewDate", "next_review_date"});
    m.performanceRating = real(json, {"performanceRating", "performance_rating"});
    m.isVerifiedExtended = flag(json, {"isVerifiedExtended", "is_verified_extended"}, false);
    m.verifiedDateExtended = membershipDate(json, {"verifiedDateExtended", "verified_date_extended"});
    m.verifiedByExtended = text(json, {"verifiedByExtended", "verified_by_extended"});
    m.verificationMethodExtended = text(json, {"verificationMethodExtended", "verification_method_extended"});
    m.isPublicExtended = flag(json, {"isPublicExtended", "is_public_extended", "isPublic", "is_public"}, true);
    m.displayOnProfileExtended = flag(
        json, {"displayOnProfileExtended", "display_on_profile_extended", "displayOnProfile", "display_on_profile"},
        true);
    m.displayOrderExtended = integer(json, {"displayOrderExtended", "display_order_extended"});
    m.hideFromOrganization = flag(json, {"hideFromOrganization", "hide_from_organization"}, false);
    m.endorsedByOrganization = flag(json, {"endorsedByOrganization", "endorsed_by_organization"}, false);
    m.endorsementDate = membershipDate(json, {"endorsementDate", "endorsement_date"});
    m.endorsementNotes = text(json, {"endorsementNotes", "endorsement_notes"});
    m.tags = tagList(json, "tags");
    m.customFields = customFieldsOf(json);
    std::optional<std::string> scope;
    if (m.customFields)
        if (const Json* s = json_fields::nonNull(*m.customFields, "membership_scope"); s && s->is_string())
            scope = s->get<std::string>();
    if (!scope) scope = text(json, {"membershipScope", "membership_scope"});
    m.membershipScope = MembershipScope::fromString(scope);
    if (const json_fields::Found ids = json_fields::firstNonNull(json, {"selectedLocationIds", "selected_location_ids"})) {
        if (!ids.value->is_array()) throw json_fields::JsonTypeError(ids.key, "a list");
        for (const Json& id : *ids.value) m.selectedLocationIds.push_back(json_fields::asText(id, ids.key));
    }
    // The organization's type, flat or on the nested organization.
    std::optional<std::string> type = text(json, {"organizationType", "organization_type"});
    if (!type)
        if (const Json* org = json_fields::nonNull(json, "organization"))
            type = loose(json_fields::firstNonNull(*org, {"type", "organizationType", "organization_type"}));
    // A private, specialty or group practice; older answers say "practice".
    m.organizationIsPractice = type == "practice" || type == "private_practice" || type == "specialty_practice" ||
                               type == "group_practice";
    return m;
}

std::optional<std::vector<std::string>> OrganizationMembershipModel::inheritedLocations() const {
    if (!customFields) return std::nullopt;
    const Json* list = json_fields::find(*customFields, "inherited_locations");
    if (list == nullptr || !list->is_array()) return std::nullopt;
    return textList(*list);
}

std::vector<std::string> OrganizationMembershipModel::clinicalLocationIds() const {
    if (!customFields) return {};
    const Json* list = json_fields::find(*customFields, "clinical_locations");
    if (list == nullptr || !list->is_array()) return {};
    return textList(*list);
}

std::optional<WorkScheduleModel> OrganizationMembershipModel::workSchedule() const {
    if (!customFields) return std::nullopt;
    const Json* schedule = json_fields::find(*customFields, "work_schedule");
    if (schedule == nullptr || !schedule->is_object()) return std::nullopt;
    try {
        return WorkScheduleModel::fromJson(*schedule);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool OrganizationMembershipModel::showSeparatelyOnTimeline() const {
    if (!customFields) return false;
    const Json* v = json_fields::find(*customFields, "timeline_show_separately");
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

Json OrganizationMembershipModel::toJson() const {
    auto opt = [](const auto& v) -> Json { return v ? Json(*v) : Json(nullptr); };
    auto date = [](const std::optional<platform::DateTime>& d) -> Json {
        return d ? Json(d->toIso8601()) : Json(nullptr);
    };
    auto wire = [](const auto& e) -> Json { return e ? Json(std::string(e->value())) : Json(nullptr); };
    Json j = Json::object();
    j["id"] = id;
    j["user_id"] = userId;
    j["organization_id"] = organizationId;
    j["role_type"] = std::string(roleType.value());
    j["role_id"] = opt(roleId);
    j["membership_status"] = std::string(status.value());
    j["is_current"] = isCurrent;
    j["is_primary"] = isPrimary;
    j["title"] = opt(title);
    j["department"] = opt(department);
    j["employment_type"] = wire(employmentType);
    j["start_date"] = date(startDate);
    j["end_date"] = date(endDate);
    j["verified_at"] = date(verifiedAt);
    j["verified_by"] = opt(verifiedBy);
    j["created_at"] = date(createdAt);
    j["updated_at"] = date(updatedAt);
    j["specialty"] = opt(specialty);
    j["schedule_type"] = opt(scheduleType);
    j["hours_per_week"] = opt(hoursPerWeek);
    j["fte_percentage"] = opt(ftePercentage);
    j["compensation_type"] = opt(compensationType);
    j["base_compensation"] = opt(baseCompensation);
    j["compensation_currency"] = compensationCurrency;
    j["has_benefits"] = opt(hasBenefits);
    j["benefit_details"] = opt(benefitDetails);
    j["ownership_percentage"] = opt(ownershipPercentage);
    j["is_managing_partner"] = isManagingPartner;
    j["voting_rights"] = votingRights;
    j["investment_amount"] = opt(investmentAmount);
    j["is_seeking_opportunities"] = isSeekingOpportunities;
    j["available_start_date"] = date(availableStartDate);
    j["preferred_schedule"] = opt(preferredSchedule);
    j["desired_compensation_range"] = opt(desiredCompensationRange);
    j["minimum_compensation"] = opt(minimumCompensation);
    j["maximum_compensation"] = opt(maximumCompensation);
    j["remote_work_preference"] = opt(remoteWorkPreference);
    j["willing_to_relocate"] = willingToRelocate;
    j["relocation_preferences"] = opt(relocationPreferences);
    j["application_status"] = wire(applicationStatus);
    j["application_date"] = date(applicationDate);
    j["last_contact_date"] = date(lastContactDate);
    j["next_step"] = opt(nextStep);
    j["next_step_date"] = date(nextStepDate);
    j["preferred_contact_method"] = opt(preferredContactMethod);
    j["contact_email"] = opt(contactEmail);
    j["contact_phone"] = opt(contactPhone);
    j["best_time_to_contact"] = opt(bestTimeToContact);
    j["recruiter_notes"] = opt(recruiterNotes);
    j["private_notes"] = opt(privateNotes);
    j["reference_name"] = opt(referenceName);
    j["reference_title"] = opt(referenceTitle);
    j["reference_email"] = opt(referenceEmail);
    j["reference_phone"] = opt(referencePhone);
    j["reference_relationship"] = opt(referenceRelationship);
    j["last_review_date"] = date(lastReviewDate);
    j["next_review_date"] = date(nextReviewDate);
    j["performance_rating"] = opt(performanceRating);
    j["is_verified_extended"] = isVerifiedExtended;
    j["verified_date_extended"] = date(verifiedDateExtended);
    j["verified_by_extended"] = opt(verifiedByExtended);
    j["verification_method_extended"] = opt(verificationMethodExtended);
    j["is_public_extended"] = isPublicExtended;
    j["display_on_profile_extended"] = displayOnProfileExtended;
    j["display_order_extended"] = opt(displayOrderExtended);
    j["hide_from_organization"] = hideFromOrganization;
    j["endorsed_by_organization"] = endorsedByOrganization;
    j["endorsement_date"] = date(endorsementDate);
    j["endorsement_notes"] = opt(endorsementNotes);
    j["tags"] = opt(tags);
    j["custom_fields"] = opt(customFields);
    return j;
}

std::string OrganizationMembershipModel::toString() const {
    return "OrganizationMembershipModel(id: " + id + ", userId: " + userId + ", orgId: " + organizationId +
           ", role: " + std::string(roleType.label()) + ")";
}

std::size_t OrganizationMembershipModel::hashCode() const {
    std::size_t h = 0;
    auto mix = [&h](std::size_t part) { h = platform::hashCombine(h, part); };
    std::hash<std::string> texts;
    auto mixText = [&](const std::optional<std::string>& t) { mix(t ? texts(*t) : 0); };
    auto mixReal = [&](const std::optional<double>& r) { mix(r ? std::hash<double>()(*r) : 0); };
    auto mixDate = [&](const std::optional<platform::DateTime>& d) {
        mix(d ? std::hash<std::int64_t>()(d->microsecondsSinceEpoch()) : 0);
    };
    auto mixObject = [&](const std::optional<Json>& o) { mix(o ? texts(o->dump()) : 0); };
    auto mixFlag = [&](bool b) { mix(b ? 1 : 2); };
    mix(texts(id));
    mix(texts(userId));
    mix(texts(organizationId));
    mix(static_cast<std::size_t>(OrganizationRoleType::Value(roleType)));
    mixText(roleId);
    mix(static_cast<std::size_t>(MembershipStatus::Value(status)));
    mixFlag(isCurrent);
    mixFlag(isPrimary);
    mixText(title);
    mixText(department);
    mix(employmentType ? 1 + static_cast<std::size_t>(EmploymentType::Value(*employmentType)) : 0);
    mixDate(startDate);
    mixDate(endDate);
    mixDate(verifiedAt);
    mixText(verifiedBy);
    mixDate(createdAt);
    mixDate(updatedAt);
    mixText(specialty);
    mixText(scheduleType);
    mixReal(hoursPerWeek);
    mixReal(ftePercentage);
    mixText(compensationType);
    mixReal(baseCompensation);
    mix(texts(compensationCurrency));
    mix(hasBenefits ? (*hasBenefits ? 1 : 2) : 0);
    mixObject(benefitDetails);
    mixReal(ownershipPercentage);
    mixFlag(isManagingPartner);
    mixFlag(votingRights);
    mixReal(investmentAmount);
    mixFlag(isSeekingOpportunities);
    mixDate(availableStartDate);
    mixText(preferredSchedule);
    mixText(desiredCompensationRange);
    mixReal(minimumCompensation);
    mixReal(maximumCompensation);
    mixText(remoteWorkPreference);
    mixFlag(willingToRelocate);
    mixObject(relocationPreferences);
    mix(applicationStatus ? 1 + static_cast<std::size_t>(ApplicationStatus::Value(*applicationStatus)) : 0);
    mixDate(applicationDate);
    mixDate(lastContactDate);
    mixText(nextStep);
    mixDate(nextStepDate);
    mixText(preferredContactMethod);
    mixText(contactEmail);
    mixText(contactPhone);
    mixText(bestTimeToContact);
    mixText(recruiterNotes);
    mixText(privateNotes);
    mixText(referenceName);
    mixText(referenceTitle);
    mixText(referenceEmail);
    mixText(referencePhone);
    mixText(referenceRelationship);
    mixDate(lastReviewDate);
    mixDate(nextReviewDate);
    mixReal(performanceRating);
    mixFlag(isVerifiedExtended);
    mixDate(verifiedDateExtended);
    mixText(verifiedByExtended);
    mixText(verificationMethodExtended);
    mixFlag(isPublicExtended);
    mixFlag(displayOnProfileExtended);
    mix(displayOrderExtended ? std::hash<std::int64_t>()(*displayOrderExtended) : 0);
    mixFlag(hideFromOrganization);
    mixFlag(endorsedByOrganization);
    mixDate(endorsementDate);
    mixText(endorsementNotes);
    mix(tags ? tags->size() + 1 : 0);
    if (tags)
        for (const std::string& tag : *tags) mix(texts(tag));
    mixObject(customFields);
    mix(static_cast<std::size_t>(MembershipScope::Value(membershipScope)));
    for (const std::string& location : selectedLocationIds) mix(texts(location));
    mixFlag(organizationIsPractice);
    return h;
}

}  // namespace quorvane
