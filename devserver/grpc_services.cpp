#include "devserver/grpc_services.h"

#include "devserver/router.h"

#include <stdexcept>

namespace quorvane::devserver {
namespace {

const char* codeName(grpc::StatusCode code) {
    switch (code) {
        case grpc::StatusCode::OK: return "OK";
        case grpc::StatusCode::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case grpc::StatusCode::NOT_FOUND: return "NOT_FOUND";
        case grpc::StatusCode::ALREADY_EXISTS: return "ALREADY_EXISTS";
        case grpc::StatusCode::PERMISSION_DENIED: return "PERMISSION_DENIED";
        case grpc::StatusCode::UNAUTHENTICATED: return "UNAUTHENTICATED";
        case grpc::StatusCode::UNIMPLEMENTED: return "UNIMPLEMENTED";
        case grpc::StatusCode::INTERNAL: return "INTERNAL";
        default: return "ERROR";
    }
}

grpc::Status refusal(AccessOutcome outcome) {
    switch (outcome) {
        case AccessOutcome::missingToken:
        case AccessOutcome::invalidToken: return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "Sign in to continue.");
        case AccessOutcome::forbidden: return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "You may not do that.");
        case AccessOutcome::noSuchResource: return grpc::Status(grpc::StatusCode::NOT_FOUND, "Not found.");
        case AccessOutcome::allowed: break;
    }
    return grpc::Status(grpc::StatusCode::INTERNAL, "Something went wrong on the server.");
}

}  // namespace

GrpcServices::GrpcServices(const AccessGate& gate, Transaction transaction, Log log)
    : gate_(gate), transaction_(std::move(transaction)), log_(std::move(log)) {}

void GrpcServices::addService(std::shared_ptr<grpc::Service> service) { services_.push_back(std::move(service)); }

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

grpc::Status GrpcServices::run(grpc::ServerContext* context, const std::string& method,
                               const std::map<std::string, std::string>& params,
                               const std::function<grpc::Status(const GrpcCall&)>& work) const {
    grpc::Status status(grpc::StatusCode::INTERNAL, "Something went wrong on the server.");
    auto declared = methods_.find(method);
    if (declared != methods_.end()) {
        std::optional<std::string> authorization;
        const auto& metadata = context->client_metadata();
        if (auto it = metadata.find("authorization"); it != metadata.end()) {
            authorization = std::string(it->second.data(), it->second.size());
        }
        try {
            transaction_(declared->second.writes, [&] {
                AccessDecision decision = gate_.check(declared->second.access, bearerTokenOf(authorization), params);
                if (decision.outcome != AccessOutcome::allowed) {
                    status = refusal(decision.outcome);
                    return;
                }
                status = work(GrpcCall{decision.memberId});
            });
        } catch (const std::exception&) {
            status = grpc::Status(grpc::StatusCode::INTERNAL, "Something went wrong on the server.");
        }
    }
    if (log_) log_("gRPC " + method + " " + codeName(status.error_code()));
    return status;
}

}  // namespace quorvane::devserver
