// The grade outbox on the virtual clock: what is retried and what becomes a
// conflict, the 45 s timer only while something waits, network signals,
// passes that never overlap, every outcome stored at once, a newer grade
// surviving its predecessor's delivery, failed saves, unreadable items, and
// one outbox per member. Storage is the real draft store on SQLite.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/api/vexo_instance.h"
#include "app/db/db_helper.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "platform/db/database.h"
#include "platform/http/interceptor.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Answers on the loop: the queued answer of the path (status 0: no answer),
// else 201; every request is recorded, and one path may be held open.
struct OutboxBackend {
    std::vector<std::string> asked;
    std::map<std::string, std::deque<std::pair<int, Json>>> answers;
    std::optional<std::string> holdPath;
    std::vector<platform::Promise<platform::RequestStep>> held;

    void install(const std::shared_ptr<VexoInstance>& api) {
        auto self = this;
        api->client()->interceptors().insert(
            api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([self](platform::RequestOptions o) {
                self->asked.push_back(o.method + " " + o.path);
                std::pair<int, Json> a{201, Json{{"id", "x"}}};
                auto& q = self->answers[o.path];
                if (!q.empty()) {
                    a = q.front();
                    q.pop_front();
                }
                platform::Response r;
                r.requestOptions = o;
                r.statusCode = a.first;
                r.data = platform::ResponseData::fromJson(a.second);
                platform::RequestStep step = platform::RequestStep::resolve(r);
                if (a.first == 0)
                    step = platform::RequestStep::reject(platform::VexoException::connectionError(
                        o, std::make_exception_ptr(std::runtime_error("offline")), "offline"));
                else if (a.first >= 400)
                    step = platform::RequestStep::reject(platform::VexoException::badResponse(o, r));
                if (self->holdPath && o.path == *self->holdPath) {
                    self->held.emplace_back();
                    auto f = self->held.back().future();
                    self->heldSteps.push_back(step);
                    return f;
                }
                return platform::makeReadyFuture(std::move(step));
            }));
    }
    std::vector<platform::RequestStep> heldSteps;
    void release() {
        for (std::size_t i = 0; i < held.size(); ++i) held[i].setValue(heldSteps[i]);
        held.clear();
        heldSteps.clear();
    }
    int count(const std::string& what) const { return static_cast<int>(std::count(asked.begin(), asked.end(), what)); }
};

// Saves fail while `failing` is set; while `holding` is set each waits
// until `releaseOneSave` writes it; otherwise the real storage.
struct FlakyStorage final : PendingGradeStorage {
    std::shared_ptr<PendingGradeStorage> real;
    bool failing = false;
    bool holding = false;
    int saves = 0;
    int mostHeldAtOnce = 0;
    std::deque<std::function<void()>> heldSaves;
    platform::Future<StoredPendingGrades> load(std::string userId) override { return real->load(std::move(userId)); }
    platform::Future<bool> save(std::string userId, std::vector<PendingGrade> grades,
                                std::vector<Json> unreadable) override {
        ++saves;
        if (failing) return platform::makeReadyFuture(false);
        if (holding) {
            platform::Promise<bool> written;
            heldSaves.push_back([this, written, userId, grades, unreadable]() mutable {
                real->save(std::move(userId), std::move(grades), std::move(unreadable)).forwardTo(written);
            });
            mostHeldAtOnce = std::max(mostHeldAtOnce, static_cast<int>(heldSaves.size()));
            return written.future();
        }
        return real->save(std::move(userId), std::move(grades), std::move(unreadable));
    }
    void releaseOneSave() {
        auto write = std::move(heldSaves.front());
        heldSaves.pop_front();
        write();
    }
};

struct TestTrigger final : GradeRetryTrigger {
    platform::StreamController<int> controller{platform::StreamController<int>::Kind::broadcast};
    platform::Stream<int> signals() override { return controller.stream(); }
};

const platform::StateProvider<std::optional<std::string>> outboxTestMember(
    "outboxTestMember", [](platform::Ref) { return std::optional<std::string>("helen"); }, platform::Lifetime::kept);

