#include "app/models/jobs/job_listing.h"

#include <unicode/currunit.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

#include <utility>

#include "app/models/enums/enum_text.h"
#include "app/utils/json_fields.h"
#include "app/utils/json_values.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;
using json_fields::KeyIndex;

struct WireEntry {
    std::string_view wire;
    std::string_view label;
};

constexpr std::array<WireEntry, JobRole::count> kRoleEntries{{
    {"associate", "Associate dentist"},
    {"specialist", "Specialist"},
    {"hygienist", "Hygienist"},
    {"assistant", "Dental assistant"},
    {"front_desk", "Front desk"},
    {"faculty", "Faculty"},
    {"residency", "Residency"},
}};
constexpr std::array<WireEntry, JobEmploymentType::count> kEmploymentEntries{{
    {"full_time", "Full time"},
    {"part_time", "Part time"},
    {"contract", "Contract"},
    {"per_diem", "Per diem"},
    {"temporary", "Temporary"},
}};
constexpr std::array<WireEntry, JobWorkplace::count> kWorkplaceEntries{{
    {"in_person", "In person"},
    {"hybrid", "Hybrid"},
    {"remote", "Remote"},
}};
constexpr std::array<WireEntry, JobPayPeriod::count> kPayPeriodEntries{{
    {"hour", "an hour"},
    {"day", "a day"},
    {"year", "a year"},
}};
constexpr std::array<WireEntry, JobApplyMethod::count> kApplyEntries{{
    {"in_app", "I'm interested (in Quorvane)"},
    {"external", "On our website"},
}};

template <class E, std::size_t N>
std::optional<E> jobEnumFromWire(const std::array<WireEntry, N>& entries, std::optional<std::string_view> text) {
    return enum_detail::exactly<E>(enum_detail::column(entries, &WireEntry::wire), text);
}

template <class E>
std::size_t jobEnumIndex(E value) {
    return static_cast<std::size_t>(static_cast<typename E::Value>(value));
}

// Text under `key`: absent or null gives none, another kind fails the read.
std::optional<std::string> listingText(const KeyIndex& keys, const char* key) {
    return json_fields::optText(json_fields::firstNonNull(keys, {key}));
}
bool listingFlag(const KeyIndex& keys, const char* key) {
    return json_fields::optFlag(json_fields::firstNonNull(keys, {key})).value_or(false);
}

std::string usDollars(std::int64_t amount) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit usd(u"USD", status);
    icu::UnicodeString formatted;
    if (U_SUCCESS(status)) {
        formatted = icu::number::NumberFormatter::withLocale(icu::Locale("en_US"))
                        .unit(usd)
                        .precision(icu::number::Precision::integer())
                        .formatInt(amount, status)
                        .toString(status);
    }
    if (U_FAILURE(status)) return "$" + std::to_string(amount);
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

}  // namespace

std::string_view JobRole::wire() const noexcept { return kRoleEntries[jobEnumIndex(*this)].wire; }
std::string_view JobRole::label() const noexcept { return kRoleEntries[jobEnumIndex(*this)].label; }
const std::array<JobRole, JobRole::count>& JobRole::values() {
    return enum_detail::kAllValues<JobRole>;
}
JobRole JobRole::fromWire(std::optional<std::string_view> text) {
    return jobEnumFromWire<JobRole>(kRoleEntries, text).value_or(associate);
}

std::string_view JobEmploymentType::wire() const noexcept { return kEmploymentEntries[jobEnumIndex(*this)].wire; }
std::string_view JobEmploymentType::label() const noexcept { return kEmploymentEntries[jobEnumIndex(*this)].label; }
const std::array<JobEmploymentType, JobEmploymentType::count>& JobEmploymentType::values() {
    return enum_detail::kAllValues<JobEmploymentType>;
}
JobEmploymentType JobEmploymentType::fromWire(std::optional<std::string_view> text) {
    return jobEnumFromWire<JobEmploymentType>(kEmploymentEntries, text).value_or(fullTime);
}

std::string_view JobWorkplace::wire() const noexcept { return kWorkplaceEntries[jobEnumIndex(*this)].wire; }
std::string_view JobWorkplace::label() const noexcept { return kWorkplaceEntries[jobEnumIndex(*this)].label; }
const std::array<JobWorkplace, JobWorkplace::count>& JobWorkplace::values() {
    return enum_detail::kAllValues<JobWorkplace>;
}
JobWorkplace JobWorkplace::fromWire(std::optional<std::string_view> text) {
    return jobEnumFromWire<JobWorkplace>(kWorkplaceEntries, text).value_or(inPerson);
}

std::string_view JobPayPeriod::wire() const noexcept { return kPayPeriodEntries[jobEnumIndex(*this)].wire; }
std::string_view JobPayPeriod::label() const noexcept { return kPayPeriodEntries[jobEnumIndex(*this)].label; }
const std::array<JobPayPeriod, JobPayPeriod::count>& JobPayPeriod::values() {
    return enum_detail::kAllValues<JobPayPeriod>;
}
std::optional<JobPayPeriod> JobPayPeriod::fromWire(std::optional<std::string_view> text) {
    return jobEnumFromWire<JobPayPeriod>(kPayPeriodEntries, text);
}

