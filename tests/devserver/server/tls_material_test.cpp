#include "devserver/server/state_directory.h"
#include "devserver/server/tls_material.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace quorvane::devserver {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;

std::unique_ptr<X509, void (*)(X509*)> certificate(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return {cert, X509_free};
}

class DevserverTlsMaterialTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvane-tls-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    static unsigned mode(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }
    std::filesystem::path dir_;
};

TEST_F(DevserverTlsMaterialTest, TheAuthorityVouchesForLoopbackOnly) {
    TlsMaterial made = makeLoopbackTlsMaterial(kNow);
    EXPECT_TRUE(usableTlsMaterial(made, kNow));
    auto ca = certificate(made.caCertificatePem);
    auto server = certificate(made.serverCertificatePem);
    ASSERT_TRUE(ca && server);
    EXPECT_EQ(X509_check_ca(ca.get()), 1);
    EXPECT_EQ(X509_check_ca(server.get()), 0);
    EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_NE(X509_check_host(server.get(), "example.com", 0, 0, nullptr), 1);
    // Name constraints keep the authority to loopback names, and its key is
    // not handed out.
    EXPECT_GE(X509_get_ext_by_NID(ca.get(), NID_name_constraints, -1), 0);
    EXPECT_EQ(made.caCertificatePem.find("PRIVATE KEY"), std::string::npos);
    EXPECT_NE(made.serverKeyPem.find("PRIVATE KEY"), std::string::npos);

    // Two starts make two different authorities.
    TlsMaterial other = makeLoopbackTlsMaterial(kNow);
    EXPECT_NE(other.caCertificatePem, made.caCertificatePem);
    EXPECT_FALSE(usableTlsMaterial({other.caCertificatePem, made.serverCertificatePem, made.serverKeyPem}, kNow));
    EXPECT_FALSE(usableTlsMaterial({made.caCertificatePem, made.serverCertificatePem, other.serverKeyPem}, kNow));
    // Not for use once it has run out.
    EXPECT_FALSE(usableTlsMaterial(made, kNow + 825LL * 24 * 60 * 60));
}

TEST_F(DevserverTlsMaterialTest, TheStateDirectoryKeepsTheKeysPrivateAndReusesThem) {
    StateDirectory state(dir_ / "state");
    TlsMaterial first = state.grpcTlsMaterial(kNow);
    for (const char* name : {"grpc-ca.pem", "grpc-server.pem", "grpc-server-key.pem"}) {
        EXPECT_EQ(mode(dir_ / "state" / name), 0600u) << name;
    }
    EXPECT_EQ(mode(dir_ / "state"), 0700u);
    EXPECT_EQ(state.grpcCaFile(), dir_ / "state" / "grpc-ca.pem");

    TlsMaterial again = StateDirectory(dir_ / "state").grpcTlsMaterial(kNow + 60);
    EXPECT_EQ(again.caCertificatePem, first.caCertificatePem);
    EXPECT_EQ(again.serverKeyPem, first.serverKeyPem);

    // A damaged file, or keys about to run out, are made anew.
    { std::ofstream(dir_ / "state" / "grpc-server.pem") << "not a certificate"; }
    TlsMaterial mended = state.grpcTlsMaterial(kNow + 120);
    EXPECT_NE(mended.caCertificatePem, first.caCertificatePem);
    EXPECT_TRUE(usableTlsMaterial(mended, kNow + 120));
    TlsMaterial renewed = state.grpcTlsMaterial(kNow + 825LL * 24 * 60 * 60);
    EXPECT_NE(renewed.caCertificatePem, mended.caCertificatePem);
}

}  // namespace
}  // namespace quorvane::devserver
