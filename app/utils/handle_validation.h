#pragma once
// Handles: the public short names of members and spaces, compared and stored
// trimmed, lower-cased and without a leading "@".
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

enum class HandleProblem { empty, tooShort, tooLong, illegalCharacter, reserved };

// "HandleProblem." followed by the value's name.
std::string toString(HandleProblem problem);

class HandleValidation {
public:
    static constexpr std::size_t kMinLength = 3;
    static constexpr std::size_t kMaxLength = 30;

    static std::string normalize(std::string_view text);
    static std::optional<HandleProblem> validate(std::string_view text);
    static bool isValid(std::string_view text);
    static bool isReserved(std::string_view normalizedHandle);
    static std::optional<std::string> describe(std::optional<HandleProblem> problem);
    static std::optional<std::string> suggestFrom(const std::optional<std::string>& firstName,
                                                  const std::optional<std::string>& lastName);
};

}  // namespace quorvane
