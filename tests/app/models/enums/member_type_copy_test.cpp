#include <gtest/gtest.h>

#include "app/models/enums/member_type_copy.h"

using quorvane::defaultInviteNote;
using quorvane::MemberTypeCopy;
using quorvane::NpiPolicy;
using Text = std::optional<std::string_view>;

namespace {

TEST(MemberTypeCopy, EveryCodeParsesBack) {
    ASSERT_EQ(MemberTypeCopy::values().size(), 7u);
    for (MemberTypeCopy t : MemberTypeCopy::values()) {
        EXPECT_EQ(MemberTypeCopy::fromCode(t.code()), t) << t;
    }
}

TEST(MemberTypeCopy, FromCode) {
    struct Case {
        Text text;
        std::optional<MemberTypeCopy> expected;
    };
    const Case cases[] = {
        {"  Dental_Student ", MemberTypeCopy::dentalStudent},
        {"DENTIST", MemberTypeCopy::dentist},
        {"student", std::nullopt},
        {"dentalStudent", std::nullopt},
        {"dental student", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemberTypeCopy::fromCode(c.text), c.expected) << (c.text ? *c.text : "<null>");
    }
}

TEST(MemberTypeCopy, Copy) {
    struct Row {
        MemberTypeCopy type;
        std::string_view code, label, joiningAs;
        std::optional<std::string_view> suffix;
        NpiPolicy npi;
        bool licensed, faculty;
    };
    const Row rows[] = {
        {MemberTypeCopy::dentalStudent, "dental_student", "Dental student", "a Dental student", "as a student",
         NpiPolicy::notAsked, false, false},
        {MemberTypeCopy::dentalResident, "dental_resident", "Dental resident", "a Dental resident", "as a resident",
         NpiPolicy::encouraged, false, false},
        {MemberTypeCopy::dentist, "dentist", "Dentist", "a clinician", std::nullopt, NpiPolicy::required, true, false},
        {MemberTypeCopy::faculty, "faculty", "Faculty", "Faculty", "as a faculty member", NpiPolicy::optional, false,
         true},
        {MemberTypeCopy::dentalStaff, "dental_staff", "Dental staff", "Dental staff", "as a staff member",
         NpiPolicy::optional, false, false},
        {MemberTypeCopy::specialist, "specialist", "Specialist", "a clinician", std::nullopt, NpiPolicy::required,
         true, false},
        {MemberTypeCopy::dentalHygienist, "dental_hygienist", "Dental hygienist", "a clinician", std::nullopt,
         NpiPolicy::optional, true, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.type.code(), r.code);
        EXPECT_EQ(r.type.label(), r.label);
        EXPECT_EQ(r.type.joiningAs(), r.joiningAs);
        EXPECT_EQ(r.type.noteSuffix(), r.suffix) << r.type;
        EXPECT_EQ(r.type.npiPolicy(), r.npi) << r.type;
        EXPECT_EQ(r.type.licensedClinician(), r.licensed) << r.type;
        EXPECT_EQ(r.type.facultyType(), r.faculty) << r.type;
    }
}

TEST(MemberTypeCopy, DefaultInviteNote) {
    struct Case {
        Text firstName;
        std::optional<MemberTypeCopy> type;
        std::string_view space;
        std::string_view note;
    };
    const Case cases[] = {
        {"Ana", MemberTypeCopy::dentalStudent, "Ortho Club",
         "Hi Ana, you've been invited to join Ortho Club on Quorvane as a student. Click the link to set up your "
         "account and join."},
        {std::nullopt, MemberTypeCopy::dentist, "",
         "Hi there, you've been invited to join a space on Quorvane. Click the link to set up your account and join."},
        {"  Ben ", std::nullopt, "  Perio Circle ",
         "Hi Ben, you've been invited to join Perio Circle on Quorvane. Click the link to set up your account and "
         "join."},
        {"   ", MemberTypeCopy::faculty, "   ",
         "Hi there, you've been invited to join a space on Quorvane as a faculty member. Click the link to set up "
         "your account and join."},
    };
    for (const Case& c : cases) EXPECT_EQ(defaultInviteNote(c.firstName, c.type, c.space), c.note);
}

}  // namespace
