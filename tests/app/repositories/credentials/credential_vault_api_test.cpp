#include "app/repositories/credentials/credential_vault_api.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/storage_upload_vexo.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(CredentialVaultExceptionTest, EveryKindOfBody) {
    struct Case {
        const char* name;
        int status;
        std::optional<Json> json;
        std::optional<std::string> text;
        std::optional<std::string> bytes;
        std::optional<std::string> error;
        std::string message;
    };
    const Case cases[] = {
        {"object with only a code", 422, Json{{"error", "invalid_kind"}}, {}, {}, "invalid_kind", "invalid_kind"},
        {"object with a description", 422, Json{{"error", "bad"}, {"error_description", "Pick a kind."}}, {}, {}, "bad",
         "Pick a kind."},
        {"object with a message", 400, Json{{"error", "bad"}, {"message", "No."}, {"error_description", "x"}}, {}, {},
         "bad", "No."},
        {"text body", 409, {}, std::string(R"(oops {"error" : "duplicate", "message":"Already there."})"), {},
         "duplicate", "Already there."},
        {"byte body", 400, {}, {}, std::string(R"({"error":"no_year","message":"Pick a year."})"), "no_year",
         "Pick a year."},
        {"json text body", 400, Json("{\"message\":\"Plain.\"}"), {}, {}, std::nullopt, "Plain."},
        {"list body", 500, Json::array({1, 2}), {}, {}, std::nullopt, "Request failed (500)."},
        {"no body", 502, {}, {}, {}, std::nullopt, "Request failed (502)."},
        {"no answer", 0, {}, {}, {}, std::nullopt, "Could not reach Quorvane. Check your connection."},
        {"markup and control characters stay text", 400, Json{{"message", "<b>Bold</b>\nline"}}, {}, {}, std::nullopt,
         "<b>Bold</b> line"},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> raw = c.bytes ? bytesOf(*c.bytes) : std::vector<std::uint8_t>{};
        const CredentialVaultException e = CredentialVaultApi::toException(
            c.status, c.json ? &*c.json : nullptr, c.text ? &*c.text : nullptr, c.bytes ? &raw : nullptr);
        EXPECT_EQ(e.status, c.status) << c.name;
        EXPECT_EQ(e.error, c.error) << c.name;
        EXPECT_EQ(e.message, c.message) << c.name;
    }
}

TEST(CredentialVaultExceptionTest, UnavailableTextFormAndLength) {
    EXPECT_TRUE(CredentialVaultException(503, std::nullopt, std::nullopt).isUnavailable());
    EXPECT_TRUE(CredentialVaultException(200, std::string("credential_vault_unavailable"), std::nullopt).isUnavailable());
    EXPECT_FALSE(CredentialVaultException(503, std::string("maintenance"), std::nullopt).isUnavailable());
    EXPECT_FALSE(CredentialVaultException(500, std::nullopt, std::nullopt).isUnavailable());
    // The text form for logs names the status and code only, never the message.
    const CredentialVaultException e(422, std::string("bad_number"), std::string("Number AB1234567 is taken."));
    EXPECT_STREQ(e.what(), "CredentialVaultException(422, bad_number)");
    EXPECT_STREQ(CredentialVaultException(0, std::nullopt, std::nullopt).what(), "CredentialVaultException(0, null)");
    // A huge server message is cut, on a character boundary.
    const Json huge{{"message", std::string(5000, 'a') + "\u00e9"}};
    const auto cut = CredentialVaultApi::toException(400, &huge, nullptr, nullptr);
    EXPECT_LT(cut.message.size(), 400u);
    EXPECT_EQ(cut.message.substr(cut.message.size() - 3), "\u2026");
    // Bytes that are not UTF-8 are read as one character each.
    const std::vector<std::uint8_t> latin{'{', '"', 'm', 'e', 's', 's', 'a', 'g', 'e', '"', ':', '"', 0xE9, '"', '}'};
    EXPECT_EQ(CredentialVaultApi::toException(400, nullptr, nullptr, &latin).message, "\u00e9");
}

