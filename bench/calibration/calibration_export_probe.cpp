// A 50 MB evidence PDF exported through the calibration client, over REST
// from a loopback HTTP server and over gRPC from a loopback CbdeService, on
// a real GLib loop, in this run; the servers run in a child process, so
// only the client's memory is measured. Targets: the peak resident memory growth
// during each export at most 2.5 times the file's size; the longest gap of
// the UI loop's 2 ms timer meanwhile is printed beside it.
// Prints the figures and PASS/FAIL lines; exits 1 on a FAIL.
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/calibration/calibration_api.h"
#include "app/repositories/calibration/calibration_grpc.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "platform/async/glib_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/platform/http/loopback_server.h"
#include "vorn/v1/cbde_service.grpc.pb.h"

using namespace quorvane;

namespace {

constexpr std::size_t kFileBytes = 50u * 1000 * 1000;
constexpr double kGrowthTarget = 2.5;
constexpr guint kTickMs = 2;

std::size_t residentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stoul(line.substr(key.size()));
    return 0;
}
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The longest wait between two ticks of a timer on the UI loop.
struct GapProbe {
    gint64 last = 0;
    gint64 longest = 0;
    static gboolean tick(gpointer self) {
        auto* p = static_cast<GapProbe*>(self);
        const gint64 now = g_get_monotonic_time();
        if (p->last) p->longest = std::max(p->longest, now - p->last);
        p->last = now;
        return G_SOURCE_CONTINUE;
    }
};

class ExportService final : public vorn::v1::CbdeService::Service {
public:
    explicit ExportService(const std::string& file) : file_(file) {}
    grpc::Status ExportCalibrationRound(grpc::ServerContext*, const vorn::v1::ExportCalibrationRoundRequest*,
                                        vorn::v1::ExportCalibrationRoundResponse* reply) override {
        reply->set_file(file_);
        reply->set_file_name("evidence.pdf");
        return grpc::Status::OK;
    }

private:
    const std::string& file_;
};

struct Run {
    double growthFactor = 0;
    double longestGapMs = 0;
    bool ok = false;
};

Run exportOnce(platform::GLibEventLoop& loop, const CalibrationApi& api) {
    resetPeakResident();
    const std::size_t before = residentKb("VmRSS");
    GapProbe gaps;
    const guint ticker = g_timeout_add(kTickMs, &GapProbe::tick, &gaps);
    Run run;
    {
        auto f = api.exportRound("r1", "pdf");
        const gint64 until = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
        while (!f.isReady() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
        run.ok = f.isReady() && !f.hasError() && f.get().bytes.size() == kFileBytes;
        const std::size_t peak = residentKb("VmHWM");
        run.growthFactor = static_cast<double>(peak > before ? (peak - before) * 1024 : 0) / kFileBytes;
    }
    g_source_remove(ticker);
    run.longestGapMs = static_cast<double>(gaps.longest) / 1000.0;
    (void)loop;
    return run;
}

// The servers, in a child process: writes the two ports to `out`, then
// serves until it is killed.
[[noreturn]] void serve(int out) {
    const std::string file(kFileBytes, 'p');
    testing_http::LoopbackServer rest;
    rest.server().Get("/calibration_rounds/r1/export", [&file](const httplib::Request&, httplib::Response& res) {
        res.set_header("x-export-filename", "evidence.pdf");
        res.set_content(file, "application/pdf");
    });
    rest.start();
    ExportService service(file);
    testing::LoopbackServer grpcServer({&service});
    const std::string ports = rest.url() + " " + grpcServer.plainOrigin() + "\n";
    if (write(out, ports.data(), ports.size()) < 0) _exit(1);
    close(out);
    for (;;) pause();
}

}  // namespace

int main() {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        serve(fds[1]);
    }
    close(fds[1]);
    char buffer[256] = {};
    std::size_t got = 0;
    while (got < sizeof(buffer) - 1) {
        const ssize_t n = read(fds[0], buffer + got, sizeof(buffer) - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (std::string(buffer, got).find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    std::string restUrl, grpcOrigin;
    {
        const std::string line(buffer, got);
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            std::printf("FAIL: the servers did not start\n");
            kill(child, SIGKILL);
            return 1;
        }
        restUrl = line.substr(0, space);
        grpcOrigin = line.substr(space + 1, line.find('\n') - space - 1);
    }
    platform::GLibEventLoop loop;
    testing_api::FakeSession session;
    ApiConfig config;
    config.apiBaseUrl = restUrl;
    auto vexo = VexoInstance::create(session.hooks(), std::nullopt, config);
    auto channel = createGrpcChannel({grpcOrigin, true, ""}).channel;
    auto cbde = std::make_shared<CbdeServiceClient>(channel, CallOptions{std::chrono::seconds(60), {}});
    auto roadOf = [&](GrpcMode mode) {
        auto fallback = std::make_shared<RestFallback>([mode](GrpcArea) { return mode; }, nullptr, [] { return true; });
        return CalibrationApi(vexo, fallback, std::make_shared<ChannelCalibrationGrpc>([cbde] { return cbde; }));
    };
    bool pass = true;
    for (auto [name, mode] : {std::pair{"REST", GrpcMode::off}, std::pair{"gRPC", GrpcMode::on}}) {
        const CalibrationApi api = roadOf(mode);
        exportOnce(loop, api);  // warm-up: connections, first allocations
        Run worst;
        for (int i = 0; i < 3; ++i) {
            Run r = exportOnce(loop, api);
            worst.ok = i == 0 ? r.ok : worst.ok && r.ok;
            worst.growthFactor = std::max(worst.growthFactor, r.growthFactor);
            worst.longestGapMs = std::max(worst.longestGapMs, r.longestGapMs);
        }
        const bool ok = worst.ok && worst.growthFactor <= kGrowthTarget;
        pass = pass && ok;
        std::printf("%s export of a %.0f MB PDF: peak resident growth %.2f x the file (target <= %.1f), longest gap of "
                    "the UI loop's %u ms timer %.1f ms: %s\n",
                    name, kFileBytes / 1e6, worst.growthFactor, kGrowthTarget, kTickMs, worst.longestGapMs,
                    ok ? "PASS" : "FAIL");
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return pass ? 0 : 1;
}
