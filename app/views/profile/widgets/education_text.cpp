#include "app/views/profile/widgets/education_text.h"

#include <array>
#include <utility>

#include "app/models/credential/credential_model.h"
#include "app/models/user/user_model.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

using EducationPair = std::pair<const char*, const char*>;

constexpr std::array<EducationPair, 35> kInstitutionShortNames = {{
    {"University of North Carolina", "UNC"},
    {"University of North Carolina at Chapel Hill", "UNC"},
    {"University of Southern California", "USC"},
    {"University of California Los Angeles", "UCLA"},
    {"University of California San Francisco", "UCSF"},
    {"University of Michigan", "U of M"},
    {"University of Pennsylvania", "Penn"},
    {"Harvard University", "Harvard"},
    {"Columbia University", "Columbia"},
    {"New York University", "NYU"},
    {"University of Texas", "UT"},
    {"University of Florida", "UF"},
    {"Ohio State University", "OSU"},
    {"University of Pittsburgh", "Pitt"},
    {"Tufts University", "Tufts"},
    {"Boston University", "BU"},
    {"University of Maryland", "UMD"},
    {"Virginia Commonwealth University", "VCU"},
    {"University of Iowa", "Iowa"},
    {"University of Minnesota", "UMN"},
    {"University of Washington", "UW"},
    {"Loma Linda University", "LLU"},
    {"Case Western Reserve University", "Case Western"},
    {"Indiana University", "IU"},
    {"University of Illinois", "UIC"},
    {"University of Colorado", "CU"},
    {"University of Connecticut", "UConn"},
    {"University of Louisville", "UofL"},
    {"Louisiana State University", "LSU"},
    {"Medical University of South Carolina", "MUSC"},
    {"University of Alabama", "UAB"},
    {"University at Buffalo", "UB"},
    {"Stony Brook University", "Stony Brook"},
    {"Temple University", "Temple"},
    {"Rutgers University", "Rutgers"},
}};

constexpr std::array<EducationPair, 16> kSpecialtyShortNames = {{
    {"Endodontics", "Endo"},
    {"Orthodontics", "Ortho"},
    {"Periodontics", "Perio"},
    {"Prosthodontics", "Prosth"},
    {"Pediatric Dentistry", "Pedo"},
    {"Oral Surgery", "OMS"},
    {"Oral & Maxillofacial Surgery", "OMS"},
    {"Dental Anesthesiology", "Anesth"},
    {"Oral Pathology", "Path"},
    {"Oral & Maxillofacial Pathology", "Path"},
    {"Oral Radiology", "Rad"},
    {"Oral & Maxillofacial Radiology", "Rad"},
    {"Public Health Dentistry", "DPH"},
    {"Public Health", "DPH"},
    {"AEGD", "AEGD"},
    {"GPR", "GPR"},
}};

constexpr std::array<const char*, 15> kDmdSchools = {
    "Harvard",         "Penn",          "University of Pennsylvania", "Tufts",          "Boston University",
    "University of Connecticut", "Case Western", "University of Pittsburgh", "University of Louisville",
    "University of Alabama", "University of Florida", "Nova Southeastern", "Temple", "Rutgers", "LECOM"};

std::string educationLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void educationReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Characters, not bytes: names are UTF-8.
std::size_t educationLength(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string educationPrefix(const std::string& text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == characters) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

bool educationEndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string abbreviateInstitution(const std::string& name) {
    for (const auto& [key, shortName] : kInstitutionShortNames)
        if (name.find(key) != std::string::npos) return shortName;
    if (educationLength(name) <= 20) return name;
    std::string out = name;
    educationReplaceAll(out, "University", "U");
    for (const char* phrase : {"School of Dentistry", "College of Dentistry", "School of Dental Medicine"})
        educationReplaceAll(out, phrase, "");
    return platform::asciiTrim(out);
}

std::string abbreviateSpecialty(const std::string& name) {
    for (const auto& [key, shortName] : kSpecialtyShortNames)
        if (name == key) return shortName;
    const std::string lower = educationLower(name);
    for (const auto& [key, shortName] : kSpecialtyShortNames)
        if (lower.find(educationLower(key)) != std::string::npos) return shortName;
    if (educationLength(name) <= 8) return name;
    return educationPrefix(name, 6);
}

std::string residencyInstitution(const std::string& label) {
    for (const auto& [key, shortName] : kSpecialtyShortNames) {
        const std::size_t at = label.find(key);
        if (at == std::string::npos || at == 0) continue;
        std::string before = platform::asciiTrim(label.substr(0, at));
        for (const char* dash : {"-", "\u2013", "\u2014"}) {
            if (educationEndsWith(before, dash)) {
                before = platform::asciiTrim(before.substr(0, before.size() - std::string(dash).size()));
                break;
            }
        }
        if (educationEndsWith(before, ",")) before = platform::asciiTrim(before.substr(0, before.size() - 1));
        return abbreviateInstitution(platform::asciiTrim(before));
    }
    return abbreviateInstitution(label);
}

std::string residencyBadgeTextOfLabel(const std::string& label) {
    return residencyInstitution(label) + " " + abbreviateSpecialty(label);
}

std::string residencyBadgeText(ResidencyProgram program) { return residencyBadgeTextOfLabel(std::string(program.label())); }

std::string inferDegreeFromSchool(const std::string& school) {
    const std::string lower = educationLower(school);
    for (const char* name : kDmdSchools)
        if (lower.find(educationLower(name)) != std::string::npos) return "DMD";
    return "DDS";
}

std::string dentalDegreeDisplay(const std::string& school, const std::optional<std::string>& degree) {
    return abbreviateInstitution(school) + " " + (degree ? *degree : inferDegreeFromSchool(school));
}

std::optional<std::string> primaryDentalDegree(const std::vector<CredentialModel>& credentials) {
    for (const auto& c : credentials) {
        if (c.credentialType != "degree") continue;
        std::string form;
        for (char ch : c.credentialValue) {
            if (ch == '.') continue;
            form += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        }
        if (form == "DDS" || form == "DMD") return form;
    }
    return std::nullopt;
}

std::optional<std::int64_t> residencyYearForStat(const UserModel& member) {
    const auto& primary = member.residencyGraduationYear;
    const auto& additional = member.additionalResidencyGraduationYear;
    const std::string basis = member.residencyYearsBasis.value_or("");
    if (basis == "primary") return primary ? primary : additional;
    if (basis == "additional") return additional ? additional : primary;
    if (primary && additional) return std::max(*primary, *additional);
    return primary ? primary : additional;
}

}  // namespace quorvane