PendingGrade gradeOf(const std::string& submission, PendingGradeKind kind = PendingGradeKind::assessment) {
    PendingGrade g;
    g.caseId = "case-" + submission;
    g.submissionId = submission;
    g.studentId = "sam";
    g.kind = kind;
    g.templateId = "tpl";
    if (kind == PendingGradeKind::assessment) g.responseJson = Json{{"competency_signoff", "competent"}};
    g.caseTitle = "Crown " + submission;
    return g;
}

class PendingGradeQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("outbox-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        make();
    }
    void make() {
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:9";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        backend.install(api);
        auto path = (dir / "quorvane.db").string();
        store = home ? std::make_shared<CbdeDraftStore>(DBHelper(home))
                     : std::make_shared<CbdeDraftStore>(
                           CbdeDraftStore::DatabaseSource([path] { return platform::DatabaseFactory::open(path); }));
        storage = std::make_shared<FlakyStorage>();
        storage->real = std::make_shared<DraftStorePendingGradeStorage>(store);
        trigger = std::make_shared<TestTrigger>();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(cbdeApiProvider.overrideWithValue(std::make_shared<CbdeApi>(api, nullptr, ChannelCbdeGrpc())));
        o.overrides.push_back(
            currentUserIdProvider.overrideWith([](platform::Ref ref) { return ref.watch(outboxTestMember); }));
        o.overrides.push_back(pendingGradeStorageProvider.overrideWithValue(storage));
        o.overrides.push_back(gradeRetryTriggerProvider.overrideWithValue(trigger));
        if (home) o.overrides.push_back(localDatabaseProvider.overrideWithValue(home));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        watch = platform::listen(*container, pendingGradeQueueProvider, [](const auto*, const auto&) {});
        fx.loop.runUntilIdle();
    }
    // The process ends (nothing more is sent or saved) and starts again on the same file.
    void restart() {
        watch.close();
        container.reset();
        fx.loop.runUntilIdle();
        make();
    }
    void TearDown() override {
        watch.close();
        container.reset();
        fx.loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }
    std::shared_ptr<PendingGradeQueue> queue() { return platform::notifier(*container, pendingGradeQueueProvider); }
    std::vector<PendingGrade> grades() { return platform::read(*container, pendingGradeQueueProvider); }
    std::vector<std::string> stored(const std::string& member = "helen") {
        auto loading = storage->real->load(member);
        std::optional<StoredPendingGrades> got;
        loading.then([&](const StoredPendingGrades& s) { got = s; }).ignore();
        fx.loop.runUntilIdle();
        std::vector<std::string> ids;
        if (got)
            for (const auto& g : got->grades) ids.push_back(g.submissionId);
        return ids;
    }
    // Enqueues and tells whether the enqueue completed (true) or failed.
    std::optional<bool> enqueue(PendingGrade g) {
        std::optional<bool> done;
        queue()->enqueue(std::move(g)).then([&] { done = true; }).catchError([&](std::exception_ptr) { done = false; }).ignore();
        fx.loop.runUntilIdle();
        return done;
    }
    void flush() {
        queue()->flush().ignore();
        fx.loop.runUntilIdle();
    }
    std::string path(const std::string& s) { return "/cases/case-" + s + "/assessments"; }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    OutboxBackend backend;
    std::filesystem::path dir;
    std::shared_ptr<CbdeDraftStore> store;
    // When set, the outbox's database as the app keeps it, damaged-file
    // handling included.
    std::shared_ptr<LocalDatabase> home;
    std::shared_ptr<FlakyStorage> storage;
    std::shared_ptr<TestTrigger> trigger;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription watch;
};

