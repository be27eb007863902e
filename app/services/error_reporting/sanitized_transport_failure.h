#pragma once
// The only form in which a failed call whose request holds passwords or
// tokens is reported: the failure's kind, the HTTP status and a machine error
// code, nothing else.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

class SanitizedTransportFailure : public std::runtime_error {
public:
    // Type and code pass their patterns again here: an unfit type becomes
    // "unknown", an unfit code is left out.
    SanitizedTransportFailure(std::string_view type, std::optional<int> status, std::optional<std::string> code);

    const std::string& type() const { return type_; }
    const std::optional<int>& status() const { return status_; }
    const std::optional<std::string>& code() const { return code_; }

    // "SanitizedTransportFailure(type=T status=N code=C)".
    std::string toString() const { return what(); }

    static std::string _acceptType(std::string_view text);
    static std::optional<std::string> _acceptMachineErrorCode(const std::optional<std::string>& text);

private:
    std::string type_;
    std::optional<int> status_;
    std::optional<std::string> code_;
};

}  // namespace quorvane
