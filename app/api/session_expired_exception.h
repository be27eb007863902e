#pragma once
// The error a request carries when it failed because the session ended.
// Header-only: the transport raises it and error reporting recognises it
// without either linking the session code.
#include <stdexcept>
#include <string>

namespace quorvane {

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
