#pragma once
// A member endpoint answered with a status the operation does not accept.
#include <stdexcept>
#include <string>

namespace quorvane {

class UserRepositoryException : public std::runtime_error {
public:
    UserRepositoryException(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
    int status() const noexcept { return status_; }

private:
    int status_;
};

}  // namespace quorvane
