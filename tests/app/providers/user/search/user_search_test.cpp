// The people search and its filters: against the local backend's people
// search (twenty-two seeded dental students make two pages), and on a
// loopback server for answers the local backend never gives (a late answer
// of an older search, a failing further page, odd rows).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/search/user_search_controller.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kPassword = "test-demo-password";

std::vector<std::string> namesOf(const UserSearchResult& r) {
    std::vector<std::string> out;
    for (const auto& u : r.users) out.push_back(u.firstName.value_or("?"));
    return out;
}

// A container whose API client points at `baseUrl` and records the URI of
// every search it sends.
class SearchHarness {
public:
    explicit SearchHarness(const std::string& baseUrl) {
        config.apiBaseUrl = baseUrl;
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        PollEtagInterceptor::instance()->clear();
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        c = std::make_unique<ProviderContainer>(std::move(o));
        notifier(*c, vexoInstanceProvider(std::nullopt))->client()->interceptors().push_back(
            std::make_shared<InterceptorsWrapper>([this](RequestOptions r) {
                if (r.path == "/users/search") {
                    searches.push_back(r);
                    if (onSearch) onSearch(r);
                }
                return makeReadyFuture(RequestStep::next(std::move(r)));
            }));
    }
    // Watches the search (and so the filters) from here on.
    void watch() {
        keep.push_back(listen(*c, userSearchControllerProvider, [this](const auto*, const auto& next) {
            states.push_back(next);
            if (onState) onState(next);
        }));
        loop.runUntilIdle();
    }
    // Runs the loop through the client's retry back-offs.
    void settle() {
        loop.runUntilIdle();
        for (int i = 0; i < 10; ++i) {
            loop.advance(std::chrono::seconds(1));
            loop.runUntilIdle();
        }
    }
    std::shared_ptr<DiscoverSearchFiltersController> filters() { return notifier(*c, discoverSearchFiltersControllerProvider); }
    std::shared_ptr<UserSearchController> search() { return notifier(*c, userSearchControllerProvider); }
    AsyncValue<UserSearchResult> state() { return read(*c, userSearchControllerProvider); }
    const UserSearchResult& result() {
        static const UserSearchResult none;
        auto s = state();
        last = s.valueOrNull() ? std::optional<UserSearchResult>(*s.valueOrNull()) : std::nullopt;
        return last ? *last : none;
    }
    std::vector<std::string> names() { return namesOf(result()); }
    // The values of `key` in the search sent `index`-th.
    std::vector<std::string> values(std::size_t index, const std::string& key) const {
        for (const auto& [k, v] : searches.at(index).queryParameters) {
            if (k == key) return v;
        }
        return {};
    }
    std::vector<std::string> keys(std::size_t index) const {
        std::vector<std::string> out;
        for (const auto& [k, v] : searches.at(index).queryParameters) out.push_back(k);
        return out;
    }

    TestEventLoop loop;
    testing_api::FakeSession session;
    ApiConfig config;
    std::unique_ptr<ProviderContainer> c;
    std::vector<ProviderSubscription> keep;
    std::vector<RequestOptions> searches;
    std::vector<AsyncValue<UserSearchResult>> states;
    std::optional<UserSearchResult> last;
    // Run on the loop for each search sent and each new state.
    std::function<void(const RequestOptions&)> onSearch;
    std::function<void(const AsyncValue<UserSearchResult>&)> onState;
};



class UserSearchDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = "demo@quorvane.test";
        options.demoPassword = kPassword;
        options.signingKey = "a signing key for tests, 32+ bytes long";
        options.passwordHashIterations = 1000;
        server = std::make_unique<devserver::DevServer>(options);
        server->start();
        h = std::make_unique<SearchHarness>(server->baseUrl());
        auto sso = VexoInstance::create(h->session.hooks(), h->config.ssoBaseUrl(), h->config);
        auto f = sso->client()->post("/public/auth/v2",
                                     RequestData::json(Json{{"email", "demo@quorvane.test"}, {"password", kPassword}}));
        h->loop.runUntilIdle();
        h->session.bearer = f.get().data.json()->value("access_token", "");
        ASSERT_FALSE(h->session.bearer->empty());
        h->watch();
        ASSERT_TRUE(h->state().hasValue());
    }
    void choose(std::vector<std::string> positions) {
        h->filters()->setPositions(std::move(positions));
        h->loop.runUntilIdle();
    }
    void more() {
        auto f = h->search()->loadMore();
        h->loop.runUntilIdle();
        ASSERT_TRUE(f.isReady());
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<SearchHarness> h;
};

}  // namespace

