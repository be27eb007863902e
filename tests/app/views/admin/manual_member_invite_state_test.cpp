// The space sheet's state for inviting one colleague, as tables: the roles
// a space offers and what a role change resets, the access offered only to
// inviters who may make admins, what blocks Send, the title and the access
// captions, the preview, the metadata and note sent, and the success texts.
#include <gtest/gtest.h>

#include "app/views/admin/widgets/manual_member_invite_state.h"

using namespace quorvane;

namespace {

ManualInviteInputs space(bool course, bool school) {
    ManualInviteInputs in;
    in.spaceId = "s1";
    in.spaceName = course ? "Endo 101" : school ? "Michigan Dentistry" : "Harbor Family Dental";
    in.isCourseSpace = course;
    in.isSchoolSpace = school;
    return in;
}

NpiProviderInfo teresa() {
    NpiProviderInfo r;
    r.npi = "1334455668";
    r.firstName = "TERESA";
    r.lastName = "WONG";
    r.credential = "D.M.D.";
    r.specialty = "Dentist, General Practice";
    return r;
}

}  // namespace

TEST(ManualMemberInviteState, ASpaceOffersItsRolesAndTheDentistStartsFromTheNpi) {
    ManualMemberInviteState practice(space(false, false));
    std::vector<std::string> labels;
    for (MemberTypeCopy t : practice.roleChoices()) labels.push_back(practice.roleChipLabel(t));
    EXPECT_EQ(labels, (std::vector<std::string>{"Dentist", "Dental staff"}));
    EXPECT_EQ(practice.sendBlocker(), "Choose a role to continue.");
    practice.chooseMemberType(MemberTypeCopy::dentist);
    EXPECT_TRUE(practice.npiRequired());
    EXPECT_TRUE(practice.licensedDentist());
    EXPECT_FALSE(practice.showNameFields());
    EXPECT_EQ(practice.sendBlocker(), "Look up their NPI or tap \"Enter name manually\" to continue.");
    practice.revealNameFields();
    EXPECT_EQ(practice.sendBlocker(), "Enter their email to continue.");
    practice.fields.email = " new@harbor.test ";
    EXPECT_TRUE(practice.canSubmit());

    ManualMemberInviteState course(space(true, false));
    labels.clear();
    for (MemberTypeCopy t : course.roleChoices()) labels.push_back(course.roleChipLabel(t));
    EXPECT_EQ(labels, (std::vector<std::string>{"Faculty", "Resident", "Student", "Staff"}));
}

TEST(ManualMemberInviteState, ANewRoleEmptiesNamesTitleAndDepartmentButKeepsTheRest) {
    ManualMemberInviteState s(space(false, true));
    s.chooseMemberType(MemberTypeCopy::faculty);
    s.fields = {"Ana", "Ruiz", "ana@umich.edu", "734 555 0100", "1234567893", "Welcome", "Dean", "Endodontics"};
    s.chooseFacultyTitle(InviteFacultyTitle::other);
    s.revealNameFields();
    s.chooseMemberType(MemberTypeCopy::faculty);
    EXPECT_EQ(s.fields.firstName, "Ana") << "the chosen type again changes nothing";
    s.chooseMemberType(MemberTypeCopy::dentalStudent);
    EXPECT_EQ(s.fields.firstName, "");
    EXPECT_EQ(s.fields.lastName, "");
    EXPECT_EQ(s.fields.jobTitle, "");
    EXPECT_EQ(s.fields.department, "");
    EXPECT_FALSE(s.facultyTitle());
    EXPECT_EQ(s.fields.email, "ana@umich.edu");
    EXPECT_EQ(s.fields.phone, "734 555 0100");
    EXPECT_EQ(s.fields.npi, "1234567893");
    EXPECT_EQ(s.fields.note, "Welcome");
}

