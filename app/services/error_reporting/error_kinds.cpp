#include "app/services/error_reporting/error_kinds.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

#include "platform/async/errors.h"
#include "platform/sentry/exception_info.h"

namespace quorvane {

bool isProgrammingError(const std::exception_ptr& error) {
    using platform::errorAs;
    // Any other kind is not a programming error.
    return errorAs<std::logic_error>(error) || errorAs<std::bad_cast>(error) || errorAs<std::bad_typeid>(error) ||
           errorAs<std::bad_optional_access>(error) || errorAs<std::bad_variant_access>(error) ||
           errorAs<std::bad_function_call>(error) || errorAs<std::bad_weak_ptr>(error);
}

bool isExpectedException(const std::exception_ptr& error) {
    if (!error || isProgrammingError(error)) return false;
    return platform::errorAs<std::exception>(error) != nullptr;
}

std::optional<std::string> errorTextOf(const std::exception_ptr& error) { return platform::sentry::errorMessage(error); }

std::string simpleTypeName(const std::string& qualified) {
    // The last "::" outside template arguments starts the own name.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < qualified.size(); ++i) {
        char c = qualified[i];
        if (c == '<' || c == '(') ++depth;
        if ((c == '>' || c == ')') && depth > 0) --depth;
        if (depth == 0 && c == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') start = i + 2;
    }
    return qualified.substr(start);
}

std::string runtimeTypeNameOf(const std::exception_ptr& error) {
    if (!error) return "unknown";
    return simpleTypeName(platform::sentry::errorTypeName(error));
}

}  // namespace quorvane