TEST_F(UserSearchDevserverTest, TwoPagesOfStudentsAreLoadedAndAppendedInOrder) {
    const std::size_t before = h->searches.size();
    choose({"dentalStudent"});
    ASSERT_EQ(h->searches.size(), before + 1);
    EXPECT_EQ(h->keys(before), (std::vector<std::string>{"position", "limit"}));
    EXPECT_EQ(h->values(before, "limit"), (std::vector<std::string>{"20"}));
    ASSERT_EQ(h->result().users.size(), 20u);
    EXPECT_EQ(h->result().nextCursor, "20");
    const auto firstPage = h->result().users;

    more();
    ASSERT_EQ(h->searches.size(), before + 2);
    EXPECT_EQ(h->values(before + 1, "cursor"), (std::vector<std::string>{"20"}));
    EXPECT_EQ(h->values(before + 1, "position"), (std::vector<std::string>{"dentalStudent"}));
    ASSERT_TRUE(h->state().hasValue());
    EXPECT_FALSE(h->state().isLoading());
    const auto all = h->result();
    ASSERT_EQ(all.users.size(), 34u);
    EXPECT_EQ(std::vector<UserModel>(all.users.begin(), all.users.begin() + 20), firstPage);
    EXPECT_FALSE(all.nextCursor);
    std::set<std::string> ids;
    for (const auto& u : all.users) {
        EXPECT_EQ(u.jobPos, "dentalStudent");
        ids.insert(u.id.value_or(""));
        EXPECT_TRUE(all.distanceTiers.count(u.id.value_or(""))) << u.id.value_or("");
    }
    EXPECT_EQ(ids.size(), 34u);

    // The last page is in: nothing more is asked for.
    more();
    EXPECT_EQ(h->searches.size(), before + 2);
    EXPECT_EQ(h->result().users.size(), 34u);
}

TEST_F(UserSearchDevserverTest, TwoQuickLoadMoresSendOneRequest) {
    choose({"dentalStudent"});
    const std::size_t before = h->searches.size();
    auto a = h->search()->loadMore();
    auto b = h->search()->loadMore();
    h->loop.runUntilIdle();
    EXPECT_TRUE(a.isReady() && b.isReady());
    EXPECT_EQ(h->searches.size(), before + 1);
    EXPECT_EQ(h->result().users.size(), 34u);
}

TEST_F(UserSearchDevserverTest, ANewFilterStartsAgainFromTheFirstPage) {
    choose({"dentalStudent"});
    more();
    ASSERT_EQ(h->result().users.size(), 34u);
    h->filters()->setSchoolIds({devserver::dentalSchoolId("highpoint")});
    h->loop.runUntilIdle();
    const std::size_t last = h->searches.size() - 1;
    EXPECT_EQ(h->values(last, "school_id"), (std::vector<std::string>{devserver::dentalSchoolId("highpoint")}));
    EXPECT_TRUE(h->values(last, "cursor").empty());
    EXPECT_EQ(h->names(), (std::vector<std::string>{"Tariq"}));
    EXPECT_FALSE(h->result().nextCursor);
    EXPECT_EQ(h->result().distanceTiers.size(), 1u);
}

TEST_F(UserSearchDevserverTest, TheQueryIsSentTrimmedAndBlanksSendNone) {
    const std::size_t before = h->searches.size();
    h->filters()->setQuery("  OKAFOR ");
    h->loop.runUntilIdle();
    ASSERT_EQ(h->searches.size(), before + 1);
    EXPECT_EQ(h->values(before, "q"), (std::vector<std::string>{"OKAFOR"}));
    EXPECT_EQ(h->names(), (std::vector<std::string>{"Sam"}));

    // Blanks differ from the last text, so they search again, without "q".
    h->filters()->setQuery("   ");
    h->loop.runUntilIdle();
    ASSERT_EQ(h->searches.size(), before + 2);
    EXPECT_EQ(h->keys(before + 1), (std::vector<std::string>{"limit"}));
    EXPECT_FALSE(h->filters()->state().hasAnyFilter());
    EXPECT_GT(h->result().users.size(), 1u);
}

