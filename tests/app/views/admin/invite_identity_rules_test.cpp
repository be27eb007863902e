// What the administrators' invitation forms decide from text: a registry
// record that is a dentist's, the allowed domains' wording and the domain
// rule, and the warning about an invitation already sent.
#include <gtest/gtest.h>

#include "app/models/cases/phi_refusal.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/views/admin/widgets/admin_invite_errors.h"
#include "app/views/admin/widgets/invite_identity_rules.h"
#include "app/views/admin/widgets/invite_identity_section.h"
#include "platform/http/vexo_exception.h"

using namespace quorvane;
using platform::DateTime;

namespace {

TEST(InviteIdentityRules, ARecordIsADentistsByItsDegreeOrItsSpecialty) {
    const struct {
        std::optional<std::string> credential, specialty;
        bool dentist;
    } rows[] = {
        {"D.M.D.", std::nullopt, true},         {"dds, ms", "", true},
        {"B.D.S", "", true},                    {"RDH", "Dental Hygienist", true},
        {"RDH", "Hygienist", false},            {std::nullopt, "Dentist, General Practice", true},
        {"MD", "Oral Surgery", false},          {std::nullopt, std::nullopt, false},
        {"D.D", "", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(inviteRegistryIndicatesDentist(r.credential, r.specialty), r.dentist)
            << r.credential.value_or("-") << " / " << r.specialty.value_or("-");
}

TEST(InviteIdentityRules, DomainsReadWithACommaBeforeTheLastOr) {
    EXPECT_EQ(inviteFormatDomains({"umich.edu"}), "@umich.edu");
    EXPECT_EQ(inviteFormatDomains({"umich.edu", "med.umich.edu"}), "@umich.edu or @med.umich.edu");
    EXPECT_EQ(inviteFormatDomains({"a.edu", "b.edu", "c.edu"}), "@a.edu, @b.edu, or @c.edu");
}

TEST(InviteIdentityRules, AnAddressIsOnTheDomainsOrASubDomainOfOne) {
    const std::vector<std::string> umich{"umich.edu"};
    const std::string warning = "This space accepts @umich.edu addresses.";
    const struct {
        const char* email;
        std::optional<std::string> shown;
    } rows[] = {
        {"sam@umich.edu", std::nullopt},        {" Sam@UMICH.edu ", std::nullopt},
        {"sam@dent.umich.edu", std::nullopt},   {"sam@notumich.edu", warning},
        {"sam@umich.edu.evil.test", warning},   {"sam@", std::nullopt},
        {"no address", std::nullopt},           {"a@b@umich.edu", std::nullopt},
        {"sam@gmail.com", warning},
    };
    for (const auto& r : rows) EXPECT_EQ(inviteEmailDomainWarning(r.email, umich), r.shown) << r.email;
    EXPECT_EQ(inviteEmailDomainWarning("sam@gmail.com", {}), std::nullopt) << "no domains, no rule";
    // The same reading as the bulk sheet's: a domain given with "@" or in capitals still admits its addresses.
    EXPECT_EQ(inviteEmailDomainWarning("sam@dent.umich.edu", {"@UMich.edu"}), std::nullopt);
}

TEST(InviteIdentityRules, TheWarningCountsWholeDaysSinceTheInvitation) {
    const DateTime now = DateTime::utc(2026, 12, 30, 18);
    const struct {
        DateTime sent;
        const char* phrase;
    } rows[] = {
        {DateTime::utc(2026, 12, 30, 1), "today"},       {DateTime::utc(2026, 12, 29, 19), "today"},
        {DateTime::utc(2026, 12, 29, 18), "yesterday"},  {DateTime::utc(2026, 12, 28, 17), "2 days ago"},
        {DateTime::utc(2026, 12, 31, 9), "today"},
    };
    for (const auto& r : rows) EXPECT_EQ(inviteSentDaysPhrase(r.sent, now), r.phrase);
    EXPECT_EQ(inviteExistingWarningText(DateTime::utc(2026, 12, 29, 10), now),
              "An invitation was already sent yesterday. Resend it from the Invites list rather than sending a second one.");
    EXPECT_EQ(inviteExistingWarningText(std::nullopt, now), "An invitation already exists for this address.");
}

TEST(InviteIdentityRules, ASpaceOffersItsKindsMemberTypesUnderTheirChipLabels) {
    const struct {
        bool school;
        std::vector<std::string> codes;
        std::vector<std::string> labels;
    } rows[] = {
        {true,
         {"faculty", "dental_resident", "dental_student", "dental_staff"},
         {"Faculty", "Resident", "Student", "Staff"}},
        {false,
         {"dentist", "dental_staff"},
         {std::string(MemberTypeCopy(MemberTypeCopy::dentist).label()),
          std::string(MemberTypeCopy(MemberTypeCopy::dentalStaff).label())}},
    };
    for (const auto& r : rows) {
        std::vector<std::string> codes, labels;
        for (MemberTypeCopy t : adminInviteRoleChoices(r.school)) {
            codes.push_back(std::string(t.code()));
            labels.push_back(adminInviteRoleChipLabel(t, r.school));
        }
        EXPECT_EQ(codes, r.codes) << r.school;
        EXPECT_EQ(labels, r.labels) << r.school;
    }
}

platform::VexoException answered(int status) {
    platform::Response r;
    r.statusCode = status;
    return platform::VexoException::badResponse(platform::RequestOptions{}, r);
}

std::exception_ptr refused(std::optional<std::string> message, std::optional<int> status = 400) {
    return std::make_exception_ptr(InviteRequestException(status, std::move(message)));
}

TEST(InviteIdentityRules, TheMetadataKeepsItsOrderAndOnlyWhatWasGiven) {
    using Json = nlohmann::ordered_json;
    const Json school{{"id", "umich"}, {"name", "University of Michigan School of Dentistry"}};
    struct Case {
        const char* what;
        AdminInviteSpaceInvitee invitee;
        Json expected;
    };
    AdminInviteSpaceInvitee full;
    full.firstName = " Rosa ";
    full.lastName = "Alvarez";
    full.preferredFirstName = "Ro";
    full.phone = "+1 503 555 0177";
    full.position = "Clinical Instructor";
    full.memberType = MemberTypeCopy::faculty;
    full.licensedDentist = true;
    full.facultyTitle = "Professor";
    full.department = "Periodontics";
    full.credential = "D.M.D.";
    full.specialty = "Dentist, Periodontist";
    full.facultySchool = school;
    AdminInviteSpaceInvitee student = full;
    student.memberType = MemberTypeCopy::dentalStudent;
    student.licensedDentist = false;
    AdminInviteSpaceInvitee blank;
    blank.firstName = "  ";
    blank.memberType = MemberTypeCopy::dentalStaff;
    AdminInviteSpaceInvitee facultyWithoutSchool;
    facultyWithoutSchool.memberType = MemberTypeCopy::faculty;
    const std::vector<Case> cases = {
        {"every entry, in order", full,
         Json{{"firstName", "Rosa"}, {"lastName", "Alvarez"}, {"preferredFirstName", "Ro"},
              {"phone", "+1 503 555 0177"}, {"jobPos", "Clinical Instructor"}, {"memberType", "faculty"},
              {"isLicensedDentist", true}, {"facultyTitle", "Professor"}, {"facultyDepartment", "Periodontics"},
              {"credential", "D.M.D."}, {"specialty", "Dentist, Periodontist"}, {"facultyMember", true},
              {"facultyDentalSchool", school}}},
        {"no department, flag or school off the faculty", student,
         Json{{"firstName", "Rosa"}, {"lastName", "Alvarez"}, {"preferredFirstName", "Ro"},
              {"phone", "+1 503 555 0177"}, {"jobPos", "Clinical Instructor"}, {"memberType", "dental_student"},
              {"facultyTitle", "Professor"}, {"credential", "D.M.D."}, {"specialty", "Dentist, Periodontist"}}},
        {"blanks are left out", blank, Json{{"memberType", "dental_staff"}}},
        {"faculty with no school known", facultyWithoutSchool,
         Json{{"memberType", "faculty"}, {"facultyMember", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(adminInviteSpaceMetadata(c.invitee).dump(), c.expected.dump());
    }
}

TEST(InviteIdentityRules, ASpaceInvitationThatReachedNoServerKeepsThePlainSentence) {
    struct Case {
        std::optional<std::string> refusal;
        bool offDomain;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, kAdminInviteNotSent},
        {std::nullopt, false, kAdminInviteNotSent},
        {std::string(kAdminInviteNotSent), true, kAdminInviteOwnDomains},
        {std::string(kAdminInviteNotSent), false, kAdminInviteNotSent},
        {std::string("This space only accepts addresses on umich.edu."), true,
         "This space only accepts addresses on umich.edu."},
        {std::string("That address is already on this space."), false, "That address is already on this space."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.value_or("(no answer)") + (c.offDomain ? " off" : " on"));
        EXPECT_EQ(adminInviteSpaceFailureText(c.refusal, c.offDomain), c.expected);
    }
}

TEST(InviteIdentityRules, TheConfirmationNamesWhatTheRecordPrefills) {
    struct Case {
        std::optional<std::string> name, credential, practice;
        std::string expected;
    };
    const std::string lead = "Invitation sent to a@b.test.";
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, lead + " They'll fill in their details when they accept."},
        {std::string("  "), std::string(""), std::nullopt, lead + " They'll fill in their details when they accept."},
        {std::string("Rosa Alvarez"), std::nullopt, std::nullopt,
         lead + " They'll see Rosa Alvarez pre-filled from the NPI record."},
        {std::string("Rosa Alvarez"), std::nullopt, std::string("Ann Arbor, MI"),
         lead + " They'll see Rosa Alvarez and Ann Arbor, MI pre-filled from the NPI record."},
        {std::string(" Rosa Alvarez "), std::string("D.M.D."), std::string("Harbor Dental"),
         lead + " They'll see Rosa Alvarez, D.M.D. and Harbor Dental pre-filled from the NPI record."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(adminInviteConfirmationMessage("a@b.test", c.name, c.credential, c.practice), c.expected);
    }
}

TEST(InviteIdentityRules, AnInvitationThatWasThereAlreadyIsNoConfirmation) {
    const std::string confirmation = "Invitation sent to a@b.test. They'll fill in their details when they accept.";
    const AdminInviteSpaceOutcome there = adminInviteSpaceResultOutcome("a@b.test", true, false, confirmation);
    EXPECT_FALSE(there.made) << "the form keeps its values";
    EXPECT_EQ(there.text, kAdminInvitePending);
    EXPECT_FALSE(adminInviteSpaceResultOutcome("a@b.test", true, true, confirmation).made)
        << "an answer claiming a mail for the old one still made nothing";
    const AdminInviteSpaceOutcome sent = adminInviteSpaceResultOutcome("a@b.test", false, true, confirmation);
    EXPECT_TRUE(sent.made);
    EXPECT_EQ(sent.text, confirmation);
    const AdminInviteSpaceOutcome unsent = adminInviteSpaceResultOutcome("a@b.test", false, false, confirmation);
    EXPECT_TRUE(unsent.made);
    EXPECT_EQ(unsent.text,
              "Invitation created for a@b.test, but the email did not go out. Resend it from the space's Invites tab.");
}

TEST(InviteIdentityRules, ThePickerMatchesLiveSpacesByNameSixAtMost) {
    auto space = [](std::string id, std::string name, bool archived = false) {
        AdminSpaceModel s;
        s.id = std::move(id);
        s.name = std::move(name);
        if (archived) s.archivedAt = platform::DateTime::utc(2026);
        return s;
    };
    const std::vector<AdminSpaceModel> spaces = {
        space("a", "Implant Study Club"), space("b", "Old Study Group", true), space("c", "Perio Study Club"),
        space("d", "University of Michigan School of Dentistry"), space("e", "Endo Forum"),
        space("f", "Ortho Study Club"), space("g", "Study Hall"), space("h", "Pedo Study Club"),
        space("i", "Late Study Club")};
    auto ids = [&](const std::string& query) {
        std::vector<std::string> out;
        for (const AdminSpaceModel& s : adminInviteSpaceMatches(spaces, query)) out.push_back(s.id);
        return out;
    };
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"MICHIGAN", {"d"}},
        {"  michigan  ", {"d"}},
        {"old", {}},
        {"study", {"a", "c", "f", "g", "h", "i"}},
        {"", {"a", "c", "d", "e", "f", "g"}},
        {"   ", {"a", "c", "d", "e", "f", "g"}},
        {"dy c", {"a", "c", "f", "h", "i"}},
        {"nothing here", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.query + "'");
        EXPECT_EQ(ids(c.query), c.expected);
    }
    EXPECT_EQ(adminInviteSpaceMemberLine(1), "1 member");
    EXPECT_EQ(adminInviteSpaceMemberLine(0), "0 members");
    EXPECT_EQ(adminInviteSpaceMemberLine(12), "12 members");
}

TEST(InviteIdentityRules, TheSpacesDomainsAndSchoolAsTheFormReadsThem) {
    EXPECT_EQ(adminInviteAllowedDomains({" @UMich.EDU ", "", "  ", "@", "med.umich.edu"}),
              (std::vector<std::string>{"umich.edu", "med.umich.edu"}));
    EXPECT_EQ(inviteFormatDomains(adminInviteAllowedDomains({"@UMICH.edu"})), "@umich.edu")
        << "each domain once prefixed";
    using Json = nlohmann::ordered_json;
    struct Case {
        const char* what;
        std::optional<std::string> orgName, externalId, externalType;
        std::optional<Json> expected;
    };
    const std::string space = "University of Michigan School of Dentistry";
    const std::vector<Case> cases = {
        {"a dental-school organization with its id", std::string(" UMich Dentistry "), std::string("umich"),
         std::string("dental_school"), Json{{"id", "umich"}, {"name", "UMich Dentistry"}}},
        {"an organization of another type", std::string("UMich Health"), std::string("umich"), std::string("hospital"),
         Json{{"name", "UMich Health"}}},
        {"a dental school without an external id", std::string("UMich"), std::nullopt, std::string("dental_school"),
         Json{{"name", "UMich"}}},
        {"no organization: the space's name", std::nullopt, std::nullopt, std::nullopt, Json{{"name", space}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto school = adminInviteFacultySchool(space, c.orgName, c.externalId, c.externalType);
        ASSERT_EQ(school.has_value(), c.expected.has_value());
        if (school) EXPECT_EQ(school->dump(), c.expected->dump());
    }
    EXPECT_FALSE(adminInviteFacultySchool("  ", std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(adminInviteFacultySchool("Space", std::string(" "), std::string("x"), std::string("hospital")))
        << "an organization with a blank name names nothing";
}

TEST(AdminInvitePlainError, TheFirstRuleThatAppliesGivesTheBanner) {
    const std::string notSent = "The invitation was not sent. Please try again.";
    const std::string pending =
        "An invitation is already pending for this address. Resend it from the Invites list, or use a different address.";
    const struct {
        const char* name;
        std::exception_ptr error;
        std::string banner;
    } rows[] = {
        {"a patient-data refusal",
         std::make_exception_ptr(InviteRequestException(422, std::string("possible_phi"), std::nullopt,
                                                        PhiRefusal("message", "Remove the patient's name.", {"name"}))),
         "Remove the patient's name."},
        {"already a member", refused(std::string(" Sam is already a member. ")), "That address is already on this space."},
        {"already in this space", refused(std::string("ALREADY IN THIS SPACE")), "That address is already on this space."},
        {"an invitation exists", refused(std::string("Invite already exists")), pending},
        {"a pending invitation", refused(std::string("pending invitation for x")), pending},
        {"a 409 answer", std::make_exception_ptr(answered(409)), pending},
        {"the domains", refused(std::string("Only addresses on @umich.edu domain.")), "Only addresses on @umich.edu domain."},
        {"no permission", refused(std::string("You may not invite admins")), "You do not have permission to send this invitation."},
        {"a 403 answer", std::make_exception_ptr(answered(403)), "You do not have permission to send this invitation."},
        {"a 400 answer", std::make_exception_ptr(answered(400)),
         "Something in the form was rejected. Check the email address and try again."},
        {"a 502 answer", std::make_exception_ptr(answered(502)),
         "Something went wrong on our end. The invitation was not sent. Please try again."},
        {"the server's words", refused(std::string(" Try again after lunch. ")), "Try again after lunch."},
        {"a 418 answer: the client's raw text", std::make_exception_ptr(answered(418)), notSent},
        {"no words", refused(std::nullopt), notSent},
        {"no server reached, whatever its words",
         std::make_exception_ptr(platform::VexoException::connectionError(
             platform::RequestOptions{}, std::make_exception_ptr(std::runtime_error("domain name not found")))),
         notSent},
        {"any other failure's words", std::make_exception_ptr(std::runtime_error("Quota reached.")), "Quota reached."},
    };
    for (const auto& r : rows) EXPECT_EQ(adminInvitePlainError(r.error), r.banner) << r.name;
}

TEST(AdminInvitePlainError, ARefusedMessageShowsOnItsFieldAndEverythingElseOnTheBanner) {
    const std::string phi = "This looks like it may contain patient information. Remove it to send.";
    auto refusal = [&](const char* field) {
        return std::make_exception_ptr(
            InviteRequestException(422, phi, std::nullopt, PhiRefusal(field, phi, {"patient_reference"})));
    };
    struct Case {
        const char* what;
        std::exception_ptr error;
        bool messageGiven, offDomain;
        std::optional<std::string> messageError, banner;
    };
    const std::vector<Case> cases = {
        {"the space endpoint's key", refusal("inviterMessage"), true, false, phi, std::nullopt},
        {"the plain key", refusal("message"), true, false, phi, std::nullopt},
        {"the default note refused", refusal("inviterMessage"), false, false, std::nullopt, phi},
        {"another field", refusal("email"), true, false, std::nullopt, phi},
        {"no answer, off the domains", nullptr, true, true, std::nullopt, std::string(kAdminInviteNotSent)},
        {"the server's domain sentence", refused(std::string("This space only accepts addresses on umich.edu."), 403),
         false, true, std::nullopt, std::string("This space only accepts addresses on umich.edu.")},
        {"a refusal that says nothing, off the domains", refused(std::nullopt, std::nullopt), false, true,
         std::nullopt, std::string(kAdminInviteOwnDomains)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AdminInviteSpaceFailure shown = adminInviteSpaceFailure(c.error, c.messageGiven, c.offDomain);
        EXPECT_EQ(shown.messageError, c.messageError);
        EXPECT_EQ(shown.banner, c.banner);
    }
}

}  // namespace

TEST(InviteIdentityRules, TheRegistryRecordReadsAsANameAPracticeAndItsParts) {
    struct Row {
        const char* first;
        const char* middle;
        const char* last;
        const char* credential;
        const char* specialty;
        const char* practice;
        const char* city;
        const char* state;
        const char* name;
        const char* practiceLine;  // "" for none
        std::vector<std::string> parts;
    };
    const Row rows[] = {
        {"TERESA", "", "WONG", "D.M.D.", "Dentist, General Practice", "", "CHICAGO", "IL", "Teresa Wong",
         "CHICAGO, IL", {"D.M.D.", "Dentist, General Practice", "CHICAGO, IL"}},
        {"mary", "ann", "o'neil-smith", "", "", "Lake Dental", "Austin", "TX", "Mary Ann O'Neil-Smith", "Lake Dental",
         {"Lake Dental"}},
        {"DeShawn", "", "McKay", " DDS ", "", "", "", "OH", "DeShawn McKay", "OH", {"DDS", "OH"}},
        {"Ana", "", "Ruiz", "", "", "", "Boise", "", "Ana Ruiz", "Boise", {"Boise"}},
        {"Bo", "", "Lind", "", "", "", "", "", "Bo Lind", "", {}},
    };
    auto opt = [](const char* v) { return *v ? std::optional<std::string>(v) : std::nullopt; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        NpiProviderInfo record;
        record.firstName = opt(r.first);
        record.middleName = opt(r.middle);
        record.lastName = opt(r.last);
        record.credential = opt(r.credential);
        record.specialty = opt(r.specialty);
        record.practiceName = opt(r.practice);
        record.city = opt(r.city);
        record.state = opt(r.state);
        EXPECT_EQ(inviteRecordDisplayName(record), r.name);
        EXPECT_EQ(inviteRecordPracticeLine(record).value_or(""), r.practiceLine);
        EXPECT_EQ(inviteRecordDescribe(record), r.parts);
    }
}

