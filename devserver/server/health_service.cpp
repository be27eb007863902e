#include "devserver/server/grpc_services.h"
#include "health/v1/health.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

class HealthService final : public grpc::health::v1::Health::Service {
public:
    explicit HealthService(const GrpcServices& services) : services_(services) {}

    grpc::Status Check(grpc::ServerContext* context, const grpc::health::v1::HealthCheckRequest* request,
                       grpc::health::v1::HealthCheckResponse* response) override {
        return services_.run(context, "/grpc.health.v1.Health/Check", {}, [&](const GrpcCall&) {
            // The server as a whole, or one of the services it runs.
            const std::string& service = request->service();
            bool known = service.empty();
            for (const auto& method : services_.methods()) {
                if (method.method.rfind("/" + service + "/", 0) == 0) known = true;
            }
            response->set_status(known ? grpc::health::v1::HealthCheckResponse::SERVING
                                       : grpc::health::v1::HealthCheckResponse::SERVICE_UNKNOWN);
            return grpc::Status::OK;
        });
    }

private:
    const GrpcServices& services_;
};

}  // namespace

const GrpcServiceRegistration kHealthServiceRegistration(
    "grpc.health.v1.Health",
    [](const GrpcServices& services, Store&, const Clock&) { return std::make_shared<HealthService>(services); });

}  // namespace quorvane::devserver