TEST(ManualMemberInviteState, AdminAccessOnlyForInvitersWhoMayMakeAdmins) {
    // Course faculty default to course admin only with the right to assign admins.
    ManualMemberInviteState without(space(true, false));
    without.chooseMemberType(MemberTypeCopy::faculty);
    EXPECT_EQ(without.access(), "member");
    without.setAccessByHand("admin");
    EXPECT_EQ(without.access(), "member") << "not offered, not taken";
    EXPECT_FALSE(without.adminOffered());

    ManualMemberInviteState with(space(true, false));
    with.setCanAssignAdmins(true);
    with.chooseMemberType(MemberTypeCopy::faculty);
    EXPECT_EQ(with.access(), "admin");
    EXPECT_EQ(with.accessLabel(with.access()), "Course admin");
    EXPECT_EQ(with.facultyAccessCaption(), "Faculty start as course admin so they can grade this course.");
    // A hand-picked Member survives a later change of type.
    with.setAccessByHand("member");
    with.chooseMemberType(MemberTypeCopy::dentalResident);
    with.chooseMemberType(MemberTypeCopy::faculty);
    EXPECT_EQ(with.access(), "member");
    EXPECT_EQ(with.facultyAccessCaption(),
              "With Member access this faculty member cannot grade this course. They are never treated as a student.");
    // The right lost later takes admin back.
    with.setAccessByHand("admin");
    with.setCanAssignAdmins(false);
    EXPECT_EQ(with.access(), "member");
}

TEST(ManualMemberInviteState, AccessLabelsTitlesAndCaptionsPerKindOfSpace) {
    struct Row {
        bool course, school;
        const char* adminLabel;
        std::optional<std::string> adminCaption;
    };
    const Row rows[] = {
        {true, true, "Course admin", "Faculty start as course admin so they can grade this course."},
        {false, true, "School admin",
         "School admins can grade every course in the school and invite and remove members. Use it for deans and "
         "course directors."},
        {false, false, "Admin", std::nullopt},
    };
    for (const Row& r : rows) {
        ManualMemberInviteState s(space(r.course, r.school));
        s.setCanAssignAdmins(true);
        EXPECT_EQ(s.accessLabel("member"), "Member");
        EXPECT_EQ(s.accessLabel("admin"), r.adminLabel);
        s.chooseMemberType(MemberTypeCopy::faculty);
        s.setAccessByHand("admin");
        EXPECT_EQ(s.facultyAccessCaption(), r.adminCaption) << r.adminLabel;
    }
    ManualMemberInviteState s(space(false, true));
    s.chooseMemberType(MemberTypeCopy::faculty);
    s.fields.jobTitle = "  Clinic Lead ";
    EXPECT_EQ(s.effectiveJobTitle(), "") << "faculty without a title chip";
    EXPECT_FALSE(s.showJobTitleField());
    s.chooseFacultyTitle(InviteFacultyTitle::programDirector);
    EXPECT_EQ(s.effectiveJobTitle(), "Program Director");
    s.chooseFacultyTitle(InviteFacultyTitle::other);
    EXPECT_TRUE(s.showJobTitleField());
    EXPECT_EQ(s.effectiveJobTitle(), "Clinic Lead");
    s.chooseFacultyTitle(InviteFacultyTitle::other);
    EXPECT_FALSE(s.facultyTitle()) << "the chosen chip again clears it";
    s.chooseMemberType(MemberTypeCopy::dentalStaff);
    s.fields.jobTitle = " Office Manager ";
    EXPECT_TRUE(s.showJobTitleField());
    EXPECT_EQ(s.effectiveJobTitle(), "Office Manager");
}

TEST(ManualMemberInviteState, TheMetadataAndTheNoteSent) {
    // A ten-digit US phone as "+1…", "jobPos" for a non-faculty title.
    ManualMemberInviteState staff(space(false, false));
    staff.chooseMemberType(MemberTypeCopy::dentalStaff);
    staff.fields.firstName = " Lee ";
    staff.fields.phone = "(555) 234-5678";
    staff.fields.jobTitle = "Office Manager";
    staff.fields.npi = "1234567893";
    EXPECT_EQ(staff.metadata().dump(),
              R"({"firstName":"Lee","phone":"+15552345678","memberType":"dental_staff","jobPos":"Office Manager"})");
    EXPECT_EQ(staff.npiPrefill(), std::nullopt) << "licensure off drops the NPI";
    EXPECT_EQ(staff.message(), "Hi Lee, you've been invited to join Harbor Family Dental on Quorvane as a staff "
                               "member. Click the link to set up your account and join.");

    // Licensure off also drops the record's credential and specialty.
    ManualMemberInviteState off(space(false, false));
    off.chooseMemberType(MemberTypeCopy::dentalStaff);
    off.setLicensedSwitch(true);
    off.lookupStarted();
    off.lookupEnded(NpiLookupResult{NpiLookupStatus::found, teresa()}, "");
    EXPECT_EQ(off.metadata()["credential"], "D.M.D.");
    off.setLicensedSwitch(false);
    EXPECT_FALSE(off.metadata().contains("credential"));
    EXPECT_FALSE(off.metadata().contains("specialty"));
    EXPECT_FALSE(off.metadata().contains("isLicensedDentist"));

    // "facultyTitle" for faculty, and a school known only by its name.
    ManualInviteInputs in = space(true, false);
    in.facultyDentalSchoolName = "  Michigan Dentistry ";
    ManualMemberInviteState faculty(in);
    faculty.chooseMemberType(MemberTypeCopy::faculty);
    faculty.chooseFacultyTitle(InviteFacultyTitle::dean);
    faculty.fields.department = "Endodontics";
    EXPECT_EQ(faculty.metadata().dump(),
              R"({"memberType":"faculty","facultyTitle":"Dean","facultyDepartment":"Endodontics","facultyMember":true,)"
              R"("facultyDentalSchool":{"name":"Michigan Dentistry"}})");
    EXPECT_EQ(faculty.message(), "Hi there, you've been invited to join Endo 101 on Quorvane as a faculty member. "
                                 "Click the link to set up your account and join.");
    faculty.fields.note = "  See you Monday ";
    EXPECT_EQ(faculty.message(), "See you Monday");
}

