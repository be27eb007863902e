// The names a verified registry record fixes in a form: title-cased from a
// record in capitals or small letters, kept as written in mixed case, and
// only while the record's NPI is the one in the field and no lookup runs.
#include <gtest/gtest.h>

#include <string>

#include "app/repositories/npi/npi_repository.h"
#include "app/views/auth/invite_registration/npi_identity_lock.h"

namespace quorvane {
namespace {

NpiProviderInfo record(std::string first, std::optional<std::string> middle, std::string last) {
    NpiProviderInfo r;
    r.npi = "1234567893";
    r.firstName = std::move(first);
    r.middleName = std::move(middle);
    r.lastName = std::move(last);
    return r;
}

TEST(NpiIdentityLockTest, TheRecordsNamesAreTitleCasedUnlessWrittenInMixedCase) {
    struct Case {
        NpiProviderInfo record;
        std::string first, last, preferred;
    };
    const Case cases[] = {
        {record("MARY", std::string("ANN"), "LEE"), "Mary Ann", "Lee", "Mary"},
        {record("sean", std::nullopt, "o'neil"), "Sean", "O'Neil", "Sean"},
        {record("ANNE-MARIE", std::nullopt, "D\u2019ARCY"), "Anne-Marie", "D\u2019Arcy", "Anne-Marie"},
        {record("Ian", std::nullopt, "McDonald"), "Ian", "McDonald", "Ian"},
        {record("\u00c9LODIE", std::nullopt, "\u00c7ELIK"), "\u00c9lodie", "\u00c7elik", "\u00c9lodie"},
    };
    for (const Case& c : cases) {
        const NpiIdentityLock lock = NpiIdentityLock::resolved(false, std::string("1234567893"), " 1234567893 ", &c.record);
        ASSERT_TRUE(lock.isLocked()) << c.last;
        EXPECT_EQ(lock.npi, "1234567893");
        EXPECT_EQ(lock.firstName, std::optional<std::string>(c.first));
        EXPECT_EQ(lock.lastName, std::optional<std::string>(c.last));
        EXPECT_EQ(lock.preferredFirstName, std::optional<std::string>(c.preferred));
    }
}

TEST(NpiIdentityLockTest, NoLockWhileALookupRunsForAnotherNumberOrWithoutARecord) {
    const NpiProviderInfo r = record("MARY", std::nullopt, "LEE");
    EXPECT_FALSE(NpiIdentityLock::resolved(true, std::string("1234567893"), "1234567893", &r).isLocked());
    EXPECT_FALSE(NpiIdentityLock::resolved(false, std::string("1234567893"), "1234567894", &r).isLocked());
    EXPECT_FALSE(NpiIdentityLock::resolved(false, std::nullopt, "1234567893", &r).isLocked());
    EXPECT_FALSE(NpiIdentityLock::resolved(false, std::string("1234567893"), "1234567893", nullptr).isLocked());
    EXPECT_EQ(NpiIdentityLock::resolved(true, std::nullopt, "", nullptr), NpiIdentityLock{});
}

TEST(NpiIdentityLockTest, FromNamesAndApplyToWriteOnlyThePresentNames) {
    EXPECT_FALSE(NpiIdentityLock::fromNames("Ann", false, "Lee", "1234567893").isLocked()) << "not verified";
    EXPECT_FALSE(NpiIdentityLock::fromNames("Ann", true, "Lee", "  ").isLocked()) << "no NPI";
    EXPECT_FALSE(NpiIdentityLock::fromNames(" ", true, "", "1234567893").isLocked()) << "no names";
    const NpiIdentityLock lastOnly = NpiIdentityLock::fromNames(" ", true, " Lee ", "1234567893");
    ASSERT_TRUE(lastOnly.isLocked());
    std::string first = "typed", last = "typed";
    lastOnly.applyTo([&](const std::string& v) { first = v; }, [&](const std::string& v) { last = v; });
    EXPECT_EQ(first, "typed") << "an absent name leaves its field";
    EXPECT_EQ(last, "Lee");
}

}  // namespace
}  // namespace quorvane
