#pragma once
// The gRPC side of the areas: each area adds its services here and declares
// the access policy of each method; every method handler goes through
// `run`, which reads the bearer token from the call's metadata, checks the
// declared policy with the same gate as the REST routes and runs the work in
// the request transaction. Declaring needs no grpc++: the services and `run`
// come with the gRPC server (grpc_server.h).
#include "devserver/access.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace grpc {
class ServerContext;
class Service;
class Status;
}  // namespace grpc

namespace quorvane::devserver {

struct GrpcMethodInfo {
    std::string method;  // "/vorn.v1.UserService/SetUserHandle"
    std::string area;
    Access access;
    bool writes = false;
};

// What a method handler knows about its caller.
struct GrpcCall {
    std::string memberId;  // the acting member, unless the method is open
};

class GrpcServices {
public:
    // Runs `work` under the server's request lock; `writes` asks for the
    // store to be put back when `work` throws.
    using Transaction = std::function<void(bool writes, const std::function<void()>& work)>;
    using Log = std::function<void(const std::string&)>;

    GrpcServices(const AccessGate& gate, Transaction transaction, Log log);

    void setArea(std::string area) { area_ = std::move(area); }
    void addService(std::shared_ptr<grpc::Service> service);
    // Throws std::logic_error for a method declared twice.
    void declare(std::string method, Access access, bool writes);

    // `params` are the request fields a policy may name ("user_id").
    grpc::Status run(grpc::ServerContext* context, const std::string& method,
                     const std::map<std::string, std::string>& params,
                     const std::function<grpc::Status(const GrpcCall&)>& work) const;

    const std::vector<std::shared_ptr<grpc::Service>>& services() const { return services_; }
    std::vector<GrpcMethodInfo> methods() const;

private:
    const AccessGate& gate_;
    Transaction transaction_;
    Log log_;
    std::string area_;
    std::vector<std::shared_ptr<grpc::Service>> services_;
    std::map<std::string, GrpcMethodInfo> methods_;
};

}  // namespace quorvane::devserver
