#pragma once
// A call stopped through its cancel token: status CANCELLED, with the
// token's reason.
#include <string>

#include "app/services/grpc/contract/grpc_status_error.h"

namespace quorvane {

class GrpcCancelledError : public GrpcStatusError {
public:
    explicit GrpcCancelledError(std::string reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

}  // namespace quorvane
