#pragma once
// Raised to callers when the session ended during a request.
#include <stdexcept>
#include <string>

namespace quorvane {

class SessionExpiredException : public std::runtime_error {
public:
    explicit SessionExpiredException(std::string path);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace quorvane
