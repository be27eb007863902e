// One transaction per request: a write that spans areas is seen whole or
// not at all, and a write that fails half-way leaves nothing behind.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/router.h"
#include "devserver/server/store.h"
#include "devserver/server/token_service.h"

#include <atomic>
#include <map>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

// A part of the probe's own for the writes that keep their undo record.
struct ProbeLedger {
    std::map<std::string, int> entries;
    int writes = 0;
};

// Reads, in one request, what an account deletion changes in three areas;
// a write over two areas that fails after its first change; and recorded
// writes to a ledger, one of which fails after three changes.
class ProbeArea : public Area {
public:
    explicit ProbeArea(AreaContext& context)
        : members_(context.store.part<MemberStore>()),
          follows_(context.store.part<FollowStore>()),
          ledger_(context.store.part<ProbeLedger>()),
          undo_(context.store.undoLog()),
          tokens_(context.tokens) {}
    std::string name() const override { return "probe"; }
    void addRoutes(Router& router) override {
        router.add("GET", "/probe/:id", Access::open(), [this](ApiRequest& r) {
            const std::string id = r.param("id");
            auto involving = follows_.select([&](const Json& f) {
                return f.value("followerId", "") == id || f.value("followingId", "") == id;
            });
            std::size_t sessions = 0;
            for (const auto& [hash, session] : tokens_.sessions()) sessions += session.memberId == id ? 1 : 0;
            return jsonReply({{"member", members_.contains(id)}, {"follows", involving.size()}, {"sessions", sessions}});
        });
        router.add("POST", "/probe/:id/half-way", Access::open(), [this](ApiRequest& r) -> ApiReply {
            const std::string id = r.param("id");
            tokens_.revokeAll(id);
            follows_.removeInvolving(id);
            members_.update(id, [](Json& record) { record["city"] = "Nowhere"; });
            throw std::runtime_error("the disk is full");
        });
        // Every kind of change the recorded parts make, then a failure.
        router.add("POST", "/probe/:id/every-change", Access::open(), [this](ApiRequest& r) -> ApiReply {
            const std::string id = r.param("id");
            members_.add(Member{"probe-new", "", {{"email", "probe.new@quorvane.test"}}});
            members_.update(id, [](Json& record) { record["city"] = "Nowhere"; });
            members_.setPasswordHash(id, "not a hash");
            members_.remove(demoMemberId("grace-liu"));
            follows_.add({{"id", "probe-follow"}, {"followerId", id}, {"followingId", "probe-new"}, {"followType", "user"}});
            follows_.removeIf([&](const Json& f) { return f.value("followingId", "") == id; });
            follows_.removeInvolving(demoMemberId(kDemoMemberName));
            ledger_.entries["plain"] = 1;
            throw std::runtime_error("the disk is full");
        });
        router.add("GET", "/probe/state", Access::open(), [this](ApiRequest&) {
            return jsonReply({{"members", members_.records()},
                              {"follows", follows_.select([](const Json&) { return true; })},
                              {"ledger", ledger_.entries}});
        });
        router.add("GET", "/probe/ledger", Access::open(), [this](ApiRequest&) {
            return jsonReply({{"entries", ledger_.entries}, {"writes", ledger_.writes}});
        });
        // Sets the entry to the count of writes; "fail" first changes "a".
        router.addRecorded("POST", "/probe/ledger/:key", Access::open(), [this](ApiRequest& r) -> ApiReply {
            const std::string key = r.param("key");
            undo_.keepValue(ledger_.writes);
            ++ledger_.writes;
            if (key == "fail") {
                undo_.keepEntry(ledger_.entries, "a");
                ledger_.entries["a"] = -1;
            }
            undo_.keepEntry(ledger_.entries, key);
            ledger_.entries[key] = ledger_.writes;
            if (key == "fail") throw std::runtime_error("the disk is full");
            return jsonReply({});
        });
    }

private:
    MemberStore& members_;
    FollowStore& follows_;
    ProbeLedger& ledger_;
    UndoLog& undo_;
    TokenService& tokens_;
};

class DevserverTransactionTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.extraAreas = {areaMaker<ProbeArea>()};
        startServer(std::move(options));
    }
};

TEST_F(DevserverTransactionTest, AWriteThatFailsHalfWayLeavesEveryAreaAsItWas) {
    const std::string id = demoMemberId("marcus-chen");
    Tokens session = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    Answer before = api().get("/probe/" + id);
    ASSERT_EQ(before.body["member"], true);
    ASSERT_GT(before.body["follows"].get<int>(), 0);
    ASSERT_EQ(before.body["sessions"], 1);

    Answer failed = api().post("/probe/" + id + "/half-way", Json::object());
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body["error"], "server_error");

    EXPECT_EQ(api().get("/probe/" + id).body, before.body);
    EXPECT_EQ(api().get("/users/profile/" + id, session.access).body["city"], "Seattle");
    EXPECT_EQ(api().refresh(session.refresh).status, 200);
}

TEST_F(DevserverTransactionTest, ARecordedWriteThatFailsIsUndoneFromItsRecord) {
    ASSERT_EQ(api().post("/probe/ledger/a", Json::object()).status, 200);
    ASSERT_EQ(api().post("/probe/ledger/b", Json::object()).status, 200);
    Answer before = api().get("/probe/ledger");
    ASSERT_EQ(before.body, (Json{{"entries", {{"a", 1}, {"b", 2}}}, {"writes", 2}}));

    Answer failed = api().post("/probe/ledger/fail", Json::object());
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(api().get("/probe/ledger").body, before.body);

    // The failed write's record is gone with it: a later write stands.
    ASSERT_EQ(api().post("/probe/ledger/a", Json::object()).status, 200);
    EXPECT_EQ(api().get("/probe/ledger").body, (Json{{"entries", {{"a", 3}, {"b", 2}}}, {"writes", 3}}));
}

