// What the administrators' invitation forms decide from text: a registry
// record that is a dentist's, the allowed domains' wording and the domain
// rule, and the warning about an invitation already sent.
#include <gtest/gtest.h>

#include "app/views/admin/widgets/invite_identity_rules.h"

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

}  // namespace