TEST(TrustedUploadUrlTest, HttpsOnTheStorageHostOrItsSubdomains) {
    const ImagingConfig prod{"storage.example.com", false};
    const ImagingConfig dev{"127.0.0.1", true};
    struct Case {
        const char* url;
        const ImagingConfig* config;
        bool trusted;
    };
    const Case cases[] = {
        {"https://storage.example.com/b/o?sig=1", &prod, true},
        {"https://EU.Storage.Example.com/b/o", &prod, true},
        {"http://storage.example.com/b/o", &prod, false},
        {"https://evilstorage.example.com/b/o", &prod, false},
        {"https://storage.example.com.evil.net/b/o", &prod, false},
        {"https://other.example.org/b/o", &prod, false},
        {"https://user@storage.example.com/b/o", &prod, false},
        {"ftp://storage.example.com/b/o", &prod, false},
        {"not a url", &prod, false},
        {"", &prod, false},
        {"http://127.0.0.1:9000/upload", &dev, true},
        {"http://127.0.0.1:9000/upload", &prod, false},
        {"http://10.0.0.1/upload", &dev, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CredentialVaultApi::isTrustedUploadUrl(c.url, *c.config), c.trusted) << c.url;
}

class CredentialVaultApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            auto it = answers.find(req.method + " " + req.path);
            if (it == answers.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.first;
            if (auto to = locations.find(req.path); to != locations.end()) res.set_header("Location", to->second);
            if (!it->second.second.empty()) res.set_content(it->second.second, contentType);
        };
        s.Get(".*", answer);
        s.Post(".*", answer);
        s.Put(".*", answer);
        s.Patch(".*", answer);
        s.Delete(".*", answer);
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        PollEtagInterceptor::instance()->clear();
        rest = VexoInstance::create(session.hooks(), std::nullopt, config);
        platform::StorageUploadOptions upload;
        upload.httpsOnly = false;
        vault = std::make_unique<CredentialVaultApi>(rest, platform::createStorageUploadVexo(upload));
    }

    void on(const std::string& request, int status, const std::string& body) { answers[request] = {status, body}; }

    // The shared client retries a failed read after a pause: virtual time runs on.
    template <class T>
    bool settle(const platform::Future<T>& f) {
        for (int i = 0; i < 60 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) loop.advance(std::chrono::seconds(1));
        }
        return f.isReady();
    }
    template <class T>
    const T& value(const platform::Future<T>& f) {
        EXPECT_TRUE(settle(f));
        return f.get();
    }
    template <class T>
    CredentialVaultException failure(const platform::Future<T>& f) {
        EXPECT_TRUE(settle(f));
        try {
            f.get();
        } catch (const CredentialVaultException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a vault error: " << e.what();
        }
        ADD_FAILURE() << "did not fail";
        return CredentialVaultException(-1, std::nullopt, std::nullopt);
    }
    void done(const platform::Future<void>& f) {
        ASSERT_TRUE(settle(f));
        f.get();
    }
    Json bodyOf(const std::string& method, const std::string& path) {
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path) return r.body.empty() ? Json() : Json::parse(r.body);
        ADD_FAILURE() << "no " << method << " " << path;
        return Json();
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::shared_ptr<VexoInstance> rest;
    std::unique_ptr<CredentialVaultApi> vault;
    std::map<std::string, std::pair<int, std::string>> answers;
    std::map<std::string, std::string> locations;
    std::string contentType = "application/json";
};

TEST_F(CredentialVaultApiTest, CredentialCallsUnwrapTheOneEnvelopeAndReadUnderTheirKeys) {
    on("GET /api/credentials/catalog", 200, R"({"data": {"kinds": [{"id": "dea"}], "ce_formats": ["live"]}})");
    on("GET /api/credentials", 200, R"({"credentials": [1, "x", {"id": "c1", "kind": "dea"}, null]})");
    on("GET /api/credentials/c 1", 200, R"({"data": {"credential": {"id": "c 1", "number": "AB1234567"}}})");
    on("POST /api/credentials", 201, R"({"credential": {"id": "c2"}})");
    on("PATCH /api/credentials/c2", 200, R"({"data": {"credential": {"id": "c2"}}, "ok": true})");
    on("DELETE /api/credentials/c2", 204, "");
    on("GET /api/credentials/readiness", 200, R"({"required": 2, "satisfied": 2})");
    on("GET /api/credentials/profile", 200, R"({"profile": {"primary_jurisdiction": "VA"}})");
    on("PUT /api/credentials/profile", 200, R"({"profile": {"faculty_status": "adjunct"}})");
    on("GET /api/credentials/sharing", 200, R"({"consents": [{"space_id": "s1", "space_name": "Smile"}]})");
    on("PUT /api/credentials/sharing/s1", 200, R"({"sharing": false})");
    on("PUT /api/credentials/sharing/s2", 200, R"({})");
    on("POST /api/credentials/extract", 200, R"({"extraction": {"kind": "training", "training_topic": "cpr"}})");

    EXPECT_EQ(value(vault->getCatalog()).kinds.size(), 1u);
    const auto listed = value(vault->listCredentials());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, "dea");
    const auto detail = value(vault->getCredential("c 1"));
    EXPECT_EQ(detail.number, "AB1234567");
    EXPECT_EQ(detail.credential.id, "c 1");
    EXPECT_EQ(value(vault->createCredential(Json{{"kind", "dea"}})).id, "c2");
    EXPECT_EQ(bodyOf("POST", "/api/credentials"), (Json{{"kind", "dea"}}));
    // "data" beside another key is no envelope: the credential is read as empty.
    EXPECT_EQ(value(vault->updateCredential("c2", Json{{"name", nullptr}})).id, "");
    EXPECT_EQ(bodyOf("PATCH", "/api/credentials/c2"), (Json{{"name", nullptr}}));
    done(vault->deleteCredential("c2"));
    EXPECT_TRUE(value(vault->getReadiness()).allRequirementsMet());
    EXPECT_EQ(server.last().params.count("jurisdiction"), 1u);
    EXPECT_EQ(server.last().params.find("jurisdiction")->second, "NC");
    EXPECT_EQ(value(vault->getRuleProfile()).primaryJurisdiction, "VA");
    CredentialRuleProfile profile;
    profile.prescribesControlled = true;
    EXPECT_EQ(value(vault->putRuleProfile(profile)).facultyStatus, "adjunct");
    EXPECT_EQ(bodyOf("PUT", "/api/credentials/profile").dump(),
              R"({"primary_jurisdiction":"NC","prescribes_controlled":true,"faculty_status":"none","first_licensed_on":null})");
    EXPECT_EQ(value(vault->listSharing())[0].spaceName, "Smile");
    EXPECT_FALSE(value(vault->setSharing("s1", true)));
    EXPECT_EQ(bodyOf("PUT", "/api/credentials/sharing/s1"), (Json{{"share", true}}));
    // Without a boolean "sharing" the requested value stands.
    EXPECT_TRUE(value(vault->setSharing("s2", true)));
    EXPECT_EQ(value(vault->extractCredential("d1")).trainingTopic, "cpr");
    EXPECT_EQ(bodyOf("POST", "/api/credentials/extract"), (Json{{"document_id", "d1"}}));
}

