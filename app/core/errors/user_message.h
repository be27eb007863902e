#pragma once
// A member never reads a technical error: every failure shown on screen is
// turned into words here.
#include <exception>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view kGenericFallback = "Something went wrong. Please try again.";
inline constexpr std::string_view kConnectionText = "Check your connection and try again.";

// The words for a failure. `fallback` names the failed action and ends
// "Please try again.".
std::string userMessageFor(const std::exception_ptr& error, std::string_view fallback = kGenericFallback);

// True when the text must not be shown to a member.
bool looksTechnical(std::string_view text);

}  // namespace quorvane
