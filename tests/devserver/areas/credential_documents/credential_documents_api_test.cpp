// The vault's documents over real HTTP: signing within the size and type
// limits, the PUT to the storage listener with exactly the signed headers,
// the confirm that needs the no-patient-information answer, the
// short-lived download link, and every one of it the member's alone.
#include "devserver/areas/ce_entries/ce_entries_api.h"
#include "devserver/areas/credential_documents/credential_documents_api.h"
#include "tests/devserver/dev_server_fixture.h"

#include <string>

namespace quorvane::devserver::testing {
namespace {

class DevserverCredentialDocumentsTest : public DevServerTest {
protected:
    std::string storageBase() const { return "http://127.0.0.1:" + std::to_string(server_->storagePort()); }

    // The PUT of `bytes` to the ticket's URL with its headers, changed by `edit`.
    httplib::Result put(const Json& ticket, const std::string& bytes,
                        const std::function<void(httplib::Headers&, std::string& type)>& edit = nullptr) {
        const std::string url = ticket.value("upload_url", "");
        EXPECT_EQ(url.rfind(storageBase(), 0), 0u) << url;
        httplib::Headers headers;
        std::string type;
        for (auto it = ticket["headers"].begin(); it != ticket["headers"].end(); ++it) {
            if (it.key() == "Content-Type") type = it.value().get<std::string>();
            else headers.emplace(it.key(), it.value().get<std::string>());
        }
        if (edit) edit(headers, type);
        httplib::Client storage("127.0.0.1", server_->storagePort());
        return storage.Put(url.substr(storageBase().size()).c_str(), headers, bytes, type.c_str());
    }
    httplib::Result fetch(const std::string& url) {
        httplib::Client storage("127.0.0.1", server_->storagePort());
        return storage.Get(url.substr(storageBase().size()).c_str());
    }
    Answer sign(const std::string& type, std::int64_t size, const std::string& token) {
        return api().post("/api/credential-documents/sign", Json{{"content_type", type}, {"size_bytes", size}}, token);
    }
    Answer confirm(const std::string& objectPath, const std::string& token, const Json& attested = true) {
        Json body{{"object_path", objectPath}, {"title", " BLS card "}};
        if (!attested.is_null()) body["no_patient_info"] = attested;
        return api().post("/api/credential-documents/confirm", body, token);
    }
    static std::string seededCard() { return devserver::demoId("credential-document", "dana-reyes-license-card"); }
};

TEST_F(DevserverCredentialDocumentsTest, SignPutConfirmAndOpenThroughAShortLivedLink) {
    const std::string token = api().signIn().access;
    const std::string bytes(3000, 'p');
    Answer ticket = sign("application/pdf", 3000, token);
    ASSERT_EQ(ticket.status, 200) << ticket.body.dump();
    EXPECT_EQ(ticket.body["headers"].value("Content-Type", ""), "application/pdf");
    EXPECT_EQ(ticket.body["headers"].value("x-goog-content-length-range", ""), "3000,3000");
    EXPECT_TRUE(ticket.body["expires_at"].is_string());
    auto stored = put(ticket.body, bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200) << stored->body;
    auto again = put(ticket.body, bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403) << "a signed upload is used once";

    Answer confirmed = confirm(ticket.body.value("object_path", ""), token);
    ASSERT_EQ(confirmed.status, 201) << confirmed.body.dump();
    const Json& document = confirmed.body["document"];
    EXPECT_EQ(document.value("title", ""), "BLS card");
    EXPECT_EQ(document.value("mime", ""), "application/pdf");
    EXPECT_EQ(document.value("size_bytes", 0), 3000);
    EXPECT_EQ(confirm(ticket.body.value("object_path", ""), token).body.value("error", ""), "already_confirmed");

    Answer link = api().get("/api/credential-documents/" + document.value("id", "") + "/url", token);
    ASSERT_EQ(link.status, 200);
    auto read = fetch(link.body.value("url", ""));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(read->body, bytes);
    EXPECT_EQ(read->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(read->get_header_value("Cache-Control"), "private, no-store");
    clock().advance(std::chrono::seconds(CredentialDocumentsApi::kDownloadLifetime + 1));
    auto late = fetch(link.body.value("url", ""));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 403) << "the link is short-lived";

    Answer seeded = api().get("/api/credential-documents/" + seededCard() + "/url", token);
    ASSERT_EQ(seeded.status, 200);
    auto card = fetch(seeded.body.value("url", ""));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->body.rfind("%PDF-", 0), 0u);
}

TEST_F(DevserverCredentialDocumentsTest, SigningKeepsTheSizeLimitAndTheDocumentTypes) {
    const std::string token = api().signIn().access;
    struct Case {
        Json body;
        int status;
        const char* field;
        const char* error;
    };
    const Case cases[] = {
        {Json{{"content_type", "application/pdf"}, {"size_bytes", 5242880}}, 200, "", ""},
        {Json{{"content_type", "application/pdf"}, {"size_bytes", 5242881}}, 400, "size_bytes", "file_too_large"},
        {Json{{"content_type", "image/webp"}, {"size_bytes", 10}}, 200, "", ""},
        {Json{{"content_type", "image/HEIC"}, {"size_bytes", 10}}, 200, "", ""},
        {Json{{"content_type", "image/jpeg"}, {"size_bytes", 0}}, 400, "size_bytes", "empty_file"},
        {Json{{"content_type", "application/zip"}, {"size_bytes", 10}}, 400, "content_type", "unsupported_type"},
        {Json{{"content_type", "text/html"}, {"size_bytes", 10}}, 400, "content_type", "unsupported_type"},
        {Json{{"content_type", "image/png"}, {"size_bytes", "10"}}, 400, "size_bytes", "invalid_request"},
        {Json{{"content_type", "image/png"}, {"size_bytes", 1.5}}, 400, "size_bytes", "invalid_request"},
        {Json{{"content_type", 7}, {"size_bytes", 10}}, 400, "content_type", "invalid_request"},
        {Json{{"size_bytes", 10}}, 400, "content_type", "invalid_request"},
        {Json{{"content_type", "image/png"}}, 400, "size_bytes", "invalid_request"},
    };
    for (const auto& c : cases) {
        Answer a = api().post("/api/credential-documents/sign", c.body, token);
        EXPECT_EQ(a.status, c.status) << c.body.dump() << " " << a.body.dump();
        if (c.status != 200) {
            EXPECT_EQ(a.body.value("field", ""), c.field) << c.body.dump();
            EXPECT_EQ(a.body.value("error", ""), c.error) << c.body.dump();
        }
    }
    EXPECT_EQ(sign("image/png", 10, "").status, 401);
}

TEST_F(DevserverCredentialDocumentsTest, StorageTakesOnlyTheSignedPutAndNoCredentials) {
    const std::string token = api().signIn().access;
    Answer ticket = sign("image/png", 4, token);
    ASSERT_EQ(ticket.status, 200);
    struct Case {
        const char* what;
        std::function<void(httplib::Headers&, std::string&)> edit;
        std::string bytes;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"a bearer", [&](httplib::Headers& h, std::string&) { h.emplace("Authorization", "Bearer " + token); }, "abcd",
         400, "credentials_sent"},
        {"no length range", [](httplib::Headers& h, std::string&) { h.erase("x-goog-content-length-range"); }, "abcd",
         403, "header_mismatch"},
        {"another type", [](httplib::Headers&, std::string& type) { type = "image/jpeg"; }, "abcd", 403,
         "header_mismatch"},
        {"another size", nullptr, "abcde", 403, "size_mismatch"},
    };
    for (const auto& c : cases) {
        auto r = put(ticket.body, c.bytes, c.edit);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(Json::parse(r->body, nullptr, false).value("error", ""), c.error) << c.what;
    }
    Json forged = ticket.body;
    std::string url = forged.value("upload_url", "");
    url.back() = url.back() == '0' ? '1' : '0';
    forged["upload_url"] = url;
    auto tampered = put(forged, "abcd");
    ASSERT_TRUE(tampered);
    EXPECT_EQ(tampered->status, 403);
    EXPECT_EQ(confirm(ticket.body.value("object_path", ""), token).body.value("error", ""), "no_bytes");

