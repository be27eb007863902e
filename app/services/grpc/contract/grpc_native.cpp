#include "app/services/grpc/contract/grpc_native.h"

#include <mutex>

#include "platform/async/developer_lines.h"
#include "platform/async/loadable_module.h"

// Defined when the module's code is linked into this program; a weak
// reference pulls nothing in, so the application library stays without it.
extern "C" __attribute__((weak)) const quorvane::grpcnative::GrpcBackend* quorvane_grpc_backend();

namespace quorvane::grpcnative {

namespace {

struct Loaded {
    const GrpcBackend* backend = nullptr;
    std::string error;
};

const Loaded& loaded() {
    static Loaded once;
    static std::once_flag flag;
    std::call_once(flag, [] {
        if (quorvane_grpc_backend) {
            once.backend = quorvane_grpc_backend();
            return;
        }
        once.backend = openGrpcModule(grpcModulePath(), once.error);
        if (!once.backend) platform::DeveloperLines::write("[grpc] the gRPC module did not load: " + once.error);
    });
    return once;
}

}  // namespace

std::string grpcModulePath() {
    if (quorvane_grpc_backend) return {};
    return platform::moduleBeside(reinterpret_cast<const void*>(&grpcModulePath), kGrpcModuleName);
}

// Kept for the life of the process: gRPC's threads and channels run code of
// the module until the process ends.
const GrpcBackend* openGrpcModule(const std::string& path, std::string& error) {
    return platform::openModuleTable<GrpcBackend>(path, "quorvane_grpc_backend", "the gRPC module",
                                                  kGrpcBackendVersion, error);
}

const GrpcBackend* grpcBackend() { return loaded().backend; }

std::string grpcBackendError() { return loaded().error; }

}  // namespace quorvane::grpcnative
