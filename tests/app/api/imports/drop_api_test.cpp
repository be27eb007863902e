// The drop inbox client: items read leniently from a table of answers, the
// requests each action sends, and the failures as DropException.
#include "app/api/drop_api.h"
#include "tests/app/api/imports/imports_loopback.h"

namespace imports_test {
namespace {

using quorvane::DropApi;
using quorvane::DropBand;
using quorvane::DropBatchOutcome;
using quorvane::DropException;
using quorvane::DropItem;
using quorvane::DropItemStatus;
using quorvane::DropItemType;
using quorvane::DropRefusalCode;

TEST(DropItemTest, ReadsEachKeyLeniently) {
    struct Case {
        const char* name;
        Json json;
        DropItemType type;
        std::optional<std::string> kind;
        DropItemStatus status;
        std::optional<DropBand> band;
    };
    const Case cases[] = {
        {"certificate", Json{{"type", "ce_certificate"}, {"band", "ready"}}, DropItemType::ceCertificate,
         std::nullopt, DropItemStatus::proposed, DropBand::ready},
        {"credential with a kind", Json{{"type", "credential:dea"}}, DropItemType::credential, "dea",
         DropItemStatus::proposed, DropBand::check},
        {"credential without one", Json{{"type", "credential:"}}, DropItemType::credential, std::nullopt,
         DropItemStatus::proposed, DropBand::check},
        {"bare credential", Json{{"type", "credential"}}, DropItemType::unknown, std::nullopt,
         DropItemStatus::proposed, DropBand::check},
        {"no such type", Json{{"type", "poem"}, {"status", "maybe"}, {"band", "high"}}, DropItemType::unknown,
         std::nullopt, DropItemStatus::proposed, DropBand::check},
        {"a number as type", Json{{"type", 5}, {"status", "dismissed"}, {"band", "unknown"}}, DropItemType::unknown,
         std::nullopt, DropItemStatus::dismissed, DropBand::unknown},
        {"refused by status", Json{{"type", "cv"}, {"status", "refused"}, {"band", "ready"}, {"proposed", {{"a", 1}}}},
         DropItemType::refused, std::nullopt, DropItemStatus::refused, std::nullopt},
        {"refused by type", Json{{"type", "refused"}, {"status", "proposed"}}, DropItemType::refused, std::nullopt,
         DropItemStatus::refused, std::nullopt},
    };
    for (const Case& c : cases) {
        const DropItem item = DropItem::fromJson(c.json);
        EXPECT_EQ(item.type, c.type) << c.name;
        EXPECT_EQ(item.credentialKind, c.kind) << c.name;
        EXPECT_EQ(item.status, c.status) << c.name;
        EXPECT_EQ(item.band, c.band) << c.name;
        EXPECT_EQ(item.refusal.has_value(), c.type == DropItemType::refused) << c.name;
    }
    const DropItem refused = DropItem::fromJson(cases[6].json);
    EXPECT_TRUE(refused.proposed.empty());
    EXPECT_EQ(refused.refusal->code, DropRefusalCode::patientContent);
    EXPECT_FALSE(refused.refusal->message);
    EXPECT_FALSE(refused.refusal->offerStartCase);
    const DropItem coded = DropItem::fromJson(Json{{"status", "refused"}, {"refusal_code", "too_large"}});
    EXPECT_EQ(coded.refusal->code, DropRefusalCode::tooLarge);
    const DropItem full = DropItem::fromJson(Json{{"status", "refused"},
                                                  {"refusal", {{"code", "ssn_or_financial"},
                                                               {"message", "Bank details"},
                                                               {"offer_start_case", true}}}});
    EXPECT_EQ(full.refusal->code, DropRefusalCode::ssnOrFinancial);
    EXPECT_EQ(full.refusal->message, "Bank details");
    EXPECT_TRUE(full.refusal->offerStartCase);

    const DropItem loose = DropItem::fromJson(Json{{"id", nullptr},
                                                   {"batch_id", ""},
                                                   {"type_confidence", "high"},
                                                   {"proposed", "x"},
                                                   {"undoable", "true"},
                                                   {"created_at", "soon"},
                                                   {"destination_id", 42}});
    EXPECT_EQ(loose.id, "");
    EXPECT_EQ(loose.batchId, "");
    EXPECT_FALSE(loose.typeConfidence);
    EXPECT_TRUE(loose.proposed.empty());
    EXPECT_FALSE(loose.undoable);
    EXPECT_FALSE(loose.createdAt);
    EXPECT_EQ(loose.destinationId, "42");
    EXPECT_EQ(DropItem::fromJson(Json{{"id", 7}, {"type_confidence", "0.5"}}).typeConfidence, 0.5);
    EXPECT_EQ(DropItem::fromJson(Json{{"id", 7}}).id, "7");
}

class DropApiLoopbackTest : public ImportsLoopbackTest {
protected:
    void SetUp() override {
        ImportsLoopbackTest::SetUp();
        api = std::make_shared<DropApi>(rest->client());
    }
    template <class T>
    std::optional<DropException> failure(platform::Future<T> f) {
        f = settle(std::move(f));
        try {
            f.get();
        } catch (const DropException& e) {
            return e;
        }
        return std::nullopt;
    }
    std::shared_ptr<DropApi> api;
};

TEST_F(DropApiLoopbackTest, TheInboxAndEachActionSendTheirRequests) {
    answer("GET /api/drop/inbox", 200, R"({"items": [3, "x", {"id": "i1", "type": "cv"}]})");
    auto items = settle(api->inbox()).get();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "i1");
    answer("GET /api/drop/inbox", 200, R"({"other": []})");
    EXPECT_TRUE(settle(api->inbox()).get().empty());
    answer("POST /api/drop/items/i1/retype", 200, R"({"item": {"id": "i1", "type": "question"}})");
    EXPECT_EQ(settle(api->retype("i1", DropItemType::question)).get().type, DropItemType::question);
    answer("POST /api/drop/items/i1/dismiss", 200, R"({"id": "i1", "status": "dismissed"})");
    EXPECT_EQ(settle(api->dismiss("i1")).get().status, DropItemStatus::dismissed);
    answer("POST /api/drop/items/i1/undo", 200, R"("done")");
    EXPECT_EQ(settle(api->undo("i1")).get().id, "");
    settle(api->confirm("i1", std::nullopt)).get();
    settle(api->confirm("i1", Json::object())).get();
    settle(api->confirm("i1", Json{{"hours", 2}})).get();
    answer("POST /api/drop/batches/b1/confirm", 200,
           R"({"results": [{"index": "0", "item_id": "i1", "result": "confirmed"}, 4, {"index": 1, "result": "weird"}]})");
    auto results = settle(api->confirmBatch("b1", {"i1", "i2"})).get();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].itemId, "i1");
    EXPECT_EQ(results[0].result, DropBatchOutcome::confirmed);
    EXPECT_FALSE(results[1].itemId);
    EXPECT_EQ(results[1].result, DropBatchOutcome::failed);
    std::vector<std::string> bodies;
    for (const auto& r : seen())
        if (r.path == "/api/drop/items/i1/confirm" || r.path == "/api/drop/batches/b1/confirm" ||
            r.path == "/api/drop/items/i1/retype")
            bodies.push_back(Json::parse(r.body).dump());
    EXPECT_EQ(bodies, (std::vector<std::string>{R"({"type":"question"})", "{}", "{}", R"({"fields":{"hours":2}})",
                                                R"({"item_ids":["i1","i2"]})"}));
    EXPECT_EQ(seen().front().params, (httplib::Params{{"status", "proposed"}}));
}

