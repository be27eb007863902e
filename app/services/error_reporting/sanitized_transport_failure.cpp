#include "app/services/error_reporting/sanitized_transport_failure.h"

#include "app/utils/regex.h"
#include "app/services/error_reporting/sentry_patterns.h"
#include "app/services/error_reporting/text_bounds.h"

namespace quorvane {
namespace {

std::string describe(const std::string& type, const std::optional<int>& status, const std::optional<std::string>& code) {
    std::string s = "SanitizedTransportFailure(type=" + type;
    if (status) s += " status=" + std::to_string(*status);
    if (code) s += " code=" + *code;
    return s + ")";
}

}  // namespace

std::string SanitizedTransportFailure::_acceptType(std::string_view text) {
    std::string t = validUtf8(text);
    return sentry_patterns::get().transportType.found(t) ? t : std::string("unknown");
}

std::optional<std::string> SanitizedTransportFailure::_acceptMachineErrorCode(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = text_bounds::trim(validUtf8(*text));
    if (!sentry_patterns::get().machineErrorCode.found(t)) return std::nullopt;
    return t;
}

SanitizedTransportFailure::SanitizedTransportFailure(std::string_view type, std::optional<int> status,
                                                     std::optional<std::string> code)
    : std::runtime_error(describe(_acceptType(type), status, _acceptMachineErrorCode(code))),
      type_(_acceptType(type)),
      status_(status),
      code_(_acceptMachineErrorCode(code)) {}

}  // namespace quorvane
