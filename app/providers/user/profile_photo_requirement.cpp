#include "app/providers/user/profile_photo_requirement.h"

#include <cctype>
#include <string>

#include "app/providers/user/current_user_controller.h"
#include "app/utils/unicode_text.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"

#ifndef QUORVANE_PROFILE_PHOTO_DEADLINE
#define QUORVANE_PROFILE_PHOTO_DEADLINE ""
#endif

namespace quorvane {

ProfilePhotoRequirement ProfilePhotoRequirement::fromSetting(std::string_view setting) {
    const std::string trimmed = text::trim(setting);
    const std::string_view date = trimmed;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return {};
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return {};
    const int year = std::stoi(std::string(date.substr(0, 4)));
    const int month = std::stoi(std::string(date.substr(5, 2)));
    const int day = std::stoi(std::string(date.substr(8, 2)));
    if (month < 1 || month > 12 || day < 1 || day > 31) return {};
    platform::DateTime midnight = platform::DateTime::utc(year, month, day);
    // A day the month does not have (30 February) is malformed too.
    if (midnight.month() != month || midnight.day() != day) return {};
    return {midnight};
}

ProfilePhotoRequirement ProfilePhotoRequirement::fromBuild() { return fromSetting(QUORVANE_PROFILE_PHOTO_DEADLINE); }

ProfilePhotoStatus profilePhotoStatusFor(bool memberLoaded, bool hasPhoto, const ProfilePhotoRequirement& requirement,
                                         const platform::DateTime& now) {
    if (!memberLoaded || hasPhoto) return ProfilePhotoStatus::satisfied;
    if (!requirement.deadline || now.isBefore(*requirement.deadline)) return ProfilePhotoStatus::prompt;
    return ProfilePhotoStatus::softGate;
}

const platform::Provider<ProfilePhotoRequirement> profilePhotoRequirementProvider(
    "profilePhotoRequirementProvider", [](platform::Ref) { return ProfilePhotoRequirement::fromBuild(); });

const platform::Provider<const platform::Clock*> profilePhotoClockProvider(
    "profilePhotoClockProvider", [](platform::Ref) { return &platform::Clock::system(); });

const platform::Provider<ProfilePhotoStatus> profilePhotoStatusProvider(
    "profilePhotoStatusProvider", [](platform::Ref ref) {
        const auto& member = ref.watch(currentUserControllerProvider);
        const std::optional<UserModel>* loaded = member.valueOrNull();
        const bool present = loaded && loaded->has_value();
        const bool hasPhoto = present && (*loaded)->photo.has_value();
        return profilePhotoStatusFor(present, hasPhoto, ref.watch(profilePhotoRequirementProvider),
                                     ref.read(profilePhotoClockProvider)->now());
    });

const platform::StateProvider<bool> profilePhotoPromptDismissedProvider(
    "profilePhotoPromptDismissedProvider", [](platform::Ref) { return false; }, platform::Lifetime::kept);
// Declared app-wide (app_wide_providers.cpp): a reminder closed once stays
// closed for every member until the program ends.

}  // namespace quorvane
