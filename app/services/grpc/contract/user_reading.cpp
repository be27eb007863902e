#include "app/services/grpc/contract/user_reading.h"

namespace quorvane {

std::optional<std::string> readSetUserHandle(const vorn::v1::SetUserHandleResponse& response,
                                             std::string_view sentHandle) {
    if (!response.error().empty()) return std::nullopt;
    if (response.has_handle()) return response.handle();
    return std::string(sentHandle);
}

bool readRevokeConnectedApp(const vorn::v1::RevokeConnectedAppResponse& response) {
    return response.error().empty() || response.error() == "not_found";
}

}  // namespace quorvane
