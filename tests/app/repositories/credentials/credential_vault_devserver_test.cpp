// The vault client against the local backend in this process: the
// member's credentials, rule profile, sharing and readings through the
// client's records, and the refusals as the client's one error.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/repositories/credentials/credential_vault_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/time/clock.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class CredentialVaultDevserverTest : public ::testing::Test {
protected:
    void start(const std::map<std::string, std::string>& settings = {}, const std::string& email = "demo@quorvane.test") {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (const auto& [k, v] : settings) options.settings[k] = v;
        backend.start(loop, std::move(options), email);
        ASSERT_TRUE(backend.session.bearer);
        platform::StorageUploadOptions upload;
        upload.httpsOnly = false;
        vault = std::make_shared<CredentialVaultApi>(backend.api, platform::createStorageUploadVexo(upload));
    }
    template <class T>
    T value(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f.get();
    }
    void done(platform::Future<void> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        f.get();
    }
    template <class T>
    CredentialVaultException failure(platform::Future<T> f) {
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        try {
            f.get();
        } catch (const CredentialVaultException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the vault's failure: " << e.what();
        }
        ADD_FAILURE() << "did not fail";
        return CredentialVaultException(-1, std::nullopt, std::nullopt);
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<CredentialVaultApi> vault;
};

TEST_F(CredentialVaultDevserverTest, TheSeededVaultReadsIntoTheRecords) {
    start();
    const VaultCatalog catalog = value(vault->getCatalog());
    ASSERT_NE(catalog.kindById("dea_registration"), nullptr);
    EXPECT_EQ(catalog.categoryLabel("clinical"), "Clinical");
    const std::vector<VaultCredential> credentials = value(vault->listCredentials());
    ASSERT_EQ(credentials.size(), 4u);
    EXPECT_EQ(credentials[0].expiryStatus, ExpiryStatus::expiring);
    EXPECT_EQ(credentials[1].kindLabel, "DEA registration");
    EXPECT_EQ(credentials[1].numberMasked, "\u2022\u2022\u2022\u20224563");
    EXPECT_EQ(credentials[3].status, "lapsed");
    EXPECT_EQ(TrainingStatus::of({"training", std::string("infection_control")}, credentials,
                                 platform::CivilDate::fromDateTime(platform::Clock::system().now()))
                  .state,
              TrainingState::lapsed);
    const VaultCredentialDetail dea = value(vault->getCredential(credentials[1].id));
    EXPECT_EQ(dea.number, "AR1234563");
    const CredentialReadiness readiness = value(vault->getReadiness());
    EXPECT_EQ(readiness.jurisdiction, "NC");
    ASSERT_NE(readiness.renewalDeadline(), nullptr);
}

TEST_F(CredentialVaultDevserverTest, WritesGoThroughAndRefusalsAreTheVaultError) {
    start({}, "marcus.chen@quorvane.test");
    EXPECT_TRUE(value(vault->listCredentials()).empty());
    const VaultCredential made =
        value(vault->createCredential(Json{{"kind", "dea_registration"}, {"number", "BC7654321"}, {"expires_on", "2030-01-31"}}));
    EXPECT_EQ(made.expiryStatus, ExpiryStatus::valid);
    const VaultCredential changed = value(vault->updateCredential(made.id, Json{{"name", "DEA"}, {"expires_on", nullptr}}));
    EXPECT_EQ(changed.name, "DEA");
    EXPECT_EQ(changed.expiryStatus, ExpiryStatus::noExpiry);
    EXPECT_EQ(value(vault->getCredential(made.id)).number, "BC7654321");

    const CredentialVaultException refused = failure(vault->createCredential(Json{{"kind", "unicorn"}}));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.message, "\"kind\" is not a kind of the catalog");

    CredentialRuleProfile profile;
    profile.facultyStatus = "adjunct";
    profile.prescribesControlled = false;
    EXPECT_EQ(value(vault->putRuleProfile(profile)), profile);
    EXPECT_EQ(value(vault->getRuleProfile()), profile);
    EXPECT_EQ(value(vault->extractCredential("doc-1")).trainingTopic, "infection_control");
    const CredentialVaultException missing = failure(vault->getCredential("no-such-credential"));
    EXPECT_EQ(missing.status, 404);

    done(vault->deleteCredential(made.id));
    EXPECT_TRUE(value(vault->listCredentials()).empty());
}

TEST_F(CredentialVaultDevserverTest, SharingOnlyWithTheMembersOwnSpaces) {
    start();
    const std::string club = devserver::demoSpaceId("implant-study-club");
    EXPECT_TRUE(value(vault->setSharing(club, true)));
    const std::vector<SharingConsent> consents = value(vault->listSharing());
    ASSERT_EQ(consents.size(), 1u);
    EXPECT_EQ(consents[0].spaceId, club);
    EXPECT_EQ(failure(vault->setSharing(devserver::demoSpaceId("ucsf-dentistry"), true)).status, 404);
}

TEST_F(CredentialVaultDevserverTest, TheLedgerByYearDraftsConfirmAndTheTranscript) {
    start();
    const CeLedger all = value(vault->listCeEntries());
    EXPECT_EQ(all.entries.size(), 5u);
    EXPECT_FALSE(all.summary.year);
    const CeExtractResult read = value(vault->extractCeEntry("ce-low.pdf"));
    EXPECT_FALSE(read.entry.confirmed);
    EXPECT_EQ(read.extraction.confidence, 0.79);
    EXPECT_TRUE(read.entry.hasCertificate);
    const CeEntry confirmed = value(vault->confirmCeEntry(read.entry.id));
    EXPECT_TRUE(confirmed.confirmed);
    const CeEntry fetched = value(vault->getCeEntry(read.entry.id));
    EXPECT_EQ(fetched.title, read.entry.title);
    const CeEntry edited = value(vault->updateCeEntry(read.entry.id, Json{{"hours", 1.5}}));
    EXPECT_EQ(edited.hours, 1.5);
    const int thisYear = std::stoi(fetched.completedOn.value_or("0000").substr(0, 4));
    const CeLedger ledger = value(vault->listCeEntries(thisYear));
    EXPECT_EQ(ledger.summary.year, thisYear);
    EXPECT_EQ(ledger.summary.draftCount, 1);
    const CeTranscriptFile transcript = value(vault->downloadTranscript(thisYear));
    EXPECT_EQ(transcript.fileName, "ce-transcript-" + std::to_string(thisYear) + ".csv");
    const std::string csv(transcript.bytes.begin(), transcript.bytes.end());
    EXPECT_NE(csv.find(read.entry.title), std::string::npos);
    done(vault->deleteCeEntry(read.entry.id));
    EXPECT_EQ(failure(vault->getCeEntry(read.entry.id)).status, 404);
}

TEST_F(CredentialVaultDevserverTest, AnUnavailableVaultIsTheUnavailableError) {
    start({{"credential-vault", "unavailable"}});
    // A write, which the shared client does not retry.
    const CredentialVaultException e = failure(vault->extractCredential("doc-1"));
    EXPECT_EQ(e.status, 503);
    EXPECT_TRUE(e.isUnavailable());
}

}  // namespace
}  // namespace quorvane
