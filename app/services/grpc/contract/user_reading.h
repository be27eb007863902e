#pragma once
// Readings of the user service: the handle a change ended with and whether
// a connected app counts as revoked.
#include <optional>
#include <string>
#include <string_view>

#include "vorn/v1/user_service.pb.h"

namespace quorvane {

// After an empty error: the reply's handle when present, else the handle
// that was sent. None for a non-empty error.
std::optional<std::string> readSetUserHandle(const vorn::v1::SetUserHandleResponse& response,
                                             std::string_view sentHandle);

// An empty error, or exactly "not_found" (the app was revoked already).
bool readRevokeConnectedApp(const vorn::v1::RevokeConnectedAppResponse& response);

}  // namespace quorvane
