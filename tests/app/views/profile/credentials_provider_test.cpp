// The profile credentials store against a loopback server: the exact
// bodies of create, update and unlink, a 204 read as an empty list, the
// previous list kept on screen while a write runs, and a write the server
// stored that is not reported as failed when the reload after it fails.
#include "tests/app/repositories/postable/postable_fixture.h"

#include <atomic>
#include <condition_variable>

#include "app/views/profile/providers/credentials_provider.h"
#include "platform/state/providers.h"

namespace profile_credentials_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

Json credentialsList(std::initializer_list<const char*> values) {
    Json list = Json::array();
    for (const char* v : values)
        list.push_back({{"id", std::string("c-") + v}, {"credentialType", "degree"}, {"credentialValue", v}});
    return Json{{"credentials", list}};
}

class CredentialsProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto handler = [this](const char* method) {
            return [this, method](const httplib::Request& req, httplib::Response& res) {
                const std::string route = std::string(method) + " " + req.path;
                if (route == "POST /api/user-profiles/credentials" && holdWrite) {
                    std::unique_lock lock(holdMutex);
                    holdCv.wait(lock, [this] { return !holdWrite.load(); });
                }
                const auto a = script.next(route, {404, Json::object()});
                res.status = a.first;
                if (!a.second.is_null() && a.first != 204) res.set_content(a.second.dump(), "application/json");
            };
        };
        s.Get(".*", handler("GET"));
        s.Post(".*", handler("POST"));
        s.Patch(".*", handler("PATCH"));
        s.Delete(".*", handler("DELETE"));
        api.start();
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, credentialsProvider, [this](const auto*, const auto& next) {
            states.push_back(next);
        });
    }
    void TearDown() override {
        release();
        keep = {};
        container.reset();
        api.stop();
    }
    void release() {
        {
            std::lock_guard lock(holdMutex);
            holdWrite = false;
        }
        holdCv.notify_all();
    }
    std::shared_ptr<CredentialsNotifier> notifier() { return platform::notifier(*container, credentialsProvider); }
    std::vector<CredentialModel> loaded() {
        return settled(loop, platform::readFuture(*container, credentialsProvider));
    }
    std::string bodyOf(const std::string& method, const std::string& path) {
        for (const auto& r : api.requests())
            if (r.method == method && r.path == path) return r.body;
        return "<none>";
    }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::vector<platform::AsyncValue<std::vector<CredentialModel>>> states;
    std::atomic<bool> holdWrite{false};
    std::mutex holdMutex;
    std::condition_variable holdCv;
};

constexpr const char* kList = "GET /api/user-profiles/credentials";

TEST_F(CredentialsProviderTest, SendsTheExactBodiesOfCreateUpdateAndUnlink) {
    script.push(kList, 200, credentialsList({"DDS"}));
    ASSERT_EQ(loaded().size(), 1u);
    script.push("POST /api/user-profiles/credentials", 201, Json{{"id", "c-new"}});
    script.push(kList, 200, credentialsList({"DDS", "MS"}));
    CredentialCreate create;
    create.credentialType = "license";
    create.credentialValue = "General Dentistry";
    create.issuingState = "MI";
    create.isPrimary = false;
    create.graduationYear = 2012;
    EXPECT_EQ(failureOf(loop, notifier()->createCredential(create)), nullptr);
    EXPECT_EQ(bodyOf("POST", "/api/user-profiles/credentials"),
              R"({"credentialType":"license","credentialValue":"General Dentistry","issuingState":"MI",)"
              R"("licenseNumber":null,"expirationDate":null,"isPrimary":false,"source":"manual","graduationYear":2012})");

    script.push("PATCH /api/user-profiles/credentials/c-DDS", 200);
    script.push(kList, 200, credentialsList({"DDS", "MS"}));
    CredentialUpdate update;
    update.expirationDate = "2027-01-31";
    update.isPrimary = true;
    EXPECT_EQ(failureOf(loop, notifier()->updateCredential("c-DDS", update)), nullptr);
    EXPECT_EQ(bodyOf("PATCH", "/api/user-profiles/credentials/c-DDS"),
              R"({"expirationDate":"2027-01-31","isPrimary":true})");

    // An id from an answer stays one path segment (the server sees it decoded, whole).
    script.push("PATCH /api/user-profiles/credentials/a/..?x", 200);
    script.push(kList, 200, credentialsList({"DDS", "MS"}));
    EXPECT_EQ(failureOf(loop, notifier()->unlinkFromEducation("a/..?x")), nullptr);
    EXPECT_EQ(bodyOf("PATCH", "/api/user-profiles/credentials/a/..?x"),
              R"({"educationSourceType":null,"educationSourceId":null,"institutionName":null,"graduationYear":null})");
    ASSERT_TRUE(states.back().hasValue());
    EXPECT_EQ(states.back().valueOrNull()->size(), 2u);
}

