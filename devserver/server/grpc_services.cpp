#include "devserver/server/grpc_services.h"

#include "devserver/server/grpc_server.h"

#include <stdexcept>

// Defined where the gRPC server is linked in; a weak reference pulls nothing
// in, so a program without it has no grpc++.
extern "C" __attribute__((weak)) const quorvane::devserver::GrpcServerCalls* quorvane_devserver_grpc();

namespace quorvane::devserver {
namespace {

std::map<std::string, GrpcServiceMaker>& registeredGrpcServices() {
    static std::map<std::string, GrpcServiceMaker> makers;
    return makers;
}

}  // namespace

const GrpcServerCalls* grpcServerCalls() { return quorvane_devserver_grpc ? quorvane_devserver_grpc() : nullptr; }

GrpcServiceRegistration::GrpcServiceRegistration(std::string name, GrpcServiceMaker make) {
    registeredGrpcServices()[std::move(name)] = std::move(make);
}

GrpcServices::GrpcServices(const AccessGate& gate, Transaction transaction, Log log, Store& store, Clock clock,
                           OpenStreams& streams, StreamSlots& streamSlots)
    : gate_(gate),
      transaction_(std::move(transaction)),
      log_(std::move(log)),
      store_(store),
      clock_(std::move(clock)),
      streams_(streams),
      streamSlots_(streamSlots) {}

void GrpcServices::addService(const std::string& name, std::vector<GrpcMethod> methods, GrpcServiceMaker make) {
    for (auto& method : methods) declare("/" + name + "/" + method.name, std::move(method.access), method.writes);
    // Areas that share a service declare their methods apart; its one
    // implementation is made once.
    if (made_.count(name) != 0) return;
    if (!make) {
        auto registered = registeredGrpcServices().find(name);
        if (registered == registeredGrpcServices().end()) return;
        make = registered->second;
    }
    if (auto service = make(*this, store_, clock_)) {
        services_.push_back(std::move(service));
        made_.insert(name);
    }
}

void GrpcServices::declare(std::string method, Access access, bool writes) {
    if (methods_.count(method) != 0) {
        throw std::logic_error("gRPC method " + method + " (area " + area_ + ") is declared twice (first by area " +
                               methods_.at(method).area + ")");
    }
    GrpcMethodInfo info{method, area_, std::move(access), writes};
    methods_.emplace(std::move(method), std::move(info));
}

std::vector<GrpcMethodInfo> GrpcServices::methods() const {
    std::vector<GrpcMethodInfo> out;
    for (const auto& [name, info] : methods_) out.push_back(info);
    return out;
}

}  // namespace quorvane::devserver
