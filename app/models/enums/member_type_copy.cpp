#include "app/models/enums/member_type_copy.h"

#include <ostream>

#include "app/models/enums/enum_text.h"
#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

struct MemberTypeCopyRow {
    std::string_view name;
    std::string_view code;
    std::string_view label;
    std::string_view joiningAs;
    std::string_view noteSuffix;  // empty: none
    NpiPolicy npiPolicy;
    bool licensedClinician;
    bool facultyType;
};

constexpr std::array<MemberTypeCopyRow, MemberTypeCopy::count> kMemberTypeCopyRows = {{
    {"dentalStudent", "dental_student", "Dental student", "a Dental student", "as a student", NpiPolicy::notAsked,
     false, false},
    {"dentalResident", "dental_resident", "Dental resident", "a Dental resident", "as a resident",
     NpiPolicy::encouraged, false, false},
    {"dentist", "dentist", "Dentist", "a clinician", {}, NpiPolicy::required, true, false},
    {"faculty", "faculty", "Faculty", "Faculty", "as a faculty member", NpiPolicy::optional, false, true},
    {"dentalStaff", "dental_staff", "Dental staff", "Dental staff", "as a staff member", NpiPolicy::optional, false,
     false},
    {"specialist", "specialist", "Specialist", "a clinician", {}, NpiPolicy::required, true, false},
    {"dentalHygienist", "dental_hygienist", "Dental hygienist", "a clinician", {}, NpiPolicy::optional, true, false},
}};
static_assert(static_cast<std::size_t>(MemberTypeCopy::dentalHygienist) + 1 == MemberTypeCopy::count);

}  // namespace

std::string_view MemberTypeCopy::name() const noexcept { return kMemberTypeCopyRows[index()].name; }
std::string_view MemberTypeCopy::code() const noexcept { return kMemberTypeCopyRows[index()].code; }
std::string_view MemberTypeCopy::label() const noexcept { return kMemberTypeCopyRows[index()].label; }
std::string_view MemberTypeCopy::joiningAs() const noexcept { return kMemberTypeCopyRows[index()].joiningAs; }

std::optional<std::string_view> MemberTypeCopy::noteSuffix() const noexcept {
    const std::string_view suffix = kMemberTypeCopyRows[index()].noteSuffix;
    if (suffix.empty()) return std::nullopt;
    return suffix;
}

NpiPolicy MemberTypeCopy::npiPolicy() const noexcept { return kMemberTypeCopyRows[index()].npiPolicy; }
bool MemberTypeCopy::licensedClinician() const noexcept { return kMemberTypeCopyRows[index()].licensedClinician; }
bool MemberTypeCopy::facultyType() const noexcept { return kMemberTypeCopyRows[index()].facultyType; }
std::string MemberTypeCopy::toString() const { return enum_detail::qualifiedName("MemberTypeCopy", name()); }

const std::array<MemberTypeCopy, MemberTypeCopy::count>& MemberTypeCopy::values() {
    return enum_detail::kAllValues<MemberTypeCopy>;
}

std::optional<MemberTypeCopy> MemberTypeCopy::fromCode(std::optional<std::string_view> raw) {
    if (!raw) return std::nullopt;
    const std::string code = text::toLower(text::trim(*raw));
    if (code.empty()) return std::nullopt;
    for (MemberTypeCopy type : values()) {
        if (type.code() == code) return type;
    }
    return std::nullopt;
}

std::string defaultInviteNote(std::optional<std::string_view> firstName, std::optional<MemberTypeCopy> memberType,
                              std::string_view spaceName) {
    const std::string name = firstName ? text::trim(*firstName) : std::string();
    const std::string space = text::trim(spaceName);
    std::string note = "Hi ";
    note += name.empty() ? "there" : name;
    note += ", you've been invited to join ";
    note += space.empty() ? "a space" : space;
    note += " on Quorvane";
    if (memberType) {
        if (const auto suffix = memberType->noteSuffix()) {
            note += ' ';
            note += *suffix;
        }
    }
    note += ". Click the link to set up your account and join.";
    return note;
}

std::ostream& operator<<(std::ostream& os, MemberTypeCopy value) { return os << value.toString(); }

}  // namespace quorvane