std::string_view JobApplyMethod::wire() const noexcept { return kApplyEntries[jobEnumIndex(*this)].wire; }
std::string_view JobApplyMethod::label() const noexcept { return kApplyEntries[jobEnumIndex(*this)].label; }
const std::array<JobApplyMethod, JobApplyMethod::count>& JobApplyMethod::values() {
    return enum_detail::kAllValues<JobApplyMethod>;
}
JobApplyMethod JobApplyMethod::fromWire(std::optional<std::string_view> text) {
    return jobEnumFromWire<JobApplyMethod>(kApplyEntries, text).value_or(inApp);
}

std::optional<std::string> formatJobPay(std::optional<std::int64_t> minimum, std::optional<std::int64_t> maximum,
                                        std::optional<JobPayPeriod> period) {
    if (!minimum && !maximum) return std::nullopt;
    const std::string per = " " + std::string(period.value_or(JobPayPeriod::year).label());
    if (!minimum) return "Up to " + usDollars(*maximum) + per;
    if (!maximum) return "From " + usDollars(*minimum) + per;
    if (*minimum == *maximum) return usDollars(*minimum) + per;
    return usDollars(*minimum) + " to " + usDollars(*maximum) + per;
}

JobListing JobListing::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("listing", "an object");
    const KeyIndex keys(json);
    using json_fields::find;
    JobListing l;
    {
        const Json* id = find(keys, "id");
        if (id == nullptr) throw json_fields::JsonTypeError("id", "present");
        l.id = json_fields::asText(*id, "id");
    }
    l.posterId = listingText(keys, "posterId");
    l.posterName = listingText(keys, "posterName");
    l.spaceId = listingText(keys, "spaceId");
    l.spaceName = listingText(keys, "spaceName");
    l.practiceName = listingText(keys, "practiceName");
    l.organizationName = listingText(keys, "organizationName");
    l.title = listingText(keys, "title");
    l.role = JobRole::fromWire(listingText(keys, "role"));
    if (const Json* specialty = find(keys, "specialty"); specialty != nullptr && specialty->is_string()) {
        l.specialty = JobPosition::fromJson(specialty->get_ref<const std::string&>());
    }
    l.workplace = JobWorkplace::fromWire(listingText(keys, "workplace"));
    l.city = listingText(keys, "city");
    l.state = listingText(keys, "state");
    l.metroKey = listingText(keys, "metroKey");
    l.latitude = json_fields::_double(find(keys, "latitude"));
    l.longitude = json_fields::_double(find(keys, "longitude"));
    l.employmentType = JobEmploymentType::fromWire(listingText(keys, "employmentType"));
    l.compensationMin = json_fields::_int(find(keys, "compensationMin"));
    l.compensationMax = json_fields::_int(find(keys, "compensationMax"));
    l.compensationPeriod = JobPayPeriod::fromWire(listingText(keys, "compensationPeriod"));
    l.description = listingText(keys, "description").value_or("");
    l.applyMethod = JobApplyMethod::fromWire(listingText(keys, "applyMethod"));
    l.applyUrl = listingText(keys, "applyUrl");
    l.status = listingText(keys, "status").value_or("open");
    l.isExpired = listingFlag(keys, "isExpired");
    l.isFeatured = listingFlag(keys, "isFeatured");
    const platform::DateTime now = clock.now();
    l.expiresAt = json_fields::_date(find(keys, "expiresAt")).value_or(now);
    l.createdAt = json_fields::_date(find(keys, "createdAt")).value_or(now);
    l.viewerIsOwner = listingFlag(keys, "viewerIsOwner");
    l.viewerCanModerate = listingFlag(keys, "viewerCanModerate");
    l.viewerInterested = listingFlag(keys, "viewerInterested");
    l.interestCount = json_fields::_int(find(keys, "interestCount"));
    l.networkNearbyCount = json_fields::_int(find(keys, "networkNearbyCount"));
    l.networkNearbyFewerThan = json_fields::_int(find(keys, "networkNearbyFewerThan"));
    return l;
}

std::string JobListing::statusLabel() const {
    if (isRemoved()) return "Removed by Quorvane";
    if (isClosed()) return "Closed";
    if (isExpired) return "Expired";
    return "Open";
}

std::string JobListing::headline() const {
    if (title) {
        std::string trimmed = platform::asciiTrim(*title);
        if (!trimmed.empty()) return trimmed;
    }
    if (role == JobRole::specialist && specialty) return std::string(specialty->label());
    return std::string(role.label());
}

std::string JobListing::placeLabel() const {
    std::string base;
    if (city) base = *city;
    if (state) base = city ? base + ", " + *state : *state;
    switch (workplace) {
        case JobWorkplace::inPerson: return base;
        case JobWorkplace::hybrid: return base.empty() ? "Hybrid" : base + " (hybrid)";
        case JobWorkplace::remote: return base.empty() ? "Remote" : "Remote (" + base + ")";
    }
    return base;
}

std::optional<std::string> JobListing::networkNearbyLabel() const {
    if (networkNearbyCount && *networkNearbyCount >= 3) {
        return std::to_string(*networkNearbyCount) + " people in your network are near this job";
    }
    std::optional<std::int64_t> bound = networkNearbyFewerThan;
    if (!bound && networkNearbyCount) bound = 3;
    if (!bound) return std::nullopt;
    return "Fewer than " + std::to_string(*bound) + " people in your network are near this job";
}

}  // namespace quorvane