TEST_F(CredentialVaultApiTest, LedgerAndDocumentCalls) {
    on("GET /api/ce-entries", 200, R"({"entries": [{"id": "e1"}], "summary": {"year": 2026}})");
    on("GET /api/ce-entries/e1", 200, R"({"entry": {"id": "e1", "confirmed": false}})");
    on("POST /api/ce-entries", 200, R"({"entry": {"id": "e2"}})");
    on("PATCH /api/ce-entries/e2", 200, R"({"entry": {"id": "e2", "hours": 2}})");
    on("DELETE /api/ce-entries/e2", 200, R"({"deleted": true})");
    on("POST /api/ce-entries/e1/confirm", 200, R"({"entry": {"id": "e1"}})");
    on("POST /api/ce-entries/extract", 200, R"({"entry": {"id": "d1"}, "extraction": {"confidence": 0.8}})");
    on("POST /api/credential-documents/sign", 200, R"({"object_path": "p", "upload_url": "https://x/y"})");
    on("POST /api/credential-documents/confirm", 200, R"({"document": {"id": "doc1", "title": "CPR"}})");
    on("GET /api/credential-documents/doc1/url", 200, R"({"url": "https://x/doc"})");
    on("GET /api/credential-documents/doc2/url", 200, R"({})");

    EXPECT_EQ(value(vault->listCeEntries()).summary.year, 2026);
    EXPECT_EQ(server.last().params.count("year"), 0u);
    value(vault->listCeEntries(2025));
    EXPECT_EQ(server.last().params.find("year")->second, "2025");
    EXPECT_FALSE(value(vault->getCeEntry("e1")).confirmed);
    EXPECT_EQ(value(vault->createCeEntry(Json{{"title", "Implants"}})).id, "e2");
    EXPECT_EQ(value(vault->updateCeEntry("e2", Json{{"hours", 2}})).hours, 2);
    done(vault->deleteCeEntry("e2"));
    EXPECT_EQ(value(vault->confirmCeEntry("e1")).id, "e1");
    EXPECT_TRUE(server.last().body.empty());
    EXPECT_EQ(value(vault->extractCeEntry("doc1")).extraction.confidence, 0.8);
    const DocumentUploadTicket ticket = value(vault->signDocument("application/pdf", 5242880));
    EXPECT_EQ(ticket.objectPath, "p");
    EXPECT_EQ(bodyOf("POST", "/api/credential-documents/sign"),
              (Json{{"content_type", "application/pdf"}, {"size_bytes", 5242880}}));
    EXPECT_EQ(value(vault->confirmDocument("p", "CPR")).id, "doc1");
    EXPECT_EQ(bodyOf("POST", "/api/credential-documents/confirm"),
              (Json{{"object_path", "p"}, {"title", "CPR"}, {"no_patient_info", true}}));
    EXPECT_EQ(value(vault->getDocumentUrl("doc1")), "https://x/doc");
    EXPECT_EQ(value(vault->getDocumentUrl("doc2")), "");
}

TEST_F(CredentialVaultApiTest, FailuresBecomeTheVaultError) {
    on("GET /api/credentials/catalog", 503, "");
    on("POST /api/credentials", 422, R"({"error": "invalid_kind"})");
    on("GET /api/ce-entries/transcript", 400, R"({"error":"no_year","message":"Pick a year."})");
    on("GET /api/credentials/profile", 200, "[1, 2]");

    const auto unavailable = failure(vault->getCatalog());
    EXPECT_EQ(unavailable.status, 503);
    EXPECT_TRUE(unavailable.isUnavailable());
    const auto refused = failure(vault->createCredential(Json::object()));
    EXPECT_EQ(refused.error, "invalid_kind");
    EXPECT_EQ(refused.message, "invalid_kind");
    const auto transcript = failure(vault->downloadTranscript(2026));
    EXPECT_EQ(transcript.error, "no_year");
    EXPECT_EQ(transcript.message, "Pick a year.");
    // A list answer is an empty object: the defaults, no error.
    EXPECT_EQ(value(vault->getRuleProfile()), CredentialRuleProfile{});

    server.stop();
    const auto offline = failure(vault->deleteCeEntry("e1"));
    EXPECT_EQ(offline.status, 0);
    EXPECT_EQ(offline.message, "Could not reach Quorvane. Check your connection.");
}

TEST_F(CredentialVaultApiTest, TranscriptIsTheBytesAsSent) {
    contentType = "text/csv";
    on("GET /api/ce-entries/transcript", 200, "title,hours\nImplants,2\n");
    const CeTranscriptFile file = value(vault->downloadTranscript(2026));
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), "title,hours\nImplants,2\n");
    EXPECT_EQ(file.fileName, "ce-transcript-2026.csv");
    EXPECT_EQ(server.last().params.find("year")->second, "2026");
    on("GET /api/ce-entries/transcript", 200, "");
    EXPECT_TRUE(value(vault->downloadTranscript(2025)).bytes.empty());
}