    clock().advance(std::chrono::seconds(601));
    auto expired = put(ticket.body, "abcd");
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 403) << "the signed PUT has run out";
}

TEST_F(DevserverCredentialDocumentsTest, TheConfirmNeedsTheNoPatientInformationAnswer) {
    const std::string token = api().signIn().access;
    Answer ticket = sign("image/jpeg", 2, token);
    ASSERT_EQ(ticket.status, 200);
    auto stored = put(ticket.body, "ok");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200);
    const std::string path = ticket.body.value("object_path", "");
    struct Case {
        Json attested;
        const char* error;
    };
    const Case cases[] = {{false, "patient_info_not_ruled_out"},
                          {Json(), "patient_info_not_ruled_out"},
                          {"true", "invalid_request"},
                          {1, "invalid_request"}};
    for (const auto& c : cases) {
        Answer a = confirm(path, token, c.attested);
        EXPECT_EQ(a.status, 400) << c.attested.dump();
        EXPECT_EQ(a.body.value("field", ""), "no_patient_info") << c.attested.dump();
        EXPECT_EQ(a.body.value("error", ""), c.error) << c.attested.dump();
    }
    EXPECT_EQ(api().post("/api/credential-documents/confirm", Json{{"title", "x"}, {"no_patient_info", true}}, token)
                  .body.value("field", ""),
              "object_path");
    EXPECT_EQ(confirm("credential-documents/nobody/none", token).status, 404);
    EXPECT_EQ(confirm(path, token).status, 201) << "nothing was used up by the refusals";
}