TEST_F(UserSearchDevserverTest, TwoPositionsRepeatTheKeyAndAnEqualListStartsNoSearch) {
    choose({"endodontist", "orthodontist"});
    std::size_t sent = h->searches.size();
    EXPECT_EQ(h->values(sent - 1, "position"), (std::vector<std::string>{"endodontist", "orthodontist"}));
    EXPECT_NE(h->searches.back().uri().find("position=endodontist&position=orthodontist&limit=20"), std::string::npos)
        << h->searches.back().uri();
    EXPECT_TRUE(h->values(sent - 1, "cursor").empty());
    for (const auto& u : h->result().users) EXPECT_TRUE(u.jobPos == "endodontist" || u.jobPos == "orthodontist") << u.jobPos;
    const std::size_t statesBefore = h->states.size();

    choose({"endodontist", "orthodontist"});
    EXPECT_EQ(h->searches.size(), sent);
    EXPECT_EQ(h->states.size(), statesBefore);

    choose({"orthodontist", "endodontist"});
    EXPECT_EQ(h->searches.size(), sent + 1);
    EXPECT_EQ(h->values(sent, "position"), (std::vector<std::string>{"orthodontist", "endodontist"}));
}

TEST_F(UserSearchDevserverTest, ClearingChipsKeepsTheQueryAndClearingAllEmptiesIt) {
    auto f = h->filters();
    f->setQuery("student");
    f->setPositions({"dentalStudent"});
    f->setSchoolIds({devserver::dentalSchoolId("umich")});
    h->loop.runUntilIdle();
    EXPECT_TRUE(f->state().hasAnyChipFilter());
    f->clearChipFilters();
    h->loop.runUntilIdle();
    EXPECT_EQ(f->state(), (DiscoverSearchFilters{"student", {}, {}}));
    EXPECT_EQ(h->keys(h->searches.size() - 1), (std::vector<std::string>{"q", "limit"}));
    f->clearAll();
    h->loop.runUntilIdle();
    EXPECT_EQ(f->state(), DiscoverSearchFilters{});
    EXPECT_EQ(h->keys(h->searches.size() - 1), (std::vector<std::string>{"limit"}));
}

TEST_F(UserSearchDevserverTest, TheLastOfQuickChangesWins) {
    h->filters()->setQuery("okafor");
    h->filters()->setQuery("prosthodontist");
    h->loop.runUntilIdle();
    EXPECT_EQ(h->names(), (std::vector<std::string>{"Helen"}));
    EXPECT_EQ(h->values(h->searches.size() - 1, "q"), (std::vector<std::string>{"prosthodontist"}));
}

TEST_F(UserSearchDevserverTest, AFirstPageThatFailsLeavesTheSearchInError) {
    server->stop();
    h->filters()->setQuery("okafor");
    h->settle();
    EXPECT_TRUE(h->state().hasError());
    EXPECT_FALSE(h->state().isLoading());
    // Nothing to page on: loadMore sends nothing.
    const std::size_t sent = h->searches.size();
    more();
    EXPECT_EQ(h->searches.size(), sent);
}

namespace {

// The search on a loopback server whose answers the test writes.
class UserSearchLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/users/search", [this](const httplib::Request& req, httplib::Response& res) {
            const int n = ++calls;
            if (req.get_param_value("q") == "slow") server.waitGate();
            if (req.has_param("cursor") && failCursorCalls > 0) {
                --failCursorCalls;
                res.status = 500;
                res.set_content(R"({"error": "boom"})", "application/json");
                return;
            }
            Json body = answer(req);
            body["call"] = n;
            res.set_content(body.dump(), "application/json");
        });
        server.start();
        h = std::make_unique<SearchHarness>(server.url());
        h->session.bearer = "tok";
    }
    Json answer(const httplib::Request& req) {
        const std::string q = req.get_param_value("q");
        if (req.has_param("cursor"))
            return Json{{"data", Json::array({Json{{"id", "p2"}, {"first_name", "Second"}, {"distance_tier", "far"}}})}};
        if (q == "rows") {
            return Json{{"data", Json::array({
                                     Json{{"id", "r1"}, {"first_name", "Bare"}},
                                     7,
                                     Json{{"id", "r2"},
                                          {"job_position", "endodontist"},
                                          {"display_specialty", "no-such-specialty"},
                                          {"photo_url", "https://cdn.example.test/r2.jpg"},
                                          {"distance_tier", "nearby"}},
                                     Json{{"first_name", "NoId"}, {"photo_url", ""}, {"distance_tier", "far"}},
                                 })}};
        }
        return Json{{"data", Json::array({Json{{"id", "p1"}, {"first_name", q.empty() ? "Everyone" : q},
                                               {"distance_tier", "nearby"}}})},
                    {"next_cursor", "c2"}};
    }
    void TearDown() override {
        server.openGate();
        h.reset();
        server.stop();
    }

    testing_http::LoopbackServer server;
    std::atomic<int> calls{0};
    std::atomic<int> failCursorCalls{0};
    std::unique_ptr<SearchHarness> h;
};

}  // namespace

