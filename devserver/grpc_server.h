#pragma once
// The local backend's calls into grpc++ behind a table: its gRPC services and
// the server that runs them (devserver_grpc). The backend program links them;
// a test program whose backend runs no gRPC server goes without them, and
// without grpc++. Areas declare their methods either way.
#include "devserver/clock.h"

#include <memory>

namespace grpc {
class Service;
}

namespace quorvane::devserver {

struct CdtCatalog;
struct ConnectedAppStore;
class GrpcServices;
class MemberStore;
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
    std::shared_ptr<grpc::Service> (*healthService)(const GrpcServices& services);
    std::shared_ptr<grpc::Service> (*referenceService)(const GrpcServices& services, const CdtCatalog& catalog);
    std::shared_ptr<grpc::Service> (*userService)(const GrpcServices& services, MemberStore& members,
                                                  ConnectedAppStore& apps, Clock clock);
};

// The table, or null when the program links no gRPC server.
const GrpcServerCalls* grpcServerCalls();

}  // namespace quorvane::devserver

// The table's one entry, defined by devserver_grpc.
extern "C" const quorvane::devserver::GrpcServerCalls* quorvane_devserver_grpc();
