#pragma once
#include <stdexcept>
#include <string>

namespace quorvane {

// The error a request carries when it failed because the session ended.
class SessionExpiredException : public std::runtime_error {
public:
    explicit SessionExpiredException(std::string path)
        : std::runtime_error("Session expired while requesting " + path + "."), path_(std::move(path)) {}
    // The REST request path or the gRPC method path.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace quorvane
