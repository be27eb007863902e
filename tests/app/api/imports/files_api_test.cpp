// The Files client and the save into Files: documents read from a table of
// answers, the requests each call sends, and every failure as the caller
// meets it.
#include "app/api/files_api.h"
#include "app/config/files/files_enabled.h"
#include "app/services/files/files_document_store.h"
#include "tests/app/api/imports/imports_loopback.h"

namespace imports_test {
namespace {

using quorvane::ArtifactKind;
using quorvane::ArtifactSource;
using quorvane::DocumentModel;
using quorvane::FilesApi;
using quorvane::FilesApiException;
using quorvane::FilesDocumentStore;
using quorvane::FilesDocumentStoreException;

TEST(DocumentModelTest, DecodesEachKeyWithItsWireType) {
    struct Case {
        const char* name;
        Json json;
        bool decodes;
        ArtifactKind kind = ArtifactKind::note;
        std::string title = "Untitled";
    };
    const Case cases[] = {
        {"full", Json{{"id", "d1"}, {"kind", "letter"}, {"title", "  Referral  "}, {"source", "veska"},
                      {"mime", nullptr}, {"size_bytes", 12.9}, {"case_id", "c1"}, {"space_id", nullptr},
                      {"deid_attested", true}, {"created_at", "2025-03-03T10:00:00Z"}, {"body", "Dear"}},
         true, ArtifactKind::letter, "Referral"},
        {"no title", Json{{"id", "d2"}}, true},
        {"blank title", Json{{"title", "   "}, {"kind", "export_card"}}, true, ArtifactKind::exportCard},
        {"unknown kind and source", Json{{"kind", "poem"}, {"source", "fax"}}, true},
        {"size as text", Json{{"size_bytes", "12"}}, false},
        {"title as number", Json{{"title", 5}}, false},
        {"kind as list", Json{{"kind", Json::array()}}, false},
        {"attested as text", Json{{"deid_attested", "yes"}}, false},
        {"body as object", Json{{"body", Json::object()}}, false},
        {"case id as number", Json{{"case_id", 3}}, false},
    };
    for (const Case& c : cases) {
        try {
            DocumentModel d = DocumentModel::fromJson(c.json);
            EXPECT_TRUE(c.decodes) << c.name;
            EXPECT_EQ(d.kind, c.kind) << c.name;
            EXPECT_EQ(d.title, c.title) << c.name;
        } catch (const std::exception&) {
            EXPECT_FALSE(c.decodes) << c.name;
        }
    }
    DocumentModel full = DocumentModel::fromJson(cases[0].json);
    EXPECT_EQ(full.id, "d1");
    ASSERT_TRUE(full.createdAt);
    EXPECT_EQ(full.body, "Dear");
    EXPECT_FALSE(DocumentModel::fromJson(Json{{"created_at", "yesterday"}}).createdAt);
    EXPECT_EQ(ArtifactSource::fromWire("export").wire(), "export");
    EXPECT_EQ(ArtifactSource::fromWire(std::nullopt).wire(), "veska");
    EXPECT_EQ(ArtifactKind(ArtifactKind::exportCard).label(), "Export card");
}

TEST(FilesEnabledTest, OffByDefaultOnInTheDevelopmentFlavour) {
    using quorvane::Flavor;
    struct Case {
        const char* setting;
        std::optional<Flavor> flavor;
        bool on;
    };
    const Case cases[] = {
        {"", std::nullopt, false}, {"", Flavor::prod, false}, {"", Flavor::dev, true},
        {" TRUE ", Flavor::prod, true}, {"true", std::nullopt, true}, {"false", Flavor::dev, false},
        {"on", Flavor::prod, false}, {"1", Flavor::dev, false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorvane::filesEnabledFrom(c.setting, c.flavor), c.on) << c.setting;
}

class FilesApiLoopbackTest : public ImportsLoopbackTest {
protected:
    void SetUp() override {
        ImportsLoopbackTest::SetUp();
        api = std::make_shared<FilesApi>(rest->client());
        store = std::make_shared<FilesDocumentStore>(api);
    }
    template <class T>
    std::optional<FilesApiException> apiFailure(platform::Future<T> f) {
        f = settle(std::move(f));
        try {
            f.get();
        } catch (const FilesApiException& e) {
            return e;
        }
        return std::nullopt;
    }
    template <class T>
    std::string saveFailure(platform::Future<T> f) {
        f = settle(std::move(f));
        try {
            f.get();
        } catch (const FilesDocumentStoreException& e) {
            return e.message;
        }
        return "(saved)";
    }
    std::shared_ptr<FilesApi> api;
    std::shared_ptr<FilesDocumentStore> store;
};

TEST_F(FilesApiLoopbackTest, ListSendsOnlyTheKeysItHasAndSkipsWhatItCannotRead) {
    answer("GET /documents", 200,
           Json{{"documents", {{{"id", "a"}, {"title", "One"}}, 7, {{"id", "b"}, {"size_bytes", "big"}},
                               {{"id", "c"}, {"title", "Three"}}}}}
               .dump());
    auto docs = settle(api->listDocuments(std::nullopt, std::string("   "))).get();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].id, "a");
    EXPECT_EQ(docs[1].id, "c");
    settle(api->listDocuments(ArtifactKind::letter, std::string("  crown  "))).get();
    auto requests = seen();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].params, (httplib::Params{{"limit", "50"}}));
    EXPECT_EQ(requests[1].params, (httplib::Params{{"kind", "letter"}, {"limit", "50"}, {"q", "crown"}}));
    for (const char* shape : {"[]", "{\"documents\": {}}", "\"text\""}) {
        answer("GET /documents", 200, shape);
        EXPECT_TRUE(settle(api->listDocuments()).get().empty()) << shape;
    }
}

