#include "app/models/user/canonical_user_field.h"

namespace quorvane {

const std::vector<CanonicalUserField>& CanonicalUserField::registry() {
    using S = FieldStage;
    using T = FieldType;
    static const std::vector<CanonicalUserField> entries = {
        {"email", "email", "Email", {}, S::requiredAtSignup, T::email, {}},
        {"password", "pass", "Password", {}, S::requiredAtSignup, T::password, {}},
        {"firstName", "first_name", "First name", {}, S::requiredAtSignup, T::text, {}},
        {"lastName", "last_name", "Last name", {}, S::requiredAtSignup, T::text, {}},
        {"phone", "phone", "Phone", {}, S::requiredAtSignup, T::phone, {}},
        {"jobPosition", "job_position", "I am a\u2026", {}, S::requiredAtSignup, T::dropdown, {}},
        {"dentalSchoolId", "dental_school_id", "Dental school", {}, S::requiredAtSignup, T::autocomplete, {}},
        {"graduationYear", "graduation_year", "Graduation year", {}, S::requiredAtSignup, T::integer, {}},
        {"facultyMember", "faculty_member", "I am a faculty member", {}, S::optionalAtSignup, T::boolean, {}},
        {"practiceOwner", "practice_owner", "I own a practice", {}, S::optionalAtSignup, T::boolean, {}},
        {"preferredFirstName", "preferred_first_name", "Preferred first name", {}, S::profileEditOnly, T::text, {}},
        {"secondaryEmail", "secondary_email", "Secondary email", {}, S::profileEditOnly, T::email, {}},
        {"bio", "bio", "Bio", "A short professional summary", S::profileEditOnly, T::text, {}},
        {"npi", "npi", "NPI", {}, S::profileEditOnly, T::text, {}},
        {"practiceName", "practice_name", "Practice name", {}, S::profileEditOnly, T::text, {}},
        {"yearsInPractice", "years_in_practice", "Years in practice", {}, S::profileEditOnly, T::integer, {}},
        {"residencyProgram", "residency_program", "Residency program", {}, S::profileEditOnly, T::text, {}},
        {"residencyGraduationYear", "residency_graduation_year", "Residency graduation year", {}, S::profileEditOnly,
         T::integer, {}},
        {"city", "city", "City", {}, S::profileEditOnly, T::text, {}},
        {"state", "state", "State", {}, S::profileEditOnly, T::text, {}},
        {"professionalRoles", "professional_roles", "What do you do?", {}, S::optionalAtSignup, T::dropdown, {}},
        {"goals", "goals", "What do you want help with?", {}, S::optionalAtSignup, T::dropdown, {}},
        {"aboutYouCompletedAt", "about_you_completed_at", "About you completed", {}, S::optionalAtSignup, T::text, {}},
        {"aboutYouDismissedAt", "about_you_dismissed_at", "About you dismissed", {}, S::optionalAtSignup, T::text, {}},
        {"associate", "associate", "(legacy)", {}, S::deprecated, T::boolean, {}},
        {"programDirector", "program_director", "(legacy)", {}, S::deprecated, T::boolean, {}},
        {"researcher", "researcher", "(legacy)", {}, S::deprecated, T::boolean, {}},
    };
    return entries;
}

const CanonicalUserField* fieldByZephName(std::string_view name) {
    for (const auto& entry : CanonicalUserField::registry()) {
        if (entry.zephName == name) return &entry;
    }
    return nullptr;
}

}  // namespace quorvane