TEST_F(CredentialsProviderTest, NoContentAndNullListsAreEmpty) {
    script.push(kList, 204);
    EXPECT_TRUE(loaded().empty());
    platform::invalidate(*container, credentialsProvider);
    script.push(kList, 200, Json{{"credentials", nullptr}});
    EXPECT_TRUE(loaded().empty());
    EXPECT_EQ(platform::read(*container, currentUserCredentialsDisplayProvider), "");
}

TEST_F(CredentialsProviderTest, ThePreviousListStaysWhileAWriteRuns) {
    script.push(kList, 200, credentialsList({"M.S.", "dmd"}));
    ASSERT_EQ(loaded().size(), 2u);
    EXPECT_EQ(platform::read(*container, currentUserCredentialsDisplayProvider), "dmd, M.S.");
    holdWrite = true;
    script.push("POST /api/user-profiles/credentials", 201);
    script.push(kList, 200, credentialsList({"M.S.", "dmd", "DDS"}));
    CredentialCreate create;
    create.credentialType = "degree";
    create.credentialValue = "DDS";
    // The loop waits for requests in flight, so the state is read before it runs.
    auto writing = notifier()->createCredential(create);
    const auto during = platform::read(*container, credentialsProvider);
    EXPECT_TRUE(during.isReloading());
    ASSERT_NE(during.valueOrNull(), nullptr);
    EXPECT_EQ(during.valueOrNull()->size(), 2u);
    EXPECT_EQ(platform::read(*container, currentUserCredentialsDisplayProvider), "dmd, M.S.");
    release();
    EXPECT_EQ(failureOf(loop, std::move(writing)), nullptr);
    EXPECT_EQ(platform::read(*container, currentUserCredentialsDisplayProvider), "DDS, dmd, M.S.");
}

TEST_F(CredentialsProviderTest, AStoredWriteIsNotReportedFailedWhenOnlyTheReloadFails) {
    script.push(kList, 200, credentialsList({"DDS"}));
    ASSERT_EQ(loaded().size(), 1u);
    script.push("POST /api/user-profiles/credentials", 201);
    script.pushEvery(kList, 500);
    CredentialCreate create;
    create.credentialType = "degree";
    create.credentialValue = "MS";
    EXPECT_EQ(failureOf(loop, notifier()->createCredential(create)), nullptr) << "the server holds it";
    const auto after = platform::read(*container, credentialsProvider);
    EXPECT_TRUE(after.hasError());
    ASSERT_NE(after.valueOrNull(), nullptr);
    EXPECT_EQ(after.valueOrNull()->size(), 1u) << "the last list is kept";
    script.clear(kList);

    // The request itself refused: the caller hears it.
    script.push("PATCH /api/user-profiles/credentials/c-DDS", 422, Json{{"error", "invalid"}});
    EXPECT_NE(failureOf(loop, notifier()->updateCredential("c-DDS", {})), nullptr);
    EXPECT_TRUE(platform::read(*container, credentialsProvider).hasError());
}

}  // namespace
}  // namespace profile_credentials_test