TEST(PendingGradeRecord, WritesAllKeysAndReadsLeniently) {
    PendingGrade g = gradeOf("s1");
    g.state = PendingGradeState::sending;
    const Json j = g.toJson();
    EXPECT_EQ(j.size(), 14u);
    EXPECT_EQ(j["state"], "pending");
    EXPECT_TRUE(j["comments"].is_null());
    const auto now = platform::DateTime::utc(2026, 1, 1);
    auto back = PendingGrade::fromJson(j, now);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->submissionId, "s1");
    EXPECT_EQ(back->caseTitle, std::optional<std::string>("Crown s1"));
    EXPECT_FALSE(PendingGrade::fromJson(Json{{"case_id", "c"}, {"submission_id", 3}, {"template_id", "t"}}, now));
    auto odd = PendingGrade::fromJson(Json{{"case_id", "c"},
                                           {"submission_id", "s"},
                                           {"template_id", "t"},
                                           {"kind", "approve"},
                                           {"needs_claim", "yes"},
                                           {"attempts", 2.7},
                                           {"comments", 5},
                                           {"queued_at", "garbage"}},
                                      now);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->kind, PendingGradeKind::approve);
    EXPECT_FALSE(odd->needsClaim);
    EXPECT_EQ(odd->attempts, 2);
    EXPECT_FALSE(odd->comments);
    EXPECT_EQ(odd->queuedAt, now);
    PendingGrade needsWork = gradeOf("s2");
    needsWork.responseJson = Json{{"competency_signoff", "needs_work"}};
    EXPECT_FALSE(needsWork.isSignOff());
    EXPECT_TRUE(gradeOf("s3", PendingGradeKind::approve).isSignOff());
}

TEST(PendingGradeClassify, TheTable) {
    struct Row {
        std::exception_ptr failure;
        bool retryable, server;
    } rows[] = {
        {std::make_exception_ptr(std::runtime_error("x")), true, false},
        {std::make_exception_ptr(CbdeApiException(0, "")), true, false},
        {std::make_exception_ptr(CbdeApiException(408, "")), true, true},
        {std::make_exception_ptr(CbdeApiException(429, "")), true, true},
        {std::make_exception_ptr(CbdeApiException(503, "")), true, true},
        {std::make_exception_ptr(CbdeApiException(400, "")), false, false},
        {std::make_exception_ptr(CbdeApiException(403, "")), false, false},
        {std::make_exception_ptr(CbdeApiException(409, "")), false, false},
        {std::make_exception_ptr(CbdeApiException(422, "")), false, false},
    };
    for (const auto& r : rows) {
        const auto c = classifyGradeFailure(r.failure);
        EXPECT_EQ(c.retryable, r.retryable);
        EXPECT_EQ(c.serverError, r.server);
    }
}

TEST_F(PendingGradeQueueTest, EnqueueStoresReplacesAndTheTimerRunsOnlyWhilePending) {
    backend.answers[path("s1")] = {{0, {}}};
    EXPECT_FALSE(queue()->timerRunning());
    EXPECT_EQ(enqueue(gradeOf("s1")), std::optional<bool>(true));
    EXPECT_EQ(enqueue(gradeOf("s2")), std::optional<bool>(true));
    PendingGrade newer = gradeOf("s1");
    newer.caseTitle = "newer";
    EXPECT_EQ(enqueue(newer), std::optional<bool>(true));
    ASSERT_EQ(grades().size(), 2u);
    EXPECT_EQ(grades()[1].caseTitle, std::optional<std::string>("newer"));
    EXPECT_EQ(stored(), (std::vector<std::string>{"s2", "s1"}));
    EXPECT_TRUE(queue()->timerRunning());
    EXPECT_EQ(backend.asked.size(), 0u);  // enqueue does not send
    fx.loop.advance(45s);
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.count("POST " + path("s2")), 1);
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
    ASSERT_EQ(grades().size(), 1u);
    EXPECT_EQ(grades()[0].attempts, 1);
    EXPECT_EQ(grades()[0].serverErrors, 0);
    fx.loop.advance(45s);
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(queue()->timerRunning());
}

TEST_F(PendingGradeQueueTest, ARefusalIsAConflictThatSurvivesARestartUntilDismissed) {
    backend.answers[path("s1")] = {{403, Json{{"error", "Not your course"}}}};
    enqueue(gradeOf("s1"));
    flush();
    ASSERT_EQ(grades().size(), 1u);
    EXPECT_EQ(grades()[0].state, PendingGradeState::conflict);
    EXPECT_EQ(grades()[0].lastError, std::optional<std::string>("Not your course"));
    EXPECT_FALSE(queue()->timerRunning());
    restart();
    ASSERT_EQ(grades().size(), 1u);
    EXPECT_EQ(grades()[0].state, PendingGradeState::conflict);
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);  // never sent again
    queue()->discard("s1").ignore();
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());
    restart();
    EXPECT_TRUE(grades().empty());
}

