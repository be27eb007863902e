#include "app/repositories/user/member_management_exception.h"

#include <array>
#include <vector>

#include "app/utils/unicode_text.h"
#include "platform/async/errors.h"

namespace quorvane {
namespace {

struct Rule {
    MemberManagementError type;
    std::vector<std::string_view> fragments;
    const char* message;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {MemberManagementError::networkError,
         {"network", "connection", "timeout", "socket"},
         "Network connection failed. Please check your internet connection and try again."},
        {MemberManagementError::permissionDenied,
         {"permission", "unauthorized", "forbidden", "403"},
         "You do not have permission to perform this action."},
        {MemberManagementError::adminLimitReached,
         {"admin limit", "maximum admin", "too many admin"},
         "Maximum admin limit reached. Cannot promote more members to admin."},
        {MemberManagementError::userNotFound,
         {"user not found", "member not found", "404"},
         "User not found or no longer exists."},
        {MemberManagementError::selfModification,
         {"self", "yourself", "own role"},
         "You cannot modify your own role."},
        {MemberManagementError::invalidRole, {"invalid role", "role not allowed"}, "Invalid role specified."},
        {MemberManagementError::spaceNotFound,
         {"space not found", "space does not exist"},
         "Space not found or no longer exists."},
    };
    return table;
}

constexpr std::array<std::string_view, 8> kTypeNames = {"networkError",     "permissionDenied", "adminLimitReached",
                                                        "userNotFound",     "selfModification", "invalidRole",
                                                        "spaceNotFound",    "unknown"};

}  // namespace

std::string_view toString(MemberManagementError type) { return kTypeNames[static_cast<std::size_t>(type)]; }

MemberManagementException::MemberManagementException(MemberManagementError type, std::string message,
                                                     std::optional<std::string> details)
    : type_(type), message_(std::move(message)), details_(std::move(details)) {
    text_ = "MemberManagementException(" + std::string(toString(type_)) + "): " + message_;
    if (details_) text_ += " - " + *details_;
}

MemberManagementException MemberManagementException::fromText(std::string_view text) {
    std::string lower = text::toLower(text);
    for (const Rule& rule : rules()) {
        for (std::string_view fragment : rule.fragments) {
            if (lower.find(fragment) != std::string::npos) return MemberManagementException(rule.type, rule.message);
        }
    }
    return MemberManagementException(MemberManagementError::unknown, "An unexpected error occurred. Please try again.",
                                     std::string(text));
}

MemberManagementException MemberManagementException::fromError(std::exception_ptr error) {
    auto* known = platform::errorAs<std::exception>(error);
    return fromText(known ? std::string(known->what()) : std::string("Unknown error"));
}

}  // namespace quorvane
