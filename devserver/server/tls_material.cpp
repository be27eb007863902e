#include "devserver/server/tls_material.h"

#include "devserver/server/crypto.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace quorvane::devserver {
namespace {

struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("cannot make the gRPC TLS keys: ") + what);
}

Owned<EVP_PKEY> newKey() {
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation failed");
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "a certificate extension was refused");
}

Owned<X509> newCertificate(EVP_PKEY* key, const char* commonName, std::int64_t now, int days) {
    Owned<X509> cert(X509_new());
    check(cert != nullptr && X509_set_version(cert.get(), 2) == 1, "no certificate");
    // A random serial, positive and under 2^159.
    std::string serial = randomBytes(16);
    serial[0] = static_cast<char>(serial[0] & 0x7f);
    BIGNUM* number = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 16, nullptr);
    const bool serialSet = number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(number);
    check(serialSet, "no serial");
    time_t at = static_cast<time_t>(now);
    check(X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, -3600, &at) != nullptr &&
              X509_time_adj_ex(X509_getm_notAfter(cert.get()), days, 0, &at) != nullptr,
          "no validity");
    X509_NAME* name = X509_get_subject_name(cert.get());
    auto text = [](const char* value) { return reinterpret_cast<const unsigned char*>(value); };
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("Quorvane local backend"), -1, -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text(commonName), -1, -1, 0) == 1,
          "no subject");
    check(X509_set_pubkey(cert.get(), key) == 1, "no public key");
    return cert;
}

// What `write` puts into a memory buffer, as text.
template <class Write>
std::string pemWith(Write write, const char* what) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, what);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pemOf(X509* cert) {
    return pemWith([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert); }, "cannot write a certificate");
}

std::string pemOf(EVP_PKEY* key) {
    return pemWith([key](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); },
                   "cannot write a key");
}

Owned<BIO> readBio(const std::string& pem) {
    return Owned<BIO>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

Owned<X509> readCertificate(const std::string& pem) {
    auto bio = readBio(pem);
    return Owned<X509>(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

}  // namespace

TlsMaterial makeLoopbackTlsMaterial(std::int64_t now, int days) {
    Owned<EVP_PKEY> caKey = newKey();
    Owned<X509> ca = newCertificate(caKey.get(), "Quorvane local backend CA", now, days);
    check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "no issuer");
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(ca.get(), ca.get(), NID_name_constraints,
                 "critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,"
                 "permitted;DNS:localhost");
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "the authority could not sign itself");

    Owned<EVP_PKEY> serverKey = newKey();
    Owned<X509> server = newCertificate(serverKey.get(), "127.0.0.1", now, days);
    check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1, "no issuer");
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "the server certificate could not be signed");

    return TlsMaterial{pemOf(ca.get()), pemOf(server.get()), pemOf(serverKey.get())};
}

bool usableTlsMaterial(const TlsMaterial& material, std::int64_t now) {
    Owned<X509> ca = readCertificate(material.caCertificatePem);
    Owned<X509> server = readCertificate(material.serverCertificatePem);
    auto keyBio = readBio(material.serverKeyPem);
    Owned<EVP_PKEY> key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!ca || !server || !key || X509_check_private_key(server.get(), key.get()) != 1) return false;
    if (X509_check_ip_asc(server.get(), "127.0.0.1", 0) != 1) return false;
    Owned<X509_STORE> store(X509_STORE_new());
    Owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
    if (!store || !ctx || X509_STORE_add_cert(store.get(), ca.get()) != 1) return false;
    if (X509_STORE_CTX_init(ctx.get(), store.get(), server.get(), nullptr) != 1) return false;
    // Still valid a day from now, so a server started now keeps working.
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(ctx.get()), static_cast<time_t>(now + 24 * 60 * 60));
    X509_VERIFY_PARAM_set_purpose(X509_STORE_CTX_get0_param(ctx.get()), X509_PURPOSE_SSL_SERVER);
    return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace quorvane::devserver