TEST_F(PendingGradeQueueTest, TheEighthServerErrorMakesAConflictAndNoAnswerNever) {
    for (int i = 0; i < 8; ++i) backend.answers[path("s1")].push_back({503, Json{{"error", "down"}}});
    for (int i = 0; i < 9; ++i) backend.answers[path("s2")].push_back({0, {}});
    enqueue(gradeOf("s1"));
    enqueue(gradeOf("s2"));
    for (int i = 0; i < 7; ++i) flush();
    EXPECT_EQ(grades()[0].state, PendingGradeState::pending);
    EXPECT_EQ(grades()[0].serverErrors, 7);
    flush();
    EXPECT_EQ(grades()[0].state, PendingGradeState::conflict);
    flush();
    EXPECT_EQ(grades()[1].state, PendingGradeState::pending);
    EXPECT_EQ(grades()[1].attempts, 9);
    EXPECT_EQ(grades()[1].serverErrors, 0);
}

TEST_F(PendingGradeQueueTest, ANetworkSignalStartsAPassAndPassesNeverOverlap) {
    backend.holdPath = path("s1");
    enqueue(gradeOf("s1"));
    trigger->controller.add(1);
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
    EXPECT_TRUE(queue()->passRunning());
    EXPECT_EQ(grades()[0].state, PendingGradeState::sending);
    trigger->controller.add(1);
    fx.loop.advance(45s);
    flush();
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
    backend.release();
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());
    EXPECT_FALSE(queue()->passRunning());
}

TEST_F(PendingGradeQueueTest, AProcessEndedAfterTheSecondOfFiveDeliveriesLeavesThreeStored) {
    for (const char* s : {"a", "b", "c", "d", "e"}) enqueue(gradeOf(s));
    backend.holdPath = path("c");
    queue()->flush().ignore();
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.count("POST " + path("c")), 1);
    restart();  // killed while the third is on the wire
    EXPECT_EQ(stored(), (std::vector<std::string>{"c", "d", "e"}));
    backend.holdPath.reset();
    backend.release();
    fx.loop.runUntilIdle();
    EXPECT_EQ(backend.count("POST " + path("a")), 1);
    EXPECT_EQ(backend.count("POST " + path("b")), 1);
    EXPECT_TRUE(grades().empty());
}

TEST_F(PendingGradeQueueTest, GradesGoOutWhileOutcomesAreWrittenOneWriteAtATimeEachHoldingAllKnownThen) {
    for (const char* s : {"a", "b", "c"}) enqueue(gradeOf(s));
    storage->holding = true;
    const int savesBefore = storage->saves;
    bool passEnded = false;
    queue()->flush().then([&] { passEnded = true; }).ignore();
    fx.loop.runUntilIdle();
    // a's outcome is being written; b and c went out meanwhile.
    for (const char* s : {"a", "b", "c"}) EXPECT_EQ(backend.count("POST " + path(s)), 1) << s;
    ASSERT_EQ(storage->heldSaves.size(), 1u);
    EXPECT_FALSE(passEnded);
    // A process ended now would keep what was written before: all three.
    EXPECT_EQ(stored(), (std::vector<std::string>{"a", "b", "c"}));
    storage->releaseOneSave();
    fx.loop.runUntilIdle();
    EXPECT_EQ(stored(), (std::vector<std::string>{"b", "c"}));
    // The next write holds both outcomes known while the first was written.
    ASSERT_EQ(storage->heldSaves.size(), 1u);
    EXPECT_FALSE(passEnded);
    storage->releaseOneSave();
    fx.loop.runUntilIdle();
    EXPECT_TRUE(passEnded);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(grades().empty());
    EXPECT_EQ(storage->saves - savesBefore, 2);
    EXPECT_EQ(storage->mostHeldAtOnce, 1);
}

