#pragma once
// The standard gRPC health service (grpc.health.v1.Health/Check), open to
// every caller: the client's channel warm-up asks it without a token.
#include "devserver/server/area.h"

#include <memory>

namespace quorvane::devserver {

class HealthGrpc : public Area {
public:
    explicit HealthGrpc(AreaContext&) {}
    std::string name() const override { return "health"; }
    void addGrpc(GrpcServices& services) override;
};

}  // namespace quorvane::devserver
