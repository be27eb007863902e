#include "app/models/enums/job_position.h"

#include <nlohmann/json.hpp>

#include <map>
#include <ostream>

#include "app/models/enums/enum_text.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

struct JobPositionRow {
    std::string_view name;
    std::string_view label;
};

constexpr std::array<JobPositionRow, JobPosition::count> kJobPositionRows = {{
    {"endodontist", "Endodontist"},
    {"generalDentist", "General Dentist"},
    {"dentist", "Dentist"},
    {"oralSurgeon", "Oral and Maxillofacial Surgeon"},
    {"orthodontist", "Orthodontist"},
    {"pediatricDentist", "Pediatric Dentist"},
    {"periodontist", "Periodontist"},
    {"prosthodontist", "Prosthodontist"},
    {"dentalAnesthesiologist", "Dental Anesthesiologist"},
    {"oralMedicineSpecialist", "Oral Medicine Specialist"},
    {"oralPathologist", "Oral and Maxillofacial Pathologist"},
    {"oralRadiologist", "Oral and Maxillofacial Radiologist"},
    {"dentalPublicHealthSpecialist", "Dental Public Health Specialist"},
    {"orofacialPainSpecialist", "Orofacial Pain Specialist"},
    {"dentalStudent", "Dental Student"},
    {"dentalResident", "Dental Resident"},
    {"dentalStaff", "Dental Staff"},
    {"aiDentalAssistant", "AI Dental Assistant"},
    {"other", "Other"},
}};
static_assert(static_cast<std::size_t>(JobPosition::other) + 1 == JobPosition::count);

constexpr bool specialist(JobPosition::Value v) {
    switch (v) {
        case JobPosition::endodontist:
        case JobPosition::oralSurgeon:
        case JobPosition::orthodontist:
        case JobPosition::pediatricDentist:
        case JobPosition::periodontist:
        case JobPosition::prosthodontist:
        case JobPosition::dentalAnesthesiologist:
        case JobPosition::oralMedicineSpecialist:
        case JobPosition::oralPathologist:
        case JobPosition::oralRadiologist:
        case JobPosition::dentalPublicHealthSpecialist:
        case JobPosition::orofacialPainSpecialist:
            return true;
        default:
            return false;
    }
}

// Lower-cased, with every white space, underscore and hyphen removed.
std::string compact(std::string_view text) {
    std::string kept;
    for (const std::string& cp : text::codePoints(text)) {
        if (cp == "_" || cp == "-" || text::isBlank(cp)) continue;
        kept += cp;
    }
    return text::toLower(kept);
}

const std::map<std::string, JobPosition, std::less<>>& compactNames() {
    static const auto table = [] {
        std::map<std::string, JobPosition, std::less<>> out;
        for (JobPosition p : JobPosition::values()) out.emplace(compact(p.name()), p);
        return out;
    }();
    return table;
}

}  // namespace

std::string_view JobPosition::name() const noexcept { return kJobPositionRows[index()].name; }
std::string_view JobPosition::label() const noexcept { return kJobPositionRows[index()].label; }
std::string JobPosition::toString() const { return enum_detail::qualifiedName("JobPosition", name()); }

bool JobPosition::isSpecialist() const noexcept { return specialist(value_); }

bool JobPosition::isLicensedDentist() const noexcept {
    return specialist(value_) || value_ == generalDentist || value_ == dentist;
}

bool JobPosition::isDisplaySpecialty() const noexcept { return isLicensedDentist(); }

const std::array<JobPosition, JobPosition::count>& JobPosition::values() {
    return enum_detail::kAllValues<JobPosition>;
}

const std::vector<JobPosition>& JobPosition::specialists() {
    static const auto list = [] {
        std::vector<JobPosition> out;
        for (JobPosition p : values()) {
            if (p.isSpecialist()) out.push_back(p);
        }
        return out;
    }();
    return list;
}

const std::vector<JobPosition>& JobPosition::displaySpecialties() {
    static const auto list = [] {
        std::vector<JobPosition> out = {dentist, generalDentist};
        out.insert(out.end(), specialists().begin(), specialists().end());
        return out;
    }();
    return list;
}

JobPosition JobPosition::fromJson(std::optional<std::string_view> raw) {
    if (!raw) return other;
    const std::string trimmed = text::trim(*raw);
    if (trimmed.empty()) return other;
    for (const JobPositionRow& row : kJobPositionRows) {
        if (row.name == trimmed) return values()[&row - kJobPositionRows.data()];
    }
    const std::string lower = text::toLower(trimmed);
    for (const JobPositionRow& row : kJobPositionRows) {
        if (row.name == lower) return values()[&row - kJobPositionRows.data()];
    }
    for (const JobPositionRow& row : kJobPositionRows) {
        if (text::toLower(row.label) == lower) return values()[&row - kJobPositionRows.data()];
    }
    if (lower == "oral surgeon") return oralSurgeon;
    const auto& table = compactNames();
    if (auto it = table.find(compact(trimmed)); it != table.end()) return it->second;
    return other;
}

std::optional<JobPosition> JobPosition::tryParse(std::optional<std::string_view> text) {
    const JobPosition p = fromJson(text);
    if (p == other) return std::nullopt;
    return p;
}

std::optional<JobPosition> JobPosition::displaySpecialtyFromJson(const nlohmann::ordered_json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string trimmed = text::trim(value.get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    const JobPosition p = fromJson(trimmed);
    if (!p.isDisplaySpecialty()) return std::nullopt;
    return p;
}

std::ostream& operator<<(std::ostream& os, JobPosition value) { return os << value.toString(); }

}  // namespace quorvane
