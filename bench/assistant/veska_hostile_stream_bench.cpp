// What a hostile server costs the assistant's REST answer road in memory:
// the peak resident size while it reads a line that never ends (200 MB
// without a line feed), one frame of 100 MB, and an answer that never ends
// (tokens until the whole answer's deadline), against the same stream read
// by the bounded event-stream reader alone. A chat page of 100 MB read by
// the assistant's service is set against the same page read by a bare
// client with the same cap. Each reading runs in a child process of its own
// (the peak is the process's), with its own loopback server.
//
// Target: every ratio within 1.5x. Prints the figures and a PASS or FAIL
// line each; exits non-zero on a FAIL.
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/api/rest_session_hooks.h"
#include "app/api/vexo_instance.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/assistant/veska_stream.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/event_stream_reader.h"
#include "platform/http/vexo.h"
#include "tests/app/services/assistant/hostile_assistant_server.h"

namespace {

using Json = nlohmann::ordered_json;
using assistant_test::HostileAssistantServer;
using Kind = assistant_test::Hostility;
enum class Road { assistant, baseline };

const char* nameOf(Kind k) {
    switch (k) {
        case Kind::endlessLine: return "a line that never ends";
        case Kind::hugeFrame: return "one frame of 100 MB";
        case Kind::neverEnds: return "an answer that never ends";
        case Kind::hugePage: return "a chat page of 100 MB";
    }
    return "";
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// How long an answer that never ends is read before its end is forced: the
// deadline on the assistant's road, a cancel on the reader's.
constexpr auto kEndlessFor = std::chrono::milliseconds(1500);

void readOverTheAssistant(Kind kind, const std::string& url, platform::TestEventLoop& loop) {
    quorvane::ApiConfig config;
    config.apiBaseUrl = url;
    auto api = quorvane::VexoInstance::create(std::make_shared<const quorvane::RestSessionHooks>(), std::nullopt, config);
    quorvane::AIServiceImpl ai(api);
    if (kind == Kind::hugePage) {
        auto page = ai.getChatSessions();
        loop.runUntil([&] { return page.isReady(); }, std::chrono::seconds(60));
        return;
    }
    quorvane::VeskaChatStreamRequest request;
    request.messages = {Json{{"role", "user"}, {"content", "q"}}};
    request.idempotencyKey = "k";
    bool ended = false;
    auto sub = ai.sendMessageStream(std::move(request))
                   .listen([](const std::string&) {}, [&](std::exception_ptr) { ended = true; }, [&] { ended = true; });
    if (kind == Kind::neverEnds) {
        loop.runUntil([] { return false; }, kEndlessFor);
        loop.advanceOpen(std::chrono::seconds(quorvane::kVeskaStreamLimit));
    }
    loop.runUntil([&] { return ended; }, std::chrono::seconds(60));
    sub.cancel();
}

void readOverTheBaseline(Kind kind, const std::string& url, platform::TestEventLoop& loop) {
    platform::BaseOptions options;
    options.baseUrl = url;
    auto client = platform::Vexo::create(options);
    if (kind == Kind::hugePage) {
        auto page = client->get("/ai/chat/sessions");
        loop.runUntil([&] { return page.isReady(); }, std::chrono::seconds(60));
        return;
    }
    platform::EventStreamRequest request;
    request.path = quorvane::kVeskaChatStreamPath;
    request.body = platform::RequestData::json(Json{{"messages", Json::array()}});
    auto opening = platform::EventStreamReader::open(client, std::move(request));
    loop.runUntil([&] { return opening.isReady(); }, std::chrono::seconds(60));
    if (!opening.hasValue()) return;
    auto reader = opening.get();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (kind == Kind::neverEnds && std::chrono::steady_clock::now() - start > kEndlessFor) {
            reader->cancel("enough");
            break;
        }
        auto burst = reader->nextBatch();
        loop.runUntil([&] { return burst.isReady(); }, std::chrono::seconds(60));
        if (!burst.hasValue() || burst.get().empty()) break;
    }
}

// The child's peak resident size in MB, or a negative number when it failed.
double measure(Kind kind, Road road) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        {
            platform::TestEventLoop loop;
            HostileAssistantServer server(kind);
            if (road == Road::assistant)
                readOverTheAssistant(kind, server.url(), loop);
            else
                readOverTheBaseline(kind, server.url(), loop);
        }
        const double peak = peakRssMb();
        (void)!write(fds[1], &peak, sizeof peak);
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    double peak = -1;
    if (read(fds[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) peak = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return peak;
}

}  // namespace

int main() {
    bool ok = true;
    for (Kind kind : {Kind::endlessLine, Kind::hugeFrame, Kind::neverEnds, Kind::hugePage}) {
        const double assistant = measure(kind, Road::assistant);
        const double baseline = measure(kind, Road::baseline);
        if (assistant <= 0 || baseline <= 0) {
            std::printf("FAIL %s: a reading did not finish\n", nameOf(kind));
            ok = false;
            continue;
        }
        const double ratio = assistant / baseline;
        const bool pass = ratio <= 1.5;
        ok = ok && pass;
        std::printf("%s %s: peak resident %.1f MB over the assistant, %.1f MB %s, ratio %.2f (target 1.5)\n",
                    pass ? "PASS" : "FAIL", nameOf(kind), assistant, baseline,
                    kind == Kind::hugePage ? "over a bare capped client" : "over the bounded reader alone", ratio);
    }
    return ok ? 0 : 1;
}
