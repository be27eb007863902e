#include "app/views/network/shared_training.h"

#include <map>

#include "app/models/enums/job_position.h"
#include "app/models/enums/residency_program.h"
#include "app/utils/unicode_text.h"
#include "app/views/profile/widgets/education_text.h"

namespace quorvane {
namespace {

// A programme counts when it names a known one other than `other`.
std::optional<ResidencyProgram> countingProgram(const std::optional<std::string>& stored) {
    auto program = ResidencyProgram::fromJson(stored);
    if (!program || *program == ResidencyProgram::other) return std::nullopt;
    return program;
}

std::optional<int> classYear(const std::optional<std::int64_t>& year) {
    if (!year) return std::nullopt;
    return static_cast<int>(*year);
}

}  // namespace

std::optional<SharedTraining> SharedTraining::between(const UserModel& member, const UserModel& viewer) {
    std::map<std::string, std::optional<std::int64_t>> viewerYears;
    if (countingProgram(viewer.residencyProgram)) viewerYears[*viewer.residencyProgram] = viewer.residencyGraduationYear;
    if (countingProgram(viewer.additionalResidencyProgram))
        viewerYears[*viewer.additionalResidencyProgram] = viewer.additionalResidencyGraduationYear;
    const std::pair<const std::optional<std::string>*, const std::optional<std::int64_t>*> memberPrograms[] = {
        {&member.residencyProgram, &member.residencyGraduationYear},
        {&member.additionalResidencyProgram, &member.additionalResidencyGraduationYear}};
    for (const auto& [stored, year] : memberPrograms) {
        auto program = countingProgram(*stored);
        if (!program) continue;
        auto viewerYear = viewerYears.find(**stored);
        if (viewerYear == viewerYears.end()) continue;
        const std::string badge = residencyBadgeText(*program);
        const bool sameClass = year->has_value() && *year == viewerYear->second;
        std::string line = sameClass ? "You were residents together at " + badge + " (" + std::to_string(**year) + ")"
                                     : "You both trained at " + badge;
        return SharedTraining{std::move(line), NetworkQuery::residency(*program, classYear(*year))};
    }
    const std::string schoolId = member.dentalSchoolId.value_or("");
    if (!schoolId.empty() && schoolId == viewer.dentalSchoolId.value_or("")) {
        const std::string name = member.dentalSchool.value_or("");
        const std::string school = name.empty() ? "the same school" : abbreviateInstitution(name);
        const bool sameClass = member.graduationYear && member.graduationYear == viewer.graduationYear;
        std::string line = sameClass ? "Classmates at " + school + ", class of " + std::to_string(*member.graduationYear)
                                     : "You both went to " + school;
        return SharedTraining{std::move(line),
                              NetworkQuery::school(schoolId, member.dentalSchool, classYear(member.graduationYear))};
    }
    return std::nullopt;
}

std::vector<std::string> discoverableAttributeLabels(const UserModel& member) {
    std::vector<std::string> out;
    for (const auto* stored : {&member.residencyProgram, &member.additionalResidencyProgram}) {
        if (auto program = countingProgram(*stored)) {
            const std::string label(program->label());
            out.push_back(residencyInstitution(label) + " " + abbreviateSpecialty(label));
        }
    }
    const std::string school = text::trim(member.dentalSchool.value_or(""));
    if (!school.empty()) out.push_back(abbreviateInstitution(school));
    const JobPosition specialty = member.displaySpecialty.value_or(JobPosition::fromJson(member.jobPos));
    if (NetworkQuery::isSpecialtyCohort(specialty)) out.emplace_back(specialty.label());
    const std::string city = text::trim(member.city.value_or(""));
    if (!city.empty()) {
        const std::string state = text::trim(member.state.value_or(""));
        out.push_back(state.empty() ? city : city + ", " + state);
    }
    return out;
}

}  // namespace quorvane
