#pragma once
// A call that failed with a gRPC status: deadline, unreachable server,
// refusal, or a response that could not be decoded.
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

enum class GrpcStatusCode : int {
    ok = 0,
    cancelled = 1,
    unknown = 2,
    invalidArgument = 3,
    deadlineExceeded = 4,
    notFound = 5,
    alreadyExists = 6,
    permissionDenied = 7,
    resourceExhausted = 8,
    failedPrecondition = 9,
    aborted = 10,
    outOfRange = 11,
    unimplemented = 12,
    internal = 13,
    unavailable = 14,
    dataLoss = 15,
    unauthenticated = 16,
};

// "NOT_FOUND" and so on; "UNKNOWN" for numbers outside the table.
std::string_view grpcStatusCodeName(GrpcStatusCode code);

class GrpcStatusError : public std::runtime_error {
public:
    // `details` is the binary google.rpc.Status of the
    // "grpc-status-details-bin" trailer, empty when the server sent none.
    GrpcStatusError(GrpcStatusCode code, std::string message, std::string details = {});

    GrpcStatusCode code() const { return code_; }
    int codeNumber() const { return static_cast<int>(code_); }
    const std::string& message() const { return message_; }
    const std::string& details() const { return details_; }

private:
    GrpcStatusCode code_;
    std::string message_;
    std::string details_;
};

// The one failure of a call made without a channel (no endpoint, or closed):
// UNIMPLEMENTED, so the fallback helper runs the REST equivalent for reads
// and writes alike.
GrpcStatusError noGrpcChannelError();

}  // namespace quorvane
