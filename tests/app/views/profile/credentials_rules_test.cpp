// The credentials section's rules: the degrees an NPI credential text
// names, the masked licence-number match, which licences and degrees are
// still to import, the import result texts and the expiry warning.
#include <gtest/gtest.h>

#include "app/views/profile/widgets/credentials_rules.h"

using namespace quorvane;

namespace {

CredentialModel stored(const std::string& type, const std::string& value, std::optional<std::string> state = {},
                       std::optional<std::string> number = {}) {
    CredentialModel c;
    c.id = value;
    c.credentialType = type;
    c.credentialValue = value;
    c.issuingState = std::move(state);
    c.licenseNumber = std::move(number);
    return c;
}

ProfessionalLicense licence(const std::string& number, const std::string& state) {
    return ProfessionalLicense{number, state, std::nullopt, false};
}

}  // namespace

TEST(CredentialsRules, DegreesFromTheNpiText) {
    struct Case {
        const char* text;
        std::vector<std::string> degrees;
    };
    const Case cases[] = {
        {"DDS, MS, Fagd", {"D.D.S.", "M.S.", "F.A.G.D."}},
        {"DMD, dmd, RDH", {"D.M.D."}},
        {"D.D.S., M.S., RDH", {"D.D.S.", "M.S."}},
        {" , ,", {}},
        {"Ph.D.,M.Sc.", {"Ph.D.", "M.Sc."}},
    };
    for (const auto& c : cases) EXPECT_EQ(credentialDegreesFromNpi(c.text), c.degrees) << c.text;
    EXPECT_TRUE(credentialIsDentalDoctorate("d.m.d."));
    EXPECT_FALSE(credentialIsDentalDoctorate("M.S."));
}

TEST(CredentialsRules, MaskedLicenceNumbers) {
    struct Case {
        std::optional<std::string> stored;
        const char* npi;
        bool same;
    };
    const Case cases[] = {
        {"****1234", "AB-001234", true},  {" ****1234", "AB1234", true}, {"****1234", "AB-1235", false},
        {"****", "AB-001234", false},     {"****-", "1234", false},       {"AB-001234", "AB-001234", true},
        {"ab-001234", "AB-001234", false}, {std::nullopt, "1234", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(credentialSameLicenseNumber(c.stored, c.npi), c.same) << c.stored.value_or("none") << " " << c.npi;
}

TEST(CredentialsRules, WhatIsStillToImport) {
    // States compare trimmed and without case: a stored "CA" holds the NPI's "ca".
    const std::vector<CredentialModel> held{stored("license", "General Dentistry", "CA", "****1234"),
                                            stored("degree", "dds")};
    const auto licences = credentialUnimportedLicenses(
        {licence("AB-001234", "ca "), licence("AB-001234", "OR"), licence("ZZ-9", "CA")}, held);
    ASSERT_EQ(licences.size(), 2u);
    EXPECT_EQ(licences[0].licenseState, "OR");
    EXPECT_EQ(licences[1].licenseNumber, "ZZ-9");
    // A licence number held on a certification still counts as held.
    EXPECT_TRUE(credentialUnimportedLicenses({licence("C-1", "TX")}, {stored("certification", "x", "TX", "C-1")}).empty());
    EXPECT_EQ(credentialUnimportedDegrees({"D.D.S.", "M.S."}, held), std::vector<std::string>{"M.S."});
    // Only degrees hold degrees.
    EXPECT_EQ(credentialUnimportedDegrees({"M.S."}, {stored("certification", "MS")}), std::vector<std::string>{"M.S."});
}

TEST(CredentialsRules, ImportResultTexts) {
    struct Case {
        int imported, failed;
        const char* noun;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "license", "Successfully imported 1 license"},
        {2, 0, "degree", "Successfully imported 2 degrees"},
        {1, 2, "license", "Imported 1 license, 2 couldn't be saved"},
        {0, 1, "license", "Couldn't import your license. Please try again."},
        {0, 3, "license", "Couldn't import your licenses. Please try again."},
    };
    for (const auto& c : cases) EXPECT_EQ(credentialImportResultText(c.imported, c.failed, c.noun), c.text);
}

TEST(CredentialsRules, ExpiryWarningOnAnInjectedClock) {
    const platform::DateTime now = platform::DateTime::local(2026, 12, 19, 12);
    EXPECT_TRUE(credentialExpiresSoon(now.addDays(89), now));
    EXPECT_FALSE(credentialExpiresSoon(now.addDays(91), now));
    EXPECT_TRUE(credentialExpiresSoon(now.addDays(-3), now));
    EXPECT_EQ(credentialShortDate(platform::DateTime::local(2027, 3, 9)), "3/9/2027");
}
