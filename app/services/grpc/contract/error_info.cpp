#include "app/services/grpc/contract/error_info.h"

#include "google/rpc/error_details.pb.h"
#include "google/rpc/status.pb.h"

namespace quorvane {

std::vector<ErrorInfoDetail> errorInfoDetails(std::string_view statusDetails) {
    std::vector<ErrorInfoDetail> out;
    if (statusDetails.empty()) return out;
    google::rpc::Status status;
    if (!status.ParseFromArray(statusDetails.data(), static_cast<int>(statusDetails.size()))) return out;
    for (const auto& any : status.details()) {
        if (!any.Is<google::rpc::ErrorInfo>()) continue;
        google::rpc::ErrorInfo info;
        if (!any.UnpackTo(&info)) continue;
        ErrorInfoDetail d;
        d.reason = info.reason();
        d.domain = info.domain();
        d.metadata.insert(info.metadata().begin(), info.metadata().end());
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<std::string> errorInfoReason(const GrpcStatusError& error, std::string_view domain) {
    for (auto& info : errorInfoDetails(error.details()))
        if (info.domain == domain) return std::move(info.reason);
    return std::nullopt;
}

std::string encodeStatusDetails(GrpcStatusCode code, std::string_view message,
                                const std::vector<ErrorInfoDetail>& infos) {
    google::rpc::Status status;
    status.set_code(static_cast<int>(code));
    status.set_message(std::string(message));
    for (const auto& d : infos) {
        google::rpc::ErrorInfo info;
        info.set_reason(d.reason);
        info.set_domain(d.domain);
        info.mutable_metadata()->insert(d.metadata.begin(), d.metadata.end());
        status.add_details()->PackFrom(info);
    }
    return status.SerializeAsString();
}

}  // namespace quorvane
