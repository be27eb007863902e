// One unary call through the whole client stack (dispatcher in mode on, the
// bearer layer, the shared channel) next to the same call made with the bare
// generated stub on a channel of the same kind. The difference is the
// stack's overhead. Each side makes one call before it is timed: the
// channel's connection and TLS set-up (the stack's channel trusts the system
// roots too) are not the call. Prints the ratio against its target (1.2x)
// and a PASS or FAIL line; exits 1 on a FAIL.
//
// A loopback call swings by a fifth from one repetition to the next with
// where its few threads land, so three repetitions a side let one placement
// decide the ratio: each side runs nine shorter ones, interleaved.
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/api/vexo_instance.h"
#include "app/services/grpc/contract/chat_service_client.h"
#include "app/services/grpc/dispatch/grpc_stats_observer.h"
#include "app/services/grpc/dispatch/rest_fallback.h"
#include "app/services/grpc/transport/grpc_channels.h"
#include "bench/ratio_main.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/services/grpc/contract/loopback_server.h"
#include "tests/app/services/grpc/contract/test_certificate_authority.h"
#include "vorn/v1/chat_service.grpc.pb.h"

namespace {

constexpr int kRepetitions = 9;
constexpr double kSecondsPerRepetition = 0.2;

using quorvane::testing::LoopbackServer;
using quorvane::testing::TestCertificateAuthority;

class ChatServer final : public vorn::v1::ChatService::Service {
public:
    grpc::Status ListChatRooms(grpc::ServerContext*, const vorn::v1::ListChatRoomsRequest*,
                               vorn::v1::ListChatRoomsResponse* resp) override {
        resp->add_rooms()->mutable_room()->set_id("c1");
        resp->set_next_page_token("t2");
        return grpc::Status::OK;
    }
};

struct Backend {
    TestCertificateAuthority ca;
    ChatServer chat;
    std::unique_ptr<LoopbackServer> server;
    Backend() {
        if (ca.ok()) server = std::make_unique<LoopbackServer>(std::vector<grpc::Service*>{&chat}, LoopbackServer::tls(ca));
    }
    bool ok() const { return server && server->running(); }
};

// The shared backend, or null (the run is marked skipped) when it could not start.
Backend* backendFor(benchmark::State& state) {
    static Backend b;
    if (b.ok()) return &b;
    state.SkipWithError("no loopback server");
    return nullptr;
}

vorn::v1::ListChatRoomsRequest firstPage() {
    vorn::v1::ListChatRoomsRequest request;
    request.set_page_size(20);
    return request;
}

void BM_BareGeneratedStubCall(benchmark::State& state) {
    Backend* backend = backendFor(state);
    if (!backend) return;
    Backend& b = *backend;
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = b.ca.rootPem();
    auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(b.server->port()), grpc::SslCredentials(ssl));
    auto stub = vorn::v1::ChatService::NewStub(channel);
    const auto request = firstPage();
    auto call = [&] {
        // The same wire as the stack's call: deadline, bearer, error form.
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        context.AddMetadata("authorization", "Bearer bench-token");
        context.AddMetadata("x-quorvane-errors", "status");
        vorn::v1::ListChatRoomsResponse response;
        const bool ok = stub->ListChatRooms(&context, request, &response).ok();
        benchmark::DoNotOptimize(response);
        return ok;
    };
    if (!call()) state.SkipWithError("call failed");
    for (auto _ : state) {
        if (!call()) state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_BareGeneratedStubCall)->UseRealTime()->Repetitions(kRepetitions)->MinTime(kSecondsPerRepetition);

// Where the stack's time goes. The same call through the generated stub's
// callback form, its answer waited for on this thread: gRPC's own threads
// read the answer and hand it over, as they do for the stack, whose loop
// then takes it.
void BM_BareCallbackStubCall(benchmark::State& state) {
    Backend* backend = backendFor(state);
    if (!backend) return;
    Backend& b = *backend;
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = b.ca.rootPem();
    auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(b.server->port()), grpc::SslCredentials(ssl));
    auto stub = vorn::v1::ChatService::NewStub(channel);
    const auto request = firstPage();
    auto call = [&] {
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        context.AddMetadata("authorization", "Bearer bench-token");
        context.AddMetadata("x-quorvane-errors", "status");
        vorn::v1::ListChatRoomsResponse response;
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false, ok = false;
        stub->async()->ListChatRooms(&context, &request, &response, [&](grpc::Status status) {
            std::lock_guard<std::mutex> lock(mutex);
            ok = status.ok();
            done = true;
            answered.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return done; });
        benchmark::DoNotOptimize(response);
        return ok;
    };
    if (!call()) state.SkipWithError("call failed");
    for (auto _ : state) {
        if (!call()) state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_BareCallbackStubCall)->UseRealTime()->Repetitions(kRepetitions)->MinTime(kSecondsPerRepetition);

void BM_FullStackCall(benchmark::State& state) {
    Backend* backend = backendFor(state);
    if (!backend) return;
    Backend& b = *backend;
    platform::TestEventLoop loop;
    auto hooks = std::make_shared<quorvane::RestSessionHooks>();
    hooks->currentBearer = [] { return std::optional<std::string>("bench-token"); };
    platform::ProviderContainer::Options options;
    options.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(hooks));
    options.overrides.push_back(quorvane::grpcTransportConfigProvider.overrideWithValue(
        quorvane::GrpcTransportConfig{b.server->tlsOrigin(), "", b.ca.rootPem()}));
    platform::ProviderContainer container(std::move(options));
    auto channels = platform::read(container, quorvane::grpcChannelsProvider);

    quorvane::GrpcStatsObserver::Settings settings;
    settings.modeReader = [](quorvane::GrpcArea) { return quorvane::GrpcMode::on; };
    settings.eventSink = [](const std::string&, const nlohmann::ordered_json&) {};
    settings.appVersion = [] { return std::string("bench"); };
    settings.flavor = [] { return std::string("dev"); };
    auto observer = std::make_shared<quorvane::GrpcStatsObserver>(loop, std::move(settings));
    quorvane::RestFallback fallback([](quorvane::GrpcArea) { return quorvane::GrpcMode::on; }, observer,
                                    [] { return true; });

    const auto request = firstPage();
    auto call = [&] {
        auto answer = fallback.read(
            quorvane::GrpcArea::chat,
            [&]() { return channels->client<quorvane::ChatServiceClient>()->listChatRooms(request); },
            "listChatRooms",
            []() {
                return platform::makeFailedFuture<vorn::v1::ListChatRoomsResponse>(
                    std::runtime_error("no REST in this benchmark"));
            });
        loop.runUntilIdle();
        benchmark::DoNotOptimize(answer);
        return answer.hasValue();
    };
    if (!call()) state.SkipWithError("call failed");
    for (auto _ : state) {
        if (!call()) state.SkipWithError("call failed");
    }
}
BENCHMARK(BM_FullStackCall)->UseRealTime()->Repetitions(kRepetitions)->MinTime(kSecondsPerRepetition);

}  // namespace

int main(int argc, char** argv) {
    return quorvane::bench::runRatioBenchmarks(
        argc, argv, {{"gRPC unary call", "BM_FullStackCall", "BM_BareGeneratedStubCall", 1.2}});
}