TEST_F(DevserverCredentialDocumentsTest, AnotherMembersUploadsAndDocumentsAreNotFound) {
    const std::string dana = api().signIn().access;
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    Answer ticket = sign("application/pdf", 3, dana);
    ASSERT_EQ(ticket.status, 200);
    ASSERT_EQ(put(ticket.body, "pdf")->status, 200);
    const std::string path = ticket.body.value("object_path", "");
    EXPECT_EQ(confirm(path, marcus).status, 404);
    EXPECT_EQ(api().get("/api/credential-documents/" + seededCard() + "/url", marcus).status, 404);
    EXPECT_EQ(api().post("/api/ce-entries/extract", Json{{"document_id", seededCard()}}, marcus).status, 404);
    EXPECT_EQ(api().get("/api/credential-documents/" + seededCard() + "/url").status, 401);
    EXPECT_EQ(confirm(path, "").status, 401);
    Answer mine = confirm(path, dana);
    ASSERT_EQ(mine.status, 201);
    EXPECT_EQ(api().get("/api/credential-documents/" + mine.body["document"].value("id", "") + "/url", marcus).status,
              404);
}

TEST_F(DevserverCredentialDocumentsTest, ACertificateIsReadAsTheFileItsTitleNames) {
    const std::string token = api().signIn().access;
    Answer ticket = sign("application/pdf", 3, token);
    ASSERT_EQ(put(ticket.body, "pdf")->status, 200);
    Json body{{"object_path", ticket.body.value("object_path", "")}, {"title", "implants-low.pdf"},
              {"no_patient_info", true}};
    Answer document = api().post("/api/credential-documents/confirm", body, token);
    ASSERT_EQ(document.status, 201);
    Answer read = api().post("/api/ce-entries/extract", Json{{"document_id", document.body["document"]["id"]}}, token);
    ASSERT_EQ(read.status, 201) << read.body.dump();
    EXPECT_EQ(read.body["extraction"].value("confidence", 0.0), 0.79);
    EXPECT_EQ(read.body["extraction"].value("title", ""), "Course read from implants-low.pdf");
    EXPECT_EQ(read.body["entry"].value("document_id", ""), document.body["document"].value("id", ""));
}