TEST_F(PendingGradeQueueTest, APassWaitsForTheDeviceOnceEightOutcomesAreUnwritten) {
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) ids.push_back("g" + std::to_string(i));
    for (const auto& id : ids) enqueue(gradeOf(id));
    storage->holding = true;
    bool passEnded = false;
    queue()->flush().then([&] { passEnded = true; }).ignore();
    fx.loop.runUntilIdle();
    // The first outcome's write is held: eight more outcomes wait, the tenth grade does not go out.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(backend.count("POST " + path(ids[i])), 1) << ids[i];
    EXPECT_EQ(backend.count("POST " + path(ids[9])), 0);
    while (!storage->heldSaves.empty()) {
        storage->releaseOneSave();
        fx.loop.runUntilIdle();
    }
    EXPECT_TRUE(passEnded);
    for (const auto& id : ids) EXPECT_EQ(backend.count("POST " + path(id)), 1) << id;
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(storage->mostHeldAtOnce, 1);
}

TEST_F(PendingGradeQueueTest, ANewerGradeSurvivesItsPredecessorsDelivery) {
    enqueue(gradeOf("s1"));
    backend.holdPath = path("s1");
    queue()->flush().ignore();
    fx.loop.runUntilIdle();
    PendingGrade newer = gradeOf("s1");
    newer.responseJson = Json{{"competency_signoff", "needs_work"}};
    EXPECT_EQ(enqueue(newer), std::optional<bool>(true));
    backend.release();
    backend.holdPath.reset();
    fx.loop.runUntilIdle();
    ASSERT_EQ(grades().size(), 1u);
    EXPECT_FALSE(grades()[0].isSignOff());
    EXPECT_EQ(stored(), std::vector<std::string>{"s1"});
    flush();
    EXPECT_TRUE(grades().empty());
    EXPECT_EQ(backend.count("POST " + path("s1")), 2);
}

TEST_F(PendingGradeQueueTest, AFailedSaveFailsTheEnqueueKeepsTheGradeAndSavesItLater) {
    storage->failing = true;
    backend.answers[path("s1")] = {{0, {}}};
    EXPECT_EQ(enqueue(gradeOf("s1")), std::optional<bool>(false));
    EXPECT_EQ(grades().size(), 1u);
    EXPECT_TRUE(queue()->unstored());
    storage->failing = false;
    fx.loop.advance(45s);
    fx.loop.runUntilIdle();
    EXPECT_FALSE(queue()->unstored());
    EXPECT_EQ(stored(), std::vector<std::string>{"s1"});
}

TEST_F(PendingGradeQueueTest, AnUnreadableItemIsKeptByTheNextSave) {
    Json entry{{"items", Json::array({Json{{"case_id", "c"}, {"submission_id", 7}}, gradeOf("old").toJson()})}};
    store->writeEntry(DraftStorePendingGradeStorage::entryKey("helen"), entry).ignore();
    fx.loop.runUntilIdle();
    restart();
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());  // "old" was delivered at restore
    std::optional<Json> now;
    store->readEntry(DraftStorePendingGradeStorage::entryKey("helen")).then([&](std::optional<Json> j) { now = j; }).ignore();
    fx.loop.runUntilIdle();
    ASSERT_TRUE(now);
    ASSERT_EQ((*now)["items"].size(), 1u);
    EXPECT_EQ((*now)["items"][0]["submission_id"], 7);
}

TEST_F(PendingGradeQueueTest, EachMemberHasTheirOwnOutbox) {
    enqueue(gradeOf("s1"));
    platform::notifier(*container, outboxTestMember)->setState(std::string("dana"));
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());
    EXPECT_EQ(queue()->memberId(), std::optional<std::string>("dana"));
    EXPECT_EQ(stored("helen"), std::vector<std::string>{"s1"});
    EXPECT_TRUE(stored("dana").empty());
    platform::notifier(*container, outboxTestMember)->setState(std::string("helen"));
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());  // restored and delivered
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
}