TEST_F(UserSearchLoopbackTest, AnOlderSearchAnsweringLastDoesNotReplaceTheNewerOne) {
    h->watch();
    // The slow search is held by the server; once it is sent the member
    // types on, and the slow answer is let go only when the newer one shows.
    h->onSearch = [this](const RequestOptions& r) {
        for (const auto& [k, v] : r.queryParameters) {
            if (k == "q" && v == std::vector<std::string>{"slow"})
                h->loop.post([this] { h->filters()->setQuery("fast"); });
        }
    };
    h->onState = [this](const AsyncValue<UserSearchResult>& s) {
        if (const auto* v = s.valueOrNull(); v && !s.isLoading() && namesOf(*v) == std::vector<std::string>{"fast"})
            server.openGate();
    };
    h->filters()->setQuery("slow");
    h->loop.runUntilIdle();
    ASSERT_EQ(server.count("/users/search"), 3u);  // the first page, slow, fast
    EXPECT_EQ(h->names(), (std::vector<std::string>{"fast"}));
    EXPECT_FALSE(h->state().isLoading());
    EXPECT_EQ(h->filters()->state().query, "fast");
    for (const auto& state : h->states) {
        if (const auto* v = state.valueOrNull()) {
            EXPECT_NE(namesOf(*v), std::vector<std::string>{"slow"});
        }
    }
}

TEST_F(UserSearchLoopbackTest, AFailedFurtherPageKeepsThePagesAndIsAskedForAgain) {
    h->watch();
    ASSERT_EQ(h->names(), (std::vector<std::string>{"Everyone"}));
    failCursorCalls = 3;  // the first try and both retries
    auto f = h->search()->loadMore();
    h->settle();
    ASSERT_TRUE(f.isReady());
    auto failed = h->state();
    EXPECT_TRUE(failed.hasError());
    ASSERT_TRUE(failed.hasValue());
    EXPECT_EQ(failed.valueOrNull()->users.size(), 1u);
    EXPECT_EQ(failed.valueOrNull()->nextCursor, "c2");

    ASSERT_EQ(failCursorCalls, 0);
    auto again = h->search()->loadMore();
    h->settle();
    ASSERT_TRUE(again.isReady());
    EXPECT_FALSE(h->state().hasError());
    EXPECT_EQ(h->names(), (std::vector<std::string>{"Everyone", "Second"}));
    ASSERT_GE(h->searches.size(), 3u);
    EXPECT_EQ(h->values(h->searches.size() - 1, "cursor"), (std::vector<std::string>{"c2"}));
    EXPECT_EQ(h->values(h->searches.size() - 2, "cursor"), (std::vector<std::string>{"c2"}));
    EXPECT_EQ(h->result().distanceTiers, (std::map<std::string, std::string>{{"p1", "nearby"}, {"p2", "far"}}));
}

TEST_F(UserSearchLoopbackTest, RowsAreReadByTheirOwnRules) {
    h->watch();
    h->filters()->setQuery("rows");
    h->loop.runUntilIdle();
    const auto r = h->result();
    ASSERT_EQ(r.users.size(), 3u);  // the number is skipped
    EXPECT_EQ(r.users[0].jobPos, "other");
    EXPECT_FALSE(r.users[0].photo);
    EXPECT_EQ(r.users[1].jobPos, "endodontist");
    EXPECT_FALSE(r.users[1].displaySpecialty);
    ASSERT_TRUE(r.users[1].photo);
    EXPECT_EQ(r.users[1].photo->id, "search:r2");
    EXPECT_EQ(r.users[1].photo->parentId, "r2");
    EXPECT_EQ(r.users[1].photo->signedUrl, "https://cdn.example.test/r2.jpg");
    EXPECT_EQ(r.users[1].photo->name, "avatar");
    EXPECT_EQ(r.users[1].photo->mimeType, "image/jpeg");
    EXPECT_FALSE(r.users[2].id);
    EXPECT_FALSE(r.users[2].photo);
    // A tier counts only with an id.
    EXPECT_EQ(r.distanceTiers, (std::map<std::string, std::string>{{"r2", "nearby"}}));
    EXPECT_FALSE(r.nextCursor);
}
