// One transaction per request: a write that spans areas is seen whole or
// not at all, and a write that fails half-way leaves nothing behind.
#include "dev_server_fixture.h"

#include "devserver/follow_store.h"
#include "devserver/member_store.h"
#include "devserver/router.h"
#include "devserver/store.h"
#include "devserver/token_service.h"

#include <atomic>
#include <thread>

namespace quorvane::devserver::testing {
namespace {

// Reads, in one request, what an account deletion changes in three areas;
// and a write over two areas that fails after its first change.
class ProbeArea : public Area {
public:
    explicit ProbeArea(AreaContext& context)
        : members_(context.store.part<MemberStore>()),
          follows_(context.store.part<FollowStore>()),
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
    }

private:
    MemberStore& members_;
    FollowStore& follows_;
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
