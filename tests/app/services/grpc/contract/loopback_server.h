#pragma once
// A real gRPC server on 127.0.0.1 with the given services, for the length of
// a test. Port 0: the system picks a free port.
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/services/grpc/contract/test_certificate_authority.h"

namespace quorvane::testing {

class LoopbackServer {
public:
    explicit LoopbackServer(std::vector<grpc::Service*> services,
                            std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials()) {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", credentials, &port_);
        for (auto* s : services) builder.RegisterService(s);
        server_ = builder.BuildAndStart();
    }
    ~LoopbackServer() {
        // Outstanding calls are cancelled at once.
        if (server_) server_->Shutdown(std::chrono::system_clock::now());
    }

    bool running() const { return server_ && port_ > 0; }
    int port() const { return port_; }
    std::string plainOrigin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string tlsOrigin() const { return "https://127.0.0.1:" + std::to_string(port_); }

    static std::shared_ptr<grpc::ServerCredentials> tls(const TestCertificateAuthority& ca) {
        grpc::SslServerCredentialsOptions options;
        options.pem_key_cert_pairs.push_back({ca.serverKeyPem(), ca.serverCertificatePem()});
        return grpc::SslServerCredentials(options);
    }

private:
    int port_ = 0;
    std::unique_ptr<grpc::Server> server_;
};

// A loopback port with nothing listening on it.
int closedLoopbackPort();

}  // namespace quorvane::testing