TEST_F(CredentialVaultApiTest, DocumentPutCarriesOnlyTheTicketsHeadersAndReportsProgress) {
    on("PUT /upload/doc", 200, "");
    DocumentUploadTicket ticket;
    ticket.uploadUrl = server.url("/upload/doc?sig=abc");
    ticket.headers = {{"Content-Type", "application/pdf"}, {"x-goog-meta-owner", "m1"}};
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(200000, 7);
    std::vector<double> fractions;
    done(vault->putToSignedUrl(ticket, bytes, [&](double f) { fractions.push_back(f); }));
    const auto put = server.last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.body.size(), 200000u);
    EXPECT_EQ(put.header("Content-Type"), "application/pdf");
    EXPECT_EQ(put.header("x-goog-meta-owner"), "m1");
    EXPECT_FALSE(put.hasHeader("Authorization"));
    EXPECT_FALSE(put.hasHeader("Accept"));
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);
    for (double f : fractions) EXPECT_TRUE(f >= 0.0 && f <= 1.0);
}

TEST_F(CredentialVaultApiTest, DocumentPutFollowsNoRedirectAndFailsPlainly) {
    on("PUT /moved", 307, "");
    locations["/moved"] = server.url("/upload/doc");
    on("PUT /upload/doc", 200, "");
    DocumentUploadTicket ticket;
    ticket.uploadUrl = server.url("/moved");
    const auto moved = failure(vault->putToSignedUrl(ticket, std::make_shared<const std::vector<std::uint8_t>>(10, 1)));
    EXPECT_EQ(moved.status, 307);
    EXPECT_EQ(moved.message, "Upload failed. Please try again.");
    EXPECT_EQ(server.count("/upload/doc"), 0u);
}

TEST_F(CredentialVaultApiTest, AnUntrustedUploadUrlSendsNothing) {
    const std::size_t before = server.requests().size();
    for (const std::string& url : {std::string("https://evil.example.net/upload"), std::string("not a url"),
                                  std::string("http://10.1.2.3/upload")}) {
        DocumentUploadTicket ticket;
        ticket.uploadUrl = url;
        const auto e = failure(vault->putToSignedUrl(ticket, std::make_shared<const std::vector<std::uint8_t>>(3, 1)));
        EXPECT_EQ(e.status, 0) << url;
        EXPECT_FALSE(e.error) << url;
        EXPECT_EQ(e.message, "Upload link was invalid. Please try again.") << url;
    }
    EXPECT_EQ(server.requests().size(), before);
}

}  // namespace
}  // namespace quorvane
