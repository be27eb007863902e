#pragma once
// The in-band `error` text of a response: empty for success, otherwise a
// reason, optionally followed by ":" and a detail.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/services/grpc/contract/grpc_status_error.h"

namespace quorvane {

enum class CanonicalReason {
    notFound,
    permissionDenied,
    invalidArgument,
    alreadyExists,
    failedPrecondition,
};

// "not_found", "permission_denied", ...
std::string_view canonicalReasonName(CanonicalReason reason);
// The gRPC status of the same meaning: 5, 7, 3, 6, 9.
GrpcStatusCode canonicalReasonStatusCode(CanonicalReason reason);
// The reason a canonical name (exact spelling) stands for.
std::optional<CanonicalReason> canonicalReasonFromName(std::string_view name);

// The text before the first ":", trimmed, lower-cased, every run of blanks
// and underscores read as one "_".
std::string normalizeErrorReason(std::string_view errorText);

struct InBandError {
    std::string text;                          // as received
    std::string reason;                        // normalised
    std::optional<CanonicalReason> canonical;  // none: an unknown failure
    std::string detail;                        // after the first ":", as sent; empty without one

    // Not found or not permitted: a miss rather than a failure.
    bool isMiss() const;
};

// None for the empty text (success).
std::optional<InBandError> parseInBandError(std::string_view errorText);

// The canonical reason of a response's error text; none for success and
// for text that names no canonical reason.
std::optional<CanonicalReason> canonicalReasonOf(std::string_view errorText);

// The gRPC error an in-band reason stands for: its code, the message
// "gRPC response error: " and the reason, no details (the detail after ":"
// is dropped). None for success and for a reason outside the table.
std::optional<GrpcStatusError> inBandErrorToGrpcError(std::string_view errorText);

// An in-band failure that names no known reason. It is not a gRPC status, so
// a dispatcher answers it over REST only when the caller's test takes it.
class GrpcResponseStateError : public std::logic_error {
public:
    GrpcResponseStateError() : std::logic_error("gRPC response returned an error") {}
};

// Returns for success; throws the mapped GrpcStatusError, or
// GrpcResponseStateError for any other text. Called on every response
// before it is read.
void throwForGrpcResponseError(std::string_view errorText);

// Not found or permission denied: a miss rather than a failure.
bool inBandErrorIsMiss(std::string_view errorText);

}  // namespace quorvane
