// The realtime chat events stream read through the app's side (the realtime
// transport's frames into the event sink, on the event loop) next to the
// same frames read with the bare generated stub, from one loopback server
// over TLS in the same run; then the resident size after 100,000 events
// through the sink. The two alternate, seven runs each; the ratio is the
// median of each pair's ratio, so a moment of load on the shared machine
// falls on one pair, not on the figure. Prints both rates, the reading
// thread's processor time per event, the ratio against its target and the
// sizes; exits 1 when the ratio or the growth misses its bound.
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/services/realtime/realtime_event_sink.h"
#include "app/services/realtime/realtime_polling_gate.h"
#include "app/services/realtime/realtime_transport.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/app/services/grpc/contract/test_certificate_authority.h"
#include "vorn/v1/realtime.grpc.pb.h"

namespace {

namespace v1 = vorn::v1;
using quorvane::testing::LoopbackServer;
using quorvane::testing::TestCertificateAuthority;

constexpr double kTargetRatio = 1.2;
constexpr int kRateEvents = 50000;
constexpr int kMemoryEvents = 100000;
// The sink keeps no more than its batches: the growth over the run stays small.
constexpr double kGrowthBoundMb = 32;

// Writes as many message events as the request's cursor says ("count:N"),
// over twenty rooms, each with its cursor, then ends.
class FloodService final : public v1::ChatStreamService::Service {
public:
    grpc::Status StreamChatEvents(grpc::ServerContext*, const v1::StreamChatEventsRequest* request,
                                  grpc::ServerWriter<v1::StreamChatEventsResponse>* writer) override {
        const int count = std::stoi(request->cursor().substr(6));
        v1::StreamChatEventsResponse frame;
        frame.mutable_snapshot();
        frame.set_cursor("c0");
        if (!writer->Write(frame)) return grpc::Status::CANCELLED;
        for (int i = 1; i <= count; ++i) {
            v1::StreamChatEventsResponse e;
            auto* m = e.mutable_message_created();
            m->set_message_id("m" + std::to_string(i));
            m->set_chat_id("room-" + std::to_string(i % 20));
            m->set_creator_id("marcus");
            m->set_message_type("text");
            e.set_cursor("c" + std::to_string(i));
            if (!writer->Write(e)) return grpc::Status::CANCELLED;
        }
        return grpc::Status::OK;
    }
};

class NoRefresh final : public quorvane::RealtimeChatRefresh {
public:
    std::optional<std::string> activeChatId() override { return std::string("room-0"); }
    platform::Future<void> refreshActiveChat(const std::string&) override { return platform::makeReadyFuture(); }
    platform::Future<void> refreshChatList(bool) override { return platform::makeReadyFuture(); }
};

class NoPolls final : public quorvane::RealtimePollingGate {
public:
    void suppress(quorvane::SimplifiedPollingContext) override {}
    void release(quorvane::SimplifiedPollingContext, bool) override {}
    platform::Future<void> pollNow(quorvane::SimplifiedPollingContext) override { return platform::makeReadyFuture(); }
};

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string countCursor(int n) { return "count:" + std::to_string(n); }

// Processor time of the calling thread, in seconds.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Rate {
    double eventsPerSecond = 0;
    // The reading thread's processor time per event, in microseconds.
    double cpuMicros = 0;
};

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Events per second with the bare stub: read, keep the cursor.
Rate bareRate(const std::string& address, const std::string& rootPem) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = rootPem;
    auto stub = v1::ChatStreamService::NewStub(grpc::CreateChannel(address, grpc::SslCredentials(ssl)));
    grpc::ClientContext context;
    context.AddMetadata("authorization", "Bearer bench-token");
    v1::StreamChatEventsRequest request;
    request.set_cursor(countCursor(kRateEvents));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    auto reader = stub->StreamChatEvents(&context, request);
    v1::StreamChatEventsResponse frame;
    std::string cursor;
    int events = 0;
    while (reader->Read(&frame)) {
        if (frame.has_message_created()) ++events;
        cursor = frame.cursor();
    }
    if (!reader->Finish().ok() || events != kRateEvents) return {};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {events / seconds, (threadCpuSeconds() - cpuStart) * 1e6 / events};
}

