#include "devserver/server/grpc_server.h"

#include "devserver/server/grpc_services.h"
#include "devserver/server/router.h"
#include "devserver/server/tls_material.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_context.h>
#include <grpcpp/support/server_interceptor.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <memory>
#include <vector>

namespace quorvane::devserver {

namespace {

const char* codeName(grpc::StatusCode code) {
    switch (code) {
        case grpc::StatusCode::OK: return "OK";
        case grpc::StatusCode::CANCELLED: return "CANCELLED";
        case grpc::StatusCode::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case grpc::StatusCode::NOT_FOUND: return "NOT_FOUND";
        case grpc::StatusCode::ALREADY_EXISTS: return "ALREADY_EXISTS";
        case grpc::StatusCode::PERMISSION_DENIED: return "PERMISSION_DENIED";
        case grpc::StatusCode::UNAUTHENTICATED: return "UNAUTHENTICATED";
        case grpc::StatusCode::UNIMPLEMENTED: return "UNIMPLEMENTED";
        case grpc::StatusCode::INTERNAL: return "INTERNAL";
        case grpc::StatusCode::UNAVAILABLE: return "UNAVAILABLE";
        case grpc::StatusCode::DEADLINE_EXCEEDED: return "DEADLINE_EXCEEDED";
        case grpc::StatusCode::RESOURCE_EXHAUSTED: return "RESOURCE_EXHAUSTED";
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

// A request that is not the method's message (or holds text that is not
// UTF-8) fails to parse before any handler runs, and grpc++ answers that
// INTERNAL; it is the caller's fault, so it is INVALID_ARGUMENT.
class UnreadRequestInterceptor final : public grpc::experimental::Interceptor {
public:
    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
        using Hook = grpc::experimental::InterceptionHookPoints;
        if (methods->QueryInterceptionHookPoint(Hook::POST_RECV_MESSAGE) && methods->GetRecvMessage() == nullptr) {
            unread_ = true;
        }
        if (methods->QueryInterceptionHookPoint(Hook::PRE_SEND_STATUS) && unread_ &&
            methods->GetSendStatus().error_code() == grpc::StatusCode::INTERNAL) {
            methods->ModifySendStatus(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "The request is not a valid message."));
        }
        methods->Proceed();
    }

private:
    bool unread_ = false;
};

class UnreadRequestInterceptors final : public grpc::experimental::ServerInterceptorFactoryInterface {
public:
    grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo*) override {
        return new UnreadRequestInterceptor();
    }
};

class Server final : public RunningGrpcServer {
public:
    Server(std::unique_ptr<grpc::Server> server, int port) : server_(std::move(server)), port_(port) {}
    ~Server() override { server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1)); }
    int port() const override { return port_; }

private:
    std::unique_ptr<grpc::Server> server_;
    int port_;
};

std::unique_ptr<RunningGrpcServer> start(int port, const TlsMaterial& tls, const GrpcServices& services) {
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back({tls.serverKeyPem, tls.serverCertificatePem});
    grpc::ServerBuilder builder;
    int bound = 0;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::SslServerCredentials(ssl), &bound);
    // No port sharing, for the same reason as the HTTP server.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    // Evidence exports can pass the 4 MiB default; the client takes 64 MiB.
    builder.SetMaxSendMessageSize(64 * 1024 * 1024);
    for (const auto& service : services.services()) builder.RegisterService(service.get());
    std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> interceptors;
    interceptors.push_back(std::make_unique<UnreadRequestInterceptors>());
    builder.experimental().SetInterceptorCreators(std::move(interceptors));
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || bound == 0) return nullptr;
    return std::make_unique<Server>(std::move(server), bound);
}

const GrpcServerCalls kCalls{
    .start = start,
};

}  // namespace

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

extern "C" const quorvane::devserver::GrpcServerCalls* quorvane_devserver_grpc() {
    return &quorvane::devserver::kCalls;
}
