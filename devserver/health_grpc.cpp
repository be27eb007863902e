#include "devserver/health_grpc.h"

#include "devserver/grpc_server.h"
#include "devserver/grpc_services.h"

namespace quorvane::devserver {

void HealthGrpc::addGrpc(GrpcServices& services) {
    services.declare("/grpc.health.v1.Health/Check", Access::open(), false);
    if (const GrpcServerCalls* calls = grpcServerCalls()) services.addService(calls->healthService(services));
}

}  // namespace quorvane::devserver
