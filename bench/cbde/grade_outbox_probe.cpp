// The grade outbox's delivery pass against plain sends of the same grades:
// 50 grades waiting in the outbox (stored in SQLite, each outcome stored at
// once) delivered by one pass, against 50 direct POSTs of the same
// assessments one after the other, both against the local backend in this
// process answering every request 5 ms late. The two alternate, medians of
// --runs (default 5). The target: the pass within 1.5x of the direct sends.
// Prints the medians, the ratio and a PASS/FAIL line; exits 1 on a FAIL.
//   bin/grade_outbox_bench [--runs N]
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/db/db_helper.h"
#include "app/providers/user/user_lookups.h"
#include "app/api/cbde_api.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/providers/pending_grade_queue.h"
#include "bench/cbde/cbde_bench_support.h"
#include "devserver/server/dev_server.h"
#include "devserver/server/demo_seed.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using cbde_bench::median;
using cbde_bench::ms;
using cbde_bench::signIn;
using namespace quorvane;

constexpr int kGrades = 50;
constexpr double kMaxRatio = 1.5;


template <class T>
T await(platform::TestEventLoop& loop, platform::Future<T> f) {
    while (!f.isReady()) {
        loop.runUntilIdle();
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return f.get();
}

void awaitVoid(platform::TestEventLoop& loop, platform::Future<void> f) {
    while (!f.isReady()) {
        loop.runUntilIdle();
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    f.get();
}

const platform::StateProvider<std::optional<std::string>> benchMember(
    "benchMember", [](platform::Ref) { return std::optional<std::string>("sam"); }, platform::Lifetime::kept);

struct Target {
    std::string caseId;
    std::string submissionId;
};

// Sam's 50 cases, each submitted to his crown course.
std::vector<Target> makeTargets(int port, const std::string& token) {
    httplib::Client client("127.0.0.1", port);
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    std::string owner = devserver::demoMemberId("sam-okafor");
    const std::string course = devserver::demoId("space", "umich-fixed-pros-3");
    std::vector<Target> out;
    for (int i = 0; i < kGrades; ++i) {
        const std::string id = "bench-case-" + std::to_string(i);
        auto made = client.Post("/cases", auth,
                                Json{{"id", id},
                                     {"ownerId", owner},
                                     {"title", "Bench crown " + std::to_string(i)},
                                     {"description", "De-identified bench case."},
                                     {"spaceId", course}}
                                    .dump(),
                                "application/json");
        if (!made || made->status != 201)
            throw std::runtime_error("the local backend refused a case: " + (made ? made->body : std::string("no answer")));
        auto sub = client.Post("/cases/" + id + "/submissions", auth, Json{{"course_space_id", course}}.dump(),
                               "application/json");
        if (!sub || sub->status != 201)
            throw std::runtime_error("the local backend refused a submission: " + (sub ? sub->body : std::string("no answer")));
        out.push_back({id, Json::parse(sub->body)["data"].value("id", "")});
    }
    return out;
}

// A student's self-assessment: always taken, so every send of either arm
// is the same kind of request answered the same way.
PendingGrade gradeOf(const Target& t, int i) {
    PendingGrade g;
    g.caseId = t.caseId;
    g.submissionId = t.submissionId;
    g.studentId = "sam";
    g.templateId = devserver::demoId("rubric", "self-crown");
    g.responseJson = Json{{"preparation", 1 + i % 5}, {"difficulties", "Margins, round " + std::to_string(i)}};
    g.caseTitle = "Crown";
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = cbde_bench::runsOf(argc, argv);

    platform::TestEventLoop loop;
    devserver::DevServerOptions o = cbde_bench::backendOptions();
    devserver::DevServer server(std::move(o));
    server.start();
    testing_api::FakeSession session;
    session.bearer = signIn(server.port(), "sam.okafor@quorvane.test");
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    auto rest = VexoInstance::create(session.hooks(), std::nullopt, config);
    auto api = std::make_shared<CbdeApi>(rest, nullptr, ChannelCbdeGrpc());

    const auto dir = std::filesystem::temp_directory_path() / ("grade-outbox-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The one database of the container, in the bench's folder, as the app
    // wires it: the outbox's storage comes from its own provider.
    auto database = std::make_shared<LocalDatabase>(LocalDatabaseSettings{.directory = dir.string()});

    platform::ProviderContainer::Options options;
    options.overrides.push_back(cbdeApiProvider.overrideWithValue(api));
    options.overrides.push_back(currentUserIdProvider.overrideWith([](platform::Ref ref) { return ref.watch(benchMember); }));
    options.overrides.push_back(localDatabaseProvider.overrideWithValue(database));
    options.overrides.push_back(gradeRetryTriggerProvider.overrideWithValue(std::shared_ptr<GradeRetryTrigger>()));
    platform::ProviderContainer container(std::move(options));
    auto watch = platform::listen(container, pendingGradeQueueProvider, [](const auto*, const auto&) {});
    auto queue = platform::notifier(container, pendingGradeQueueProvider);
    while (!queue->restored()) loop.runUntilIdle();

    const std::vector<Target> targets = makeTargets(server.port(), *session.bearer);
    std::vector<double> direct, pass;
    bool allSent = true;
    for (int run = 0; run < runs; ++run) {
        auto t0 = Clock::now();
        for (int i = 0; i < kGrades; ++i) {
            const PendingGrade g = gradeOf(targets[i], run * kGrades + i);
            await(loop, api->createAssessment(g.caseId, g.submissionId, g.templateId, g.responseJson));
        }
        direct.push_back(ms(Clock::now() - t0));

        for (int i = 0; i < kGrades; ++i) awaitVoid(loop, queue->enqueue(gradeOf(targets[i], run * kGrades + i + 7)));
        auto t1 = Clock::now();
        awaitVoid(loop, queue->flush());
        pass.push_back(ms(Clock::now() - t1));
        allSent = allSent && platform::read(container, pendingGradeQueueProvider).empty();
    }
    watch.close();
    const double ratio = median(pass) / median(direct);
    std::printf("grade outbox: %d grades, backend 5 ms late: direct POSTs %.1f ms, outbox pass %.1f ms, ratio %.2f "
                "(target <= %.1f)%s\n",
                kGrades, median(direct), median(pass), ratio, kMaxRatio, allSent ? "" : "; some grades were not sent");
    const bool ok = allSent && ratio <= kMaxRatio;
    std::printf("%s grade outbox\n", ok ? "PASS" : "FAIL");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
