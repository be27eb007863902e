#pragma once
// The local backend's one call into grpc++ behind a table: the server that
// runs the areas' gRPC services (devserver_grpc). The backend program links
// it; a test program whose backend runs no gRPC server goes without it, and
// without grpc++. Areas declare their services either way.
#include <memory>

namespace quorvane::devserver {

class GrpcServices;
struct TlsMaterial;

// A server that runs until destroyed.
class RunningGrpcServer {
public:
    virtual ~RunningGrpcServer() = default;
    virtual int port() const = 0;
};

struct GrpcServerCalls {
    // Serves `services` over TLS on 127.0.0.1:`port` (0: a free one); null
    // when the port cannot be bound.
    std::unique_ptr<RunningGrpcServer> (*start)(int port, const TlsMaterial& tls, const GrpcServices& services);
};

// The table, or null when the program links no gRPC server.
const GrpcServerCalls* grpcServerCalls();

}  // namespace quorvane::devserver

// The table's one entry, defined by devserver_grpc.
extern "C" const quorvane::devserver::GrpcServerCalls* quorvane_devserver_grpc();
