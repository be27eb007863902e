#pragma once
// The google.rpc.ErrorInfo details of a failed call's status, read from the
// binary google.rpc.Status that the "grpc-status-details-bin" trailer holds.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/grpc/contract/grpc_status_error.h"

namespace quorvane {

struct ErrorInfoDetail {
    std::string reason;
    std::string domain;
    std::map<std::string, std::string> metadata;

    bool operator==(const ErrorInfoDetail&) const = default;
};

// Every ErrorInfo among the details, in order. Undecodable bytes and details
// of other types are skipped.
std::vector<ErrorInfoDetail> errorInfoDetails(std::string_view statusDetails);

// The reason of the first ErrorInfo whose domain is `domain`; none when there
// is no such detail.
std::optional<std::string> errorInfoReason(const GrpcStatusError& error, std::string_view domain);

// The binary google.rpc.Status a server sends for a failure with these
// ErrorInfo details.
std::string encodeStatusDetails(GrpcStatusCode code, std::string_view message,
                                const std::vector<ErrorInfoDetail>& infos);

}  // namespace quorvane
