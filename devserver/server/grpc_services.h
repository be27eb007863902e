#pragma once
// The gRPC side of the areas: an area adds its services here, each with its
// methods and the access policy of each, as it adds its routes to the
// router. Every method handler goes through `run` (or `serveStream`,
// grpc_streams.h), which reads the bearer token from the call's metadata,
// checks the declared policy with the same gate as the REST routes and runs
// the work in the request transaction. Declaring needs no grpc++: a built-in
// area names its service, and the service's implementation, linked apart
// with grpc++ (devserver_grpc), makes itself known under that name with a
// GrpcServiceRegistration. A program without it declares the methods and
// serves none.
#include "devserver/server/access.h"
#include "devserver/server/clock.h"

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

class OpenStreams;
class Store;
class StreamSlots;

struct GrpcMethodInfo {
    std::string method;  // "/vorn.v1.UserService/SetUserHandle"
    std::string area;
    Access access;
    bool writes = false;
};

// One method of a service, as an area declares it.
struct GrpcMethod {
    std::string name;  // "SetUserHandle"
    Access access;
    bool writes = false;
};

// What a method handler knows about its caller.
struct GrpcCall {
    std::string memberId;  // the acting member, unless the method is open
};

class GrpcServices;

// Makes a service's implementation with the store it serves.
using GrpcServiceMaker =
    std::function<std::shared_ptr<grpc::Service>(const GrpcServices& services, Store& store, const Clock& clock)>;

// The implementation of the service `name` ("vorn.v1.UserService"), made
// for every server that declares it; a file-scope object beside the service.
class GrpcServiceRegistration {
public:
    GrpcServiceRegistration(std::string name, GrpcServiceMaker make);
};

class GrpcServices {
public:
    // Runs `work` under the server's request lock; `writes` asks for the
    // store to be put back when `work` throws.
    using Transaction = std::function<void(bool writes, const std::function<void()>& work)>;
    using Log = std::function<void(const std::string&)>;

    GrpcServices(const AccessGate& gate, Transaction transaction, Log log, Store& store, Clock clock,
                 OpenStreams& streams, StreamSlots& streamSlots);

    void setArea(std::string area) { area_ = std::move(area); }
    // The service `name` ("vorn.v1.UserService") with its methods, made by
    // `make`, or, without one, by the implementation registered under that
    // name when the program has it. Throws std::logic_error for a method
    // declared twice.
    void addService(const std::string& name, std::vector<GrpcMethod> methods, GrpcServiceMaker make = nullptr);

    // `params` are the request fields a policy may name ("user_id").
    grpc::Status run(grpc::ServerContext* context, const std::string& method,
                     const std::map<std::string, std::string>& params,
                     const std::function<grpc::Status(const GrpcCall&)>& work) const;

    const std::vector<std::shared_ptr<grpc::Service>>& services() const { return services_; }
    std::vector<GrpcMethodInfo> methods() const;
    // Where the server keeps its open streams (grpc_streams.h).
    OpenStreams& openStreams() const { return streams_; }
    // The slots of the server streams: each open stream holds one of its
    // member's (grpc_streams.h).
    StreamSlots& streamSlots() const { return streamSlots_; }

private:
    void declare(std::string method, Access access, bool writes);

    const AccessGate& gate_;
    Transaction transaction_;
    Log log_;
    Store& store_;
    Clock clock_;
    OpenStreams& streams_;
    StreamSlots& streamSlots_;
    std::string area_;
    std::vector<std::shared_ptr<grpc::Service>> services_;
    std::map<std::string, GrpcMethodInfo> methods_;
};

}  // namespace quorvane::devserver
