// What the administrators' invitation forms decide from text: a registry
// record that is a dentist's, the allowed domains' wording and the domain
// rule, and the warning about an invitation already sent.
#include <gtest/gtest.h>

#include "app/models/cases/phi_refusal.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/views/admin/widgets/admin_invite_errors.h"
#include "app/views/admin/widgets/invite_identity_rules.h"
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

}  // namespace