TEST_F(DropApiLoopbackTest, RetypeRefusesSomeTypesBeforeSending) {
    for (DropItemType t : {DropItemType::credential, DropItemType::clinicalImage, DropItemType::radiograph,
                           DropItemType::patientRecord, DropItemType::refused}) {
        auto f = settle(api->retype("i1", t));
        EXPECT_THROW(f.get(), std::invalid_argument);
    }
    EXPECT_TRUE(seen().empty());
}

TEST_F(DropApiLoopbackTest, FailuresMapToDropException) {
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> error;
        std::string message;
    };
    const Case cases[] = {
        {409, R"({"error": "already_decided"})", "already_decided", "Something went wrong. Please try again."},
        {404, R"({"error": "not_found", "message": "Gone."})", "not_found", "Gone."},
        {400, R"({"error_description": "Bad fields."})", std::nullopt, "Bad fields."},
        {422, R"([])", std::nullopt, "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        answer("POST /api/drop/items/i1/dismiss", c.status, c.body);
        auto e = failure(api->dismiss("i1"));
        ASSERT_TRUE(e) << c.body;
        EXPECT_EQ(e->status, c.status);
        EXPECT_EQ(e->error, c.error);
        EXPECT_EQ(e->message, c.message);
    }
    EXPECT_STREQ(DropException(409, std::string("already_decided"), "m").what(), "DropException(409, already_decided)");
    const std::size_t before = seen().size();
    EXPECT_TRUE(failure(api->confirm("", std::nullopt)));
    EXPECT_TRUE(failure(api->confirmBatch("", {"i1"})));
    EXPECT_EQ(seen().size(), before);
    server.stop();
    auto offline = failure(api->inbox());
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->status, 0);
    EXPECT_EQ(offline->message, "Could not reach Quorvane. Check your connection.");
}

}  // namespace
}  // namespace imports_test
