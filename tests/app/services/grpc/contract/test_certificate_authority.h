#pragma once
// A throw-away certificate authority made with the openssl command at test
// time, and a server certificate it signed for the loopback addresses.
#include <string>

namespace quorvane::testing {

class TestCertificateAuthority {
public:
    // `name` goes into the CA's common name. Check ok() before use.
    explicit TestCertificateAuthority(const std::string& name = "Quorvane Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const std::string& rootPem() const { return rootPem_; }
    // Valid for IP 127.0.0.1 and ::1.
    const std::string& serverCertificatePem() const { return serverCertPem_; }
    const std::string& serverKeyPem() const { return serverKeyPem_; }

private:
    std::string dir_;
    std::string error_;
    std::string rootPem_;
    std::string serverCertPem_;
    std::string serverKeyPem_;
};

}  // namespace quorvane::testing