TEST_F(PendingGradeQueueTest, AClaimThatSucceededIsRetriedFromTheClaim) {
    PendingGrade g = gradeOf("s1");
    g.needsClaim = true;
    backend.answers[path("s1")] = {{503, {}}};
    enqueue(g);
    flush();
    flush();
    EXPECT_EQ(backend.count("PATCH /cases/case-s1/submissions/s1"), 2);
    EXPECT_EQ(backend.count("POST " + path("s1")), 2);
    EXPECT_TRUE(grades().empty());
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Another part of the app opens the database and finds the file damaged: it
// is set aside and a fresh one made, and the outbox writes the grades it
// holds to it at once, without waiting for its next save.
TEST_F(PendingGradeQueueTest, ADamagedFileSetAsideWhileGradesAreHeldGetsTheWholeListInTheFreshFile) {
    const std::filesystem::path databases = dir / "databases";
    std::filesystem::create_directories(databases);
    home = std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = databases.string()});
    restart();
    ASSERT_EQ(enqueue(gradeOf("s1")), std::optional<bool>(true));
    ASSERT_EQ(enqueue(gradeOf("s2")), std::optional<bool>(true));
    EXPECT_EQ(stored(), (std::vector<std::string>{"s1", "s2"}));

    // The file goes bad under a closed database.
    ASSERT_TRUE(home->open);
    platform::DatabaseFactory::closeAll().ignore();
    fx.loop.runUntilIdle();
    home->open.reset();
    const std::filesystem::path file = databases / DBHelper::kFileName;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << std::string(8192, 'x') << " copied half-way, not a database";
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + side);

    // A self-assessment draft read reopens it.
    CbdeDraftStore other{DBHelper(home)};
    other.loadDraft("self_sam_s9").ignore();
    fx.loop.runUntilIdle();
    bool setAside = false;
    for (const auto& e : std::filesystem::directory_iterator(databases))
        setAside = setAside || e.path().filename().string().rfind("quorvane.db.corrupt-", 0) == 0;
    EXPECT_TRUE(setAside);
    EXPECT_EQ(backend.asked.size(), 0u);
    EXPECT_EQ(stored(), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_FALSE(queue()->unstored());
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in the folder that start with `prefix`.
std::vector<std::string> namesStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class SetAsideOutboxTest : public PendingGradeQueueTest {
protected:
    void SetUp() override {
        PendingGradeQueueTest::SetUp();
        databases = dir / "databases";
        std::filesystem::create_directories(databases);
        startTheApp();
    }
    // A new process: a database not opened yet, as the start-up makes it.
    void startTheApp() {
        home = std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = databases.string()});
        restart();
    }
    void endTheApp() {
        watch.close();
        container.reset();
        fx.loop.runUntilIdle();
        platform::DatabaseFactory::closeAll().ignore();
        fx.loop.runUntilIdle();
        home.reset();
    }
    // One page of another table goes bad: SQLite's check fails the file,
    // while the outbox's row can still be read from it.
    void damageAnotherTable() {
        const std::string file = (databases / DBHelper::kFileName).string();
        int pages = 0, pageSize = 0;
        {
            platform::SqliteConnection c(file, platform::SqliteConnection::Mode::readWrite);
            c.execute("CREATE TABLE filler (x BLOB)");
            for (int i = 0; i < 64; ++i) c.execute("INSERT INTO filler (x) VALUES (?1)", platform::sqlArgs(std::string(900, 'f')));
            pages = static_cast<int>(*c.query("PRAGMA page_count").integer(0, "page_count"));
            pageSize = static_cast<int>(*c.query("PRAGMA page_size").integer(0, "page_size"));
        }
        for (const char* side : {"-wal", "-shm", "-journal"}) std::filesystem::remove(file + side);
        std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(static_cast<std::streamoff>(pages - 1) * pageSize);
        const std::string junk(static_cast<std::size_t>(pageSize), '\x7f');
        io.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::filesystem::path databases;
};

