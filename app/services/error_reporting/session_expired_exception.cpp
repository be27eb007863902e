#include "app/services/error_reporting/session_expired_exception.h"

namespace quorvane {

SessionExpiredException::SessionExpiredException(std::string path)
    : std::runtime_error("SessionExpiredException: Session expired during a request to " + path),
      path_(std::move(path)) {}

}  // namespace quorvane