TEST_F(DevserverTransactionTest, AFailedWriteLeavesNothingOfAnyKindOfChangeBehind) {
    const std::string id = demoMemberId("marcus-chen");
    Answer before = api().get("/probe/state");
    ASSERT_GT(before.body["follows"].size(), 2u);

    Answer failed = api().post("/probe/" + id + "/every-change", Json::object());
    EXPECT_EQ(failed.status, 500);
    // Members and follows in their order, and the part that is copied instead.
    EXPECT_EQ(api().get("/probe/state").body, before.body);
    EXPECT_EQ(api().signInRaw(memberEmail("marcus-chen"), kTestPassword).status, 200) << "the password hash is back";
    EXPECT_EQ(api().signInRaw(memberEmail("grace-liu"), kTestPassword).status, 200);
    EXPECT_EQ(api().signInRaw("probe.new@quorvane.test", kTestPassword).status, 401);
}

// Members and follows keep their own record: a write copies neither, only
// the parts that keep none.
TEST(DevserverUndoLogTest, ASnapshotCopiesOnlyThePartsThatKeepNoRecord) {
    Store store;
    MemberStore& members = store.part<MemberStore>();
    store.part<FollowStore>();
    ProbeLedger& ledger = store.part<ProbeLedger>();
    EXPECT_EQ(store.copiedParts(), 1u);
    members.add(Member{"kept", "", {{"email", "kept@quorvane.test"}}});

    Store::Snapshot before = store.snapshot();
    EXPECT_THROW(store.recordedWrite([&] {
        members.add(Member{"added", "", {{"email", "added@quorvane.test"}}});
        members.update("kept", [](Json& record) { record["city"] = "Nowhere"; });
        ledger.writes = 3;
        throw std::runtime_error("half-way");
    }), std::runtime_error);
    store.restore(before);
    EXPECT_FALSE(members.contains("added"));
    EXPECT_FALSE(members.findByEmail("added@quorvane.test"));
    EXPECT_FALSE(members.record("kept")->contains("city"));
    EXPECT_EQ(ledger.writes, 0);

    // Outside a write nothing is kept: a later failure does not undo it.
    members.remove("kept");
    EXPECT_THROW(store.recordedWrite([] { throw std::runtime_error("later"); }), std::runtime_error);
    EXPECT_FALSE(members.contains("kept"));
}

// The record is kept only inside a recorded write, and a failure puts back
// changed, added and plain values alike, newest first.
TEST(DevserverUndoLogTest, OnlyARecordedWriteKeepsWhatItChanges) {
    Store store;
    ProbeLedger& ledger = store.part<ProbeLedger>();
    UndoLog& undo = store.undoLog();
    ledger.entries["kept"] = 1;
    undo.keepEntry(ledger.entries, "kept");
    EXPECT_FALSE(undo.recording());

    EXPECT_THROW(store.recordedWrite([&] {
        EXPECT_TRUE(undo.recording());
        for (int i = 0; i < 2; ++i) {
            undo.keepEntry(ledger.entries, "kept");
            ledger.entries["kept"] += 10;
            undo.keepEntry(ledger.entries, "added");
            ledger.entries["added"] = i;
            undo.keepValue(ledger.writes);
            ledger.writes += 5;
        }
        throw std::runtime_error("half-way");
    }), std::runtime_error);
    EXPECT_FALSE(undo.recording());
    EXPECT_EQ(ledger.entries, (std::map<std::string, int>{{"kept", 1}}));
    EXPECT_EQ(ledger.writes, 0);

    store.recordedWrite([&] {
        undo.keepEntry(ledger.entries, "added");
        ledger.entries["added"] = 7;
    });
    EXPECT_EQ(ledger.entries, (std::map<std::string, int>{{"kept", 1}, {"added", 7}}));
}

TEST_F(DevserverTransactionTest, ReadersSeeAnAccountDeletionWholeOrNotAtAll) {
    const std::string id = demoMemberId("marcus-chen");
    Tokens session = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    ASSERT_GT(api().get("/probe/" + id).body["follows"].get<int>(), 0);

    std::atomic<bool> deleted{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    const int port = server_->port();
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&, port] {
            httplib::Client client("127.0.0.1", port);
            // Read until the deletion is over and once more after it.
            bool last = false;
            while (!last) {
                last = deleted.load();
                auto result = client.Get(("/probe/" + id).c_str());
                if (!result) continue;
                ++reads;
                Json state = Json::parse(result->body, nullptr, false);
                const bool member = state.value("member", false);
                const bool follows = state.value("follows", 0) > 0;
                const bool sessions = state.value("sessions", 0) > 0;
                if (member != follows || member != sessions) ++torn;
            }
        });
    }
    Answer gone = api().send("DELETE", "/sso/users/me", "", session.access);
    deleted = true;
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(gone.status, 200);
    EXPECT_EQ(torn.load(), 0) << "a reader saw the member, its follows and its sessions disagree";
    EXPECT_GE(reads.load(), 4);
    EXPECT_EQ(api().get("/probe/" + id).body, (Json{{"member", false}, {"follows", 0}, {"sessions", 0}}));
}

}  // namespace
}  // namespace quorvane::devserver::testing