// The app was ended while it held two grades; the file is found damaged at
// the next start and set aside: the fresh file has no entry, so the grades
// come from the copy set aside, which is read and never written, and each
// is sent once, also across later restarts.
TEST_F(SetAsideOutboxTest, AtRestoreWithNoEntryTheGradesComeFromTheNewestCopySetAsideAndAreSentOnce) {
    ASSERT_EQ(enqueue(gradeOf("s1")), std::optional<bool>(true));
    ASSERT_EQ(enqueue(gradeOf("s2")), std::optional<bool>(true));
    endTheApp();
    damageAnotherTable();
    const std::string damaged = fileBytes(databases / DBHelper::kFileName);

    backend.asked.clear();
    startTheApp();
    fx.loop.runUntilIdle();
    const auto copies = namesStartingWith(databases, "quorvane.db.corrupt-");
    ASSERT_EQ(copies.size(), 1u) << "set aside, no journal beside it";
    EXPECT_EQ(fileBytes(databases / copies[0]), damaged);
    EXPECT_TRUE(grades().empty());
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
    EXPECT_EQ(backend.count("POST " + path("s2")), 1);
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(queue()->unstored());

    for (int run = 0; run < 2; ++run) {
        endTheApp();
        startTheApp();
        fx.loop.runUntilIdle();
        EXPECT_TRUE(grades().empty());
        EXPECT_EQ(backend.count("POST " + path("s1")), 1) << "run " << run;
        EXPECT_EQ(backend.count("POST " + path("s2")), 1) << "run " << run;
    }
    EXPECT_EQ(namesStartingWith(databases, "quorvane.db.corrupt-"), copies);
    EXPECT_EQ(fileBytes(databases / copies[0]), damaged);
}

// A grade refused before the file went bad comes back from the copy as the
// conflict it was; dismissed, it does not come back from the copy again,
// and neither do grades that were purged at a sign-out.
TEST_F(SetAsideOutboxTest, WhatWasDismissedOrPurgedSinceNeverComesBackFromTheCopy) {
    backend.answers[path("s1")] = {{403, Json{{"error", "Not yours."}}}};
    ASSERT_EQ(enqueue(gradeOf("s1")), std::optional<bool>(true));
    flush();
    ASSERT_EQ(grades().size(), 1u);
    ASSERT_EQ(grades()[0].state, PendingGradeState::conflict);
    // Dana's entry, kept for her next sign-in.
    storage->real->save("dana", {gradeOf("d1")}, {}).ignore();
    fx.loop.runUntilIdle();
    ASSERT_EQ(stored("dana"), std::vector<std::string>{"d1"});
    endTheApp();
    damageAnotherTable();

    startTheApp();
    fx.loop.runUntilIdle();
    ASSERT_EQ(grades().size(), 1u);
    EXPECT_EQ(grades()[0].state, PendingGradeState::conflict);
    EXPECT_EQ(grades()[0].lastError, std::optional<std::string>("Not yours."));
    queue()->discard("s1").ignore();
    fx.loop.runUntilIdle();
    // Dana's grades are read from the copy once, then purged at her sign-out.
    EXPECT_EQ(stored("dana"), std::vector<std::string>{"d1"});
    store->purgeDraftsForUser("dana").ignore();
    fx.loop.runUntilIdle();

    endTheApp();
    startTheApp();
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(stored("dana").empty());
    EXPECT_EQ(backend.count("POST " + path("d1")), 0);
}

// The file is set aside while the app runs and holds the grades: they are
// written to the fresh file, delivered, and not sent again from the copy.
TEST_F(SetAsideOutboxTest, GradesWrittenToTheFreshFileAndDeliveredAreNotReadFromTheCopyAgain) {
    ASSERT_EQ(enqueue(gradeOf("s1")), std::optional<bool>(true));
    platform::DatabaseFactory::closeAll().ignore();
    fx.loop.runUntilIdle();
    home->open.reset();
    damageAnotherTable();
    CbdeDraftStore other{DBHelper(home)};
    other.loadDraft("self_sam_s9").ignore();
    fx.loop.runUntilIdle();
    ASSERT_EQ(namesStartingWith(databases, "quorvane.db.corrupt-").size(), 1u);
    EXPECT_EQ(stored(), std::vector<std::string>{"s1"});
    flush();
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
    EXPECT_TRUE(grades().empty());

    endTheApp();
    startTheApp();
    fx.loop.runUntilIdle();
    EXPECT_TRUE(grades().empty());
    EXPECT_EQ(backend.count("POST " + path("s1")), 1);
}

}  // namespace
}  // namespace quorvane
