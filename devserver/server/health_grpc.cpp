#include "devserver/server/health_grpc.h"

#include "devserver/server/grpc_services.h"

namespace quorvane::devserver {

void HealthGrpc::addGrpc(GrpcServices& services) {
    services.addService("grpc.health.v1.Health", {{"Check", Access::open()}});
}

}  // namespace quorvane::devserver