TEST_F(DevserverCredentialDocumentsTest, ACertificateThatNamesItsCourseIsReadAsThatCourse) {
    const std::string token = api().signIn().access;
    const std::string pdf = "%PDF-1.4\n1 0 obj << /Title (Implant update) >> endobj\n%%EOF\n";
    const std::string bare = "%PDF-1.4\n%%EOF\n";
    const auto read = [&](const std::string& bytes) {
        Answer ticket = sign("application/pdf", static_cast<std::int64_t>(bytes.size()), token);
        EXPECT_EQ(put(ticket.body, bytes)->status, 200);
        Json body{{"object_path", ticket.body.value("object_path", "")}, {"title", "CE certificate"},
                  {"no_patient_info", true}};
        Answer document = api().post("/api/credential-documents/confirm", body, token);
        EXPECT_EQ(document.status, 201);
        Answer reading =
            api().post("/api/ce-entries/extract", Json{{"document_id", document.body["document"]["id"]}}, token);
        EXPECT_EQ(reading.status, 201) << reading.body.dump();
        return reading.body["extraction"].value("title", "");
    };
    EXPECT_EQ(read(pdf), "Course read from Implant update");
    EXPECT_EQ(read(bare), "Course read from CE certificate") << "without a course of its own, the title";
}

TEST_F(DevserverCredentialDocumentsTest, TheProbeCountsTheCaptureSequencesUnderWay) {
    DevServerOptions options = testOptions(clock());
    options.extraAreas.push_back(areaMaker<CeCaptureProbeArea>());
    options.settings["ce-extract-delay"] = "1";
    startServer(std::move(options));
    const std::string token = api().signIn().access;
    auto probe = [this] { return api().get("/test/ce-capture").body; };
    Answer first = sign("application/pdf", 3, token);
    Answer second = sign("application/pdf", 3, token);
    EXPECT_EQ(probe().value("inFlight", -1), 2);
    ASSERT_EQ(put(first.body, "pdf")->status, 200);
    Answer document = confirm(first.body.value("object_path", ""), token);
    Answer read = api().post("/api/ce-entries/extract", Json{{"document_id", document.body["document"]["id"]}}, token);
    ASSERT_EQ(read.status, 201);
    EXPECT_EQ(probe(), (Json{{"inFlight", 1}, {"mostInFlight", 2}})) << "an upload ends with the reading of its document";
    const std::string draft = read.body["entry"].value("id", "");
    ASSERT_EQ(api().patch("/api/ce-entries/" + draft, Json{{"hours", 3}}, token).status, 200);
    EXPECT_EQ(probe().value("inFlight", -1), 2) << "a save runs from the draft's change to its confirm";
    ASSERT_EQ(api().post("/api/ce-entries/" + draft + "/confirm", Json::object(), token).status, 200);
    EXPECT_EQ(probe().value("inFlight", -1), 1);
    EXPECT_EQ(api().del("/test/ce-capture", std::nullopt).status, 200);
    EXPECT_EQ(probe(), (Json{{"inFlight", 1}, {"mostInFlight", 1}}));
    (void)second;

    DevServerOptions refused = testOptions(clock());
    refused.settings["ce-extract-delay"] = "60001";
    EXPECT_THROW(DevServer{std::move(refused)}, std::invalid_argument);
}

TEST_F(DevserverCredentialDocumentsTest, AnUnavailableVaultAnswers503WithoutACode) {
    DevServerOptions options = testOptions(clock());
    options.settings["credential-vault"] = "unavailable";
    startServer(std::move(options));
    const std::string token = api().signIn().access;
    for (Answer a : {sign("application/pdf", 3, token), confirm("x", token),
                     api().get("/api/credential-documents/" + seededCard() + "/url", token)}) {
        EXPECT_EQ(a.status, 503);
        EXPECT_EQ(a.body, Json::object());
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