TEST_F(FilesApiLoopbackTest, FailuresCarryTheStatusAndTheAnswersSentence) {
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {503, R"({"error": "files_unavailable", "message": "Files are off."})", "Files are off."},
        {404, R"({"error": "not_found"})", "not_found"},
        {400, R"({"message": 5, "error": "bad"})", "bad"},
        {400, R"({"message": 5})", "Request failed"},
        {500, R"([1])", "Request failed"},
    };
    for (const Case& c : cases) {
        answer("GET /documents/d1", c.status, c.body);
        auto failure = apiFailure(api->getDocument("d1"));
        ASSERT_TRUE(failure) << c.body;
        EXPECT_EQ(failure->status, c.status) << c.body;
        EXPECT_EQ(failure->message, c.message) << c.body;
    }
    answer("GET /documents/d1", 200, "[]");
    auto unreadable = apiFailure(api->getDocument("d1"));
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->message, "The document could not be read.");
    EXPECT_EQ(unreadable->status, 200);
    answer("GET /documents/d1", 200, R"({"id": "d1", "title": ["x"]})");
    EXPECT_EQ(apiFailure(api->getDocument("d1"))->message, "The document could not be read.");
    EXPECT_STREQ(FilesApiException(503, "x").what(), "FilesApiException(503): x");
    // An empty id is refused here.
    const std::size_t before = seen().size();
    EXPECT_TRUE(apiFailure(api->getDocument("")));
    EXPECT_TRUE(apiFailure(api->deleteDocument("")));
    EXPECT_EQ(seen().size(), before);
}

TEST_F(FilesApiLoopbackTest, SaveDocumentTrimsPicksTheSourceAndWordsEachFailure) {
    answer("POST /documents", 201, R"({"id": "n1", "kind": "note", "title": "Untitled note"})");
    EXPECT_EQ(saveFailure(store->saveDocument("   \n", std::nullopt, ArtifactKind::note, "t")),
              "There is nothing to save.");
    EXPECT_TRUE(seen().empty());
    auto saved = settle(store->saveDocument("  Body  ", std::nullopt, ArtifactKind::note, "  ")).get();
    EXPECT_EQ(saved.id, "n1");
    settle(store->saveDocument("Card", std::string("case-1"), ArtifactKind::exportCard, "Card")).get();
    settle(store->saveDocument("Dear", std::nullopt, ArtifactKind::letter, "Letter")).get();
    auto sent = seen();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Json::parse(sent[0].body).dump(),
              R"({"title":"Untitled note","body":"Body","kind":"note","source":"veska"})");
    EXPECT_EQ(Json::parse(sent[1].body).dump(),
              R"({"title":"Card","body":"Card","kind":"export_card","source":"export","case_id":"case-1"})");
    EXPECT_EQ(Json::parse(sent[2].body)["source"], "veska");
    struct Case {
        int status;
        const char* message;
    };
    for (Case c : {Case{503, "Files are not available right now. Nothing was saved."},
                   Case{500, "The document could not be saved. Nothing was saved."},
                   Case{400, "The document could not be saved. Nothing was saved."}}) {
        answer("POST /documents", c.status, "{}");
        EXPECT_EQ(saveFailure(store->saveDocument("b", std::nullopt, ArtifactKind::note, "t")), c.message) << c.status;
    }
    EXPECT_STREQ(FilesDocumentStoreException("x").what(), "FilesDocumentStoreException: x");
}

TEST_F(FilesApiLoopbackTest, ASaveWithNoAnswerAtAllSaysNothingWasSaved) {
    server.stop();
    EXPECT_EQ(saveFailure(store->saveDocument("b", std::nullopt, ArtifactKind::note, "t")),
              "The document could not be saved. Nothing was saved.");
    auto failure = apiFailure(api->listDocuments());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status, 0);
}

}  // namespace
}  // namespace imports_test