TEST(ManualMemberInviteState, ALookupFillsOnlyEmptyNamesAndEveryEndOpensTheNames) {
    ManualMemberInviteState s(space(false, false));
    s.chooseMemberType(MemberTypeCopy::dentist);
    s.fields.npi = "1334455668";
    s.lookupStarted();
    EXPECT_EQ(s.npiHelperText(), "Checking the registry…");
    s.lookupEnded(std::nullopt, "");
    EXPECT_EQ(s.npiHelperText(), "Lookup unavailable");
    EXPECT_TRUE(s.showNameFields()) << "a failed lookup opens the names";
    s.fields.lastName = "Wong-Lee";
    s.lookupStarted();
    s.lookupEnded(NpiLookupResult{NpiLookupStatus::found, teresa()}, "");
    EXPECT_EQ(s.fields.firstName, "Teresa");
    EXPECT_EQ(s.fields.lastName, "Wong-Lee") << "a typed name stays";
    EXPECT_EQ(s.npiHelperText(), "Found: Teresa Wong, Dentist, General Practice");
    EXPECT_EQ(s.nppesLine(), "NPPES: D.M.D. · Dentist, General Practice");
    EXPECT_EQ(s.npiPrefill(), "1334455668");
    s.npiEdited();
    EXPECT_EQ(s.npiHelperText(), "Pre-fills their account setup so they don't have to look it up.");
    s.lookupStarted();
    s.lookupEnded(NpiLookupResult{NpiLookupStatus::notFound, std::nullopt}, "");
    EXPECT_EQ(s.npiHelperText(), "No individual provider found for this NPI");

    s.fields.phone = "5552345678";
    s.fields.email = "t@harbor.test";
    std::vector<std::string> labels;
    for (const InvitePreviewRow& row : s.previewRows()) labels.push_back(row.label + "=" + row.value);
    EXPECT_EQ(labels, (std::vector<std::string>{"First name=Teresa", "Last name=Wong-Lee", "NPI=1334455668",
                                                "Member type=Dentist", "Licensed dentist=Yes", "Title=",
                                                "Email=t@harbor.test", "Phone=(555) 234-5678",
                                                "Access level=Member"}));
}

TEST(ManualMemberInviteState, AnInvitationThatWasThereAlreadyReadsAsNotEmailed) {
    struct Row {
        bool sent, existed, emailed;
        const char* message;
        const char* announcement;
    };
    const Row rows[] = {
        {true, false, true, "Invite emailed to a@b.test.", "Invite created"},
        {false, false, false,
         "Invite created for a@b.test, but the email did not go out. Text or copy the link, or use Resend.",
         "Invite created, but the email did not go out"},
        {true, true, false,
         "Invite created for a@b.test, but the email did not go out. Text or copy the link, or use Resend.",
         "Invite created, but the email did not go out"},
    };
    for (const Row& r : rows) {
        const ManualInviteSuccess s = manualInviteSuccess("a@b.test", r.sent, r.existed);
        EXPECT_EQ(s.emailed, r.emailed);
        EXPECT_EQ(s.message, r.message);
        EXPECT_EQ(s.announcement, r.announcement);
    }
}
