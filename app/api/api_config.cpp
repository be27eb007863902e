#include "app/api/api_config.h"

#ifndef QUORVANE_API_BASE_URL
#define QUORVANE_API_BASE_URL "https://api.quorvane.com"
#endif
#ifndef QUORVANE_OAUTH_CLIENT_ID
#define QUORVANE_OAUTH_CLIENT_ID "00000000-0000-0000-0000-000000000000"
#endif
#ifndef QUORVANE_GRPC_DEFAULT_MODE
#define QUORVANE_GRPC_DEFAULT_MODE ""
#endif

namespace quorvane {

const ApiConfig& apiConfig() {
    static const ApiConfig config{QUORVANE_API_BASE_URL, QUORVANE_OAUTH_CLIENT_ID, QUORVANE_GRPC_DEFAULT_MODE};
    return config;
}

}  // namespace quorvane
