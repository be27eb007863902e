// The vault client against the local backend in this process: the
// member's credentials, rule profile, sharing and readings through the
// client's records, documents signed, PUT to the storage listener and
// confirmed, and the refusals as the client's one error.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

#include "app/repositories/credentials/credential_vault_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/router.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/time/clock.h"
#include "tests/app/repositories/signed_in_devserver.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

// A storage route that sends every PUT on to where the test says.
class RedirectingStorage : public devserver::Area {
public:
    explicit RedirectingStorage(std::shared_ptr<std::string> target) : target_(std::move(target)) {}
    std::string name() const override { return "test_redirecting_storage"; }
    void addStorageRoutes(devserver::Router& router) override {
        router.add("PUT", "/moved", devserver::Access::open(), [this](devserver::ApiRequest&) {
            devserver::ApiReply reply = devserver::jsonReply(Json::object(), 307);
            reply.headers.push_back({"Location", *target_});
            return reply;
        });
    }

private:
    std::shared_ptr<std::string> target_;
};

class CredentialVaultDevserverTest : public ::testing::Test {
protected:
    void start(const std::map<std::string, std::string>& settings = {}, const std::string& email = "demo@quorvane.test") {
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (const auto& [k, v] : settings) options.settings[k] = v;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        };
        options.extraAreas.push_back(devserver::AreaMaker([target = redirectTarget](devserver::AreaContext&) {
            return std::unique_ptr<devserver::Area>(std::make_unique<RedirectingStorage>(target));
        }));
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

    void TearDown() override { backend.server.reset(); }

    // The storage listener's answered requests so far, as "PUT /path status".
    std::vector<std::string> storageRequests() {
        std::lock_guard lock(linesMutex);
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.rfind("storage ", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    std::string storageBase() const { return "http://127.0.0.1:" + std::to_string(backend.server->storagePort()); }

    platform::TestEventLoop loop;
    std::mutex linesMutex;
    std::vector<std::string> lines;
    std::shared_ptr<std::string> redirectTarget = std::make_shared<std::string>();
    testing_repositories::SignedInDevserver backend;
    std::shared_ptr<CredentialVaultApi> vault;
};

std::shared_ptr<const std::vector<std::uint8_t>> bytesOf(std::size_t size) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(size);
    for (std::size_t i = 0; i < size; ++i) (*bytes)[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

TEST_F(CredentialVaultDevserverTest, ADocumentIsSignedPutWithOnlyItsHeadersConfirmedAndOpensAgain) {
    start();
    const auto bytes = bytesOf(5242880);
    std::vector<double> fractions;
    const VaultDocument document = value(CredentialVaultApi::uploadDocument(
        vault, "application/pdf", bytes, "BLS card", [&](double f) { fractions.push_back(f); }));
    EXPECT_FALSE(document.id.empty());
    EXPECT_EQ(document.title, "BLS card");
    // The listener refuses a bearer and any header other than the signed
    // ones: one PUT taken means only the ticket's headers went.
    const std::vector<std::string> puts = storageRequests();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].rfind("PUT /credential-documents/", 0), 0u) << puts[0];
    EXPECT_EQ(puts[0].substr(puts[0].size() - 4), " 200") << puts[0];
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);

    const std::string url = value(vault->getDocumentUrl(document.id));
    ASSERT_EQ(url.rfind(storageBase(), 0), 0u) << url;
    httplib::Client storage("127.0.0.1", backend.server->storagePort());
    auto read = storage.Get(url.substr(storageBase().size()).c_str());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_TRUE(read->body == std::string(bytes->begin(), bytes->end()));
    EXPECT_EQ(failure(vault->getDocumentUrl("no-such-document")).status, 404);
}

TEST_F(CredentialVaultDevserverTest, TheSignKeepsTheSizeLimitAndTakesWebp) {
    start();
    const CredentialVaultException tooLarge = failure(vault->signDocument("application/pdf", 5242881));
    EXPECT_EQ(tooLarge.status, 400);
    EXPECT_EQ(tooLarge.error, "file_too_large");
    EXPECT_EQ(tooLarge.message, "That file is over 5 MB. Choose a smaller file.");
    EXPECT_FALSE(value(vault->signDocument("application/pdf", 5242880)).uploadUrl.empty());
    const DocumentUploadTicket webp = value(vault->signDocument("image/webp", 12));
    ASSERT_EQ(webp.headers.size(), 2u);
    EXPECT_EQ(webp.headers[0], (std::pair<std::string, std::string>{"Content-Type", "image/webp"}));
    EXPECT_EQ(failure(vault->signDocument("application/zip", 12)).error, "unsupported_type");
    EXPECT_TRUE(storageRequests().empty());
}

TEST_F(CredentialVaultDevserverTest, AnUntrustedUploadUrlSendsNothingToStorage) {
    start();
    const DocumentUploadTicket ticket = value(vault->signDocument("image/png", 3));
    const std::string rest = ticket.uploadUrl.substr(storageBase().size());
    const std::string port = std::to_string(backend.server->storagePort());
    for (const std::string& url : {"http://localhost:" + port + rest, "ftp://127.0.0.1:" + port + rest,
                                   "http://127.0.0.1.evil.test:" + port + rest, std::string("not a url")}) {
        DocumentUploadTicket forged = ticket;
        forged.uploadUrl = url;
        const CredentialVaultException e = failure(vault->putToSignedUrl(forged, bytesOf(3)));
        EXPECT_EQ(e.status, 0) << url;
        EXPECT_EQ(e.message, "Upload link was invalid. Please try again.") << url;
    }
    EXPECT_TRUE(storageRequests().empty());
}

TEST_F(CredentialVaultDevserverTest, ADocumentPutFollowsNoRedirect) {
    start();
    DocumentUploadTicket ticket = value(vault->signDocument("image/png", 3));
    *redirectTarget = ticket.uploadUrl;
    ticket.uploadUrl = storageBase() + "/moved";
    const CredentialVaultException moved = failure(vault->putToSignedUrl(ticket, bytesOf(3)));
    EXPECT_EQ(moved.status, 307);
    EXPECT_EQ(moved.message, "Upload failed. Please try again.");
    EXPECT_EQ(storageRequests(), (std::vector<std::string>{"PUT /moved 307"}));
    const CredentialVaultException unconfirmed = failure(vault->confirmDocument(ticket.objectPath, "Card"));
    EXPECT_EQ(unconfirmed.status, 409);
    EXPECT_EQ(unconfirmed.message, "Nothing was uploaded for this document.");
}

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
    const std::size_t seeded = value(vault->listSharing()).size();
    EXPECT_TRUE(value(vault->setSharing(club, true)));
    const std::vector<SharingConsent> consents = value(vault->listSharing());
    ASSERT_EQ(consents.size(), seeded + 1);
    EXPECT_EQ(std::count_if(consents.begin(), consents.end(), [&](const SharingConsent& c) { return c.spaceId == club; }),
              1);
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

    const CeEntry made = value(vault->createCeEntry(
        Json{{"title", "Sedation update"}, {"completed_on", fetched.completedOn.value_or("")}, {"hours", 3},
             {"category", "clinical"}, {"source", "manual"}}));
    EXPECT_EQ(made.title, "Sedation update");
    EXPECT_EQ(made.hours, 3);
    EXPECT_TRUE(made.confirmed);
    // The read draft went and the new entry came.
    EXPECT_EQ(value(vault->listCeEntries(thisYear)).entries.size(), ledger.entries.size());
    EXPECT_EQ(failure(vault->createCeEntry(Json{{"title", "No date"}})).status, 400);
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
