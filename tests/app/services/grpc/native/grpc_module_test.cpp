// Its own program, without the gRPC module's code linked in: grpc++, once
// mapped, stays for the process, so the order of the checks matters.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "app/services/grpc/contract/grpc_channel_factory.h"
#include "app/services/grpc/contract/grpc_native.h"
#include "tests/app/services/grpc/native/local_backend_grpc.h"
#include "tests/module_checks.h"
#include "tests/process_maps.h"

namespace {

using namespace quorvane;
using namespace quorvane::grpcnative;

using testing_support::mapped;

// The bundle's module file, named by the test's environment.
std::string moduleFile() { return testing_support::moduleFileNamedBy("QUORVANE_GRPC_MODULE_FILE"); }

// What a call's end hands over, waited for on this thread.
struct Answer {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Status status;
    std::string body;
    std::shared_ptr<void> keep;

    void set(Status s, std::string b, std::shared_ptr<void> k) {
        std::lock_guard lock(mutex);
        status = std::move(s);
        body = std::move(b);
        keep = std::move(k);
        done = true;
        changed.notify_all();
    }
    // Each call carries a deadline, so gRPC ends it whatever the server does.
    bool await() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
    }
};

// An answer's pieces joined, as the receiver reads them.
std::string joined(std::unique_ptr<ReplyPieces> pieces) {
    std::string out;
    const char* data = nullptr;
    std::size_t size = 0;
    while (pieces && pieces->next(data, size)) out.append(data, size);
    return out;
}

CallSpec healthCheck(std::chrono::milliseconds within) {
    CallSpec call;
    call.method = "/grpc.health.v1.Health/Check";
    call.request = "";  // HealthCheckRequest{service: ""}
    call.deadline = std::chrono::system_clock::now() + within;
    return call;
}

TEST(GrpcModule, WithoutTheModuleNoChannelIsMadeAndGrpcIsNotMapped) {
    ASSERT_FALSE(mapped("libgrpc")) << "grpc++ mapped before any channel";
    // The test programs live apart from the bundle's lib/, so the file the
    // process would load is not there.
    const std::string path = grpcModulePath();
    ASSERT_EQ(std::filesystem::path(path).filename(), kGrpcModuleName) << path;
    ASSERT_FALSE(std::filesystem::exists(path)) << path;

    struct Case {
        const char* origin;
        bool allowPlaintext;
        const char* refusal;
    };
    // The settings' own refusals come first; a channel they allow needs the module.
    const Case cases[] = {
        {"https://127.0.0.1:1", false, "gRPC is not available: "},
        {"http://127.0.0.1:1", true, "gRPC is not available: "},
        {"http://198.51.100.7:80", true, "plain text is allowed only to a loopback address"},
        {"http://127.0.0.1:1", false, "plain text is not allowed by the settings"},
        {"ftp://127.0.0.1", false, "not an http or https origin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        GrpcChannelSettings settings;
        settings.origin = c.origin;
        settings.allowPlaintextLoopback = c.allowPlaintext;
        const GrpcChannelOutcome outcome = createGrpcChannel(settings);
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.refusal.rfind(c.refusal, 0), 0u) << outcome.refusal;
    }
    EXPECT_EQ(grpcBackend(), nullptr);
    EXPECT_NE(grpcBackendError().find(kGrpcModuleName), std::string::npos) << grpcBackendError();
    EXPECT_FALSE(mapped("libgrpc"));
}

TEST(GrpcModule, FilesThatAreNotTheModuleAreRefused) {
    testing_support::expectFilesThatAreNotTheModuleRefused(moduleFile(), openGrpcModule);
    EXPECT_FALSE(mapped("libgrpc"));
}

// Last: from here on grpc++ stays mapped.
TEST(GrpcModule, TheModuleCallsTheLocalBackendOverTls) {
    ASSERT_FALSE(mapped("libgrpc"));
    ASSERT_FALSE(moduleFile().empty());
    std::string error;
    const GrpcBackend* module = openGrpcModule(moduleFile(), error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_TRUE(mapped(kGrpcModuleName));
    EXPECT_TRUE(mapped("libgrpc"));

    grpc_module_test::LocalBackendGrpc backend;
    ASSERT_NO_FATAL_FAILURE(backend.start());
    const std::string& target = backend.target;
    const std::string& authority = backend.authority;

    ChannelSpec spec;
    spec.target = target;
    spec.rootCertificatesPem = authority;
    spec.userAgentPrefix = "quorvane-test";
    auto channel = module->createChannel(spec);
    ASSERT_NE(channel, nullptr);

    {
        Answer answer;
        auto handle = module->startUnary(
            channel, healthCheck(std::chrono::seconds(10)),
            [&answer](Status s, std::unique_ptr<ReplyPieces> b, std::shared_ptr<void> k) {
                answer.set(std::move(s), joined(std::move(b)), std::move(k));
            });
        ASSERT_TRUE(answer.await());
        EXPECT_EQ(answer.status.code, 0) << answer.status.message;
        EXPECT_EQ(answer.body, std::string("\x08\x01", 2));  // HealthCheckResponse{status: SERVING}
        // The call stays while its receiver keeps it, and goes with it.
        EXPECT_FALSE(handle.expired());
        answer.keep.reset();
        EXPECT_TRUE(handle.expired());
    }
    {
        // Another root than the backend's: the handshake fails.
        ChannelSpec untrusted = spec;
        untrusted.rootCertificatesPem.clear();
        auto other = module->createChannel(untrusted);
        ASSERT_NE(other, nullptr);
        Answer answer;
        module->startUnary(other, healthCheck(std::chrono::seconds(10)),
                           [&answer](Status s, std::unique_ptr<ReplyPieces> b, std::shared_ptr<void> k) {
                               EXPECT_EQ(b, nullptr);
                               answer.set(std::move(s), joined(std::move(b)), std::move(k));
                           });
        ASSERT_TRUE(answer.await());
        EXPECT_EQ(answer.status.code, 14) << answer.status.message;  // UNAVAILABLE
        EXPECT_TRUE(answer.body.empty());
    }
    {
        // A stream call to a method the server lacks ends with its status.
        Answer answer;
        int frames = 0;
        CallSpec call = healthCheck(std::chrono::seconds(10));
        call.method = "/grpc.health.v1.Health/NoSuchMethod";
        module->startServerStreaming(
            channel, call, [&frames](std::string) { ++frames; },
            [&answer](Status s, std::shared_ptr<void> k) { answer.set(std::move(s), {}, std::move(k)); });
        ASSERT_TRUE(answer.await());
        EXPECT_EQ(answer.status.code, 12) << answer.status.message;  // UNIMPLEMENTED
        EXPECT_EQ(frames, 0);
    }
}

}  // namespace
