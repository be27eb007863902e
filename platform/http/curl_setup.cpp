#include "platform/http/curl_setup.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <mutex>

namespace platform {

void setUpCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before libcurl's own call, which would load them. The ciphers'
        // legacy names go too: TLS fetches its ciphers from OpenSSL's
        // providers, and nothing here looks a cipher up by name.
        OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                             OPENSSL_INIT_NO_ADD_ALL_CIPHERS,
                         nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

}  // namespace platform
