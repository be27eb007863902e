#pragma once
// A throw-away self-signed certificate made with the openssl command for the
// run, valid for the names a test needs and 127.0.0.1. Trusted as its own
// root by the clients that are told to.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_http {

class TestCertificate {
public:
    explicit TestCertificate(const std::string& dnsName = "localhost") {
        char pattern[] = "/tmp/quorvane_tls_XXXXXX";
        if (!::mkdtemp(pattern)) return;
        dir_ = pattern;
        cert_ = dir_ + "/cert.pem";
        key_ = dir_ + "/key.pem";
        std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + key_ +
                          " -out " + cert_ + " -days 1 -subj /CN=" + dnsName + " -addext subjectAltName=DNS:" +
                          dnsName + ",IP:127.0.0.1 >/dev/null 2>&1";
        ok_ = std::system(cmd.c_str()) == 0;
    }
    ~TestCertificate() {
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    bool ok() const { return ok_; }
    const std::string& certPath() const { return cert_; }
    const std::string& keyPath() const { return key_; }

private:
    std::string dir_, cert_, key_;
    bool ok_ = false;
};

}  // namespace testing_http
