#pragma once
// The member-facing sentences of the about-you flow's controller.
namespace quorvane {

inline constexpr const char* kAboutYouSaveFailed = "We couldn't save that. Try again, or skip this step.";
inline constexpr const char* kAboutYouFinishLater = "We couldn't save your answers. You can finish them in Settings.";
inline constexpr const char* kAboutYouNpiUnverified =
    "We couldn't verify that NPI right now. You can add it later in Settings.";
inline constexpr const char* kAboutYouNpiNameMismatch =
    "That NPI is registered to a different name. You can add it later in Settings.";
inline constexpr const char* kAboutYouNpiClaimed = "That NPI is already on another account. You can add it later in Settings.";
inline constexpr const char* kAboutYouNpiInvalid = "That NPI doesn't look right. Check the digits.";

}  // namespace quorvane