// Events per second through the app's transport and sink; `events` taken.
Rate sinkRate(platform::TestEventLoop& loop, quorvane::RealtimeTransport& transport, int count) {
    quorvane::RealtimeEventSink::Options options;
    options.chatRefresh = std::make_shared<NoRefresh>();
    options.gate = std::make_shared<NoPolls>();
    options.onUnread = [](const quorvane::RealtimeUnreadCounts&) {};
    options.onTyping = [](const quorvane::RealtimeTypingNotice&) {};
    options.onNotifications = [] {};
    options.onFeed = [](const std::vector<std::string>&) {};
    quorvane::RealtimeEventSink sink(std::move(options));
    quorvane::RealtimeOpenRequest request;
    request.rpc = quorvane::RealtimeRpc::chatEvents;
    request.token = "bench-token";
    request.cursor = countCursor(count);
    int events = 0;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    auto frames = transport.open(request);
    auto subscription = frames.listen(
        [&](const quorvane::RealtimeFrame& f) {
            if (f.kind == quorvane::RealtimeFrameKind::event) ++events;
            sink.onFrame(f);
        },
        [&](std::exception_ptr) { done = true; }, [&] { done = true; });
    loop.runUntil([&] { return done; }, std::chrono::seconds(120));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = threadCpuSeconds() - cpuStart;
    subscription.cancel();
    sink.dispose();
    loop.runUntilIdle();
    if (events != count) return {};
    return {events / seconds, cpu * 1e6 / events};
}

}  // namespace

int main() {
    TestCertificateAuthority ca;
    if (!ca.ok()) {
        std::fprintf(stderr, "no certificate authority: %s\n", ca.error().c_str());
        return 2;
    }
    FloodService flood;
    LoopbackServer server({&flood}, LoopbackServer::tls(ca));
    if (!server.running()) {
        std::fprintf(stderr, "no loopback server\n");
        return 2;
    }
    platform::TestEventLoop loop;
    auto transport = std::make_shared<quorvane::GrpcRealtimeTransport>(
        quorvane::resolveRealtimeConfig(true, server.tlsOrigin()), ca.rootPem());

    // A warm-up of each, then alternate runs.
    constexpr int kRuns = 7;
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    bareRate(address, ca.rootPem());
    sinkRate(loop, *transport, 5000);
    std::vector<double> ratios, bareRates, appRates, bareCpu, appCpu;
    for (int run = 0; run < kRuns; ++run) {
        const Rate bare = bareRate(address, ca.rootPem());
        const Rate app = sinkRate(loop, *transport, kRateEvents);
        if (bare.eventsPerSecond <= 0 || app.eventsPerSecond <= 0) {
            std::fprintf(stderr, "a run did not read every event\n");
            return 2;
        }
        ratios.push_back(bare.eventsPerSecond / app.eventsPerSecond);
        bareRates.push_back(bare.eventsPerSecond);
        appRates.push_back(app.eventsPerSecond);
        bareCpu.push_back(bare.cpuMicros);
        appCpu.push_back(app.cpuMicros);
    }
    const double ratio = medianOf(ratios);
    std::printf("bare generated stub: %.0f events/s (median of %d), reader's thread %.2f us per event\n",
                medianOf(bareRates), kRuns, medianOf(bareCpu));
    std::printf("transport and sink:  %.0f events/s (median of %d), loop thread %.2f us per event\n", medianOf(appRates),
                kRuns, medianOf(appCpu));
    std::printf("ratio (time per event, sink / stub; median of the pairs' ratios, %.2f to %.2f): %.2fx (target %.1fx)\n",
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), ratio,
                kTargetRatio);

    const double before = residentMb();
    const double memoryRate = sinkRate(loop, *transport, kMemoryEvents).eventsPerSecond;
    const double after = residentMb();
    std::printf("resident: %.1f MB before, %.1f MB after %d events through the sink (%.0f events/s; bound +%.0f MB)\n",
                before, after, kMemoryEvents, memoryRate, kGrowthBoundMb);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size: %.1f MB\n", usage.ru_maxrss / 1024.0);
    transport->close().ignore();
    loop.runUntilIdle();
    const bool ok = ratio <= kTargetRatio && memoryRate > 0 && after - before <= kGrowthBoundMb;
    std::printf("%s realtime events through the sink\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
