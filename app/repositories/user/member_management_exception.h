#pragma once
// The typed error of a member-management action (an ownership transfer),
// for display.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

enum class MemberManagementError : std::uint8_t {
    networkError,
    permissionDenied,
    adminLimitReached,
    userNotFound,
    selfModification,
    invalidRole,
    spaceNotFound,
    unknown,
};

std::string_view toString(MemberManagementError type);

class MemberManagementException : public std::exception {
public:
    MemberManagementException(MemberManagementError type, std::string message,
                              std::optional<std::string> details = std::nullopt);

    // Sorted by the error's text: the first matching kind wins.
    static MemberManagementException fromError(std::exception_ptr error);
    static MemberManagementException fromText(std::string_view text);

    MemberManagementError type() const noexcept { return type_; }
    const std::string& message() const noexcept { return message_; }
    const std::optional<std::string>& details() const noexcept { return details_; }
    // "MemberManagementException(<type>): <message>[ - <details>]"
    const char* what() const noexcept override { return text_.c_str(); }

private:
    MemberManagementError type_;
    std::string message_;
    std::optional<std::string> details_;
    std::string text_;
};

}  // namespace quorvane
