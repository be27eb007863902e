#pragma once
// Wire options between the client's defaults, a call's own choices and the
// transport. Only the HTTP layer itself uses this header.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/http/curl_transport.h"
#include "platform/http/request_options.h"

namespace platform::http_detail {

// The client's wire options with the call's over them.
WireOptions composeWire(const BaseOptions& base, const Options& call);

// Copies the request's wire options to the transfer; a failure text when the
// request may not be sent as asked.
std::optional<std::string> applyWire(const RequestOptions& request, TransferSpec& spec);

// The most of the answer's body the request keeps; 0: no cap.
std::int64_t bodyCapOf(const RequestOptions& request);

// The most of a refused streamed answer's body kept for its failure.
inline constexpr std::size_t refusedStreamBodyLimit = 64 * 1024;

}  // namespace platform::http_detail
