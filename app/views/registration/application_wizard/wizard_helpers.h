#pragma once
// Pure helpers the wizard's steps share: school short names, review section
// icons, the year lists, the mailing address against the practices, the home
// address from the NPI mailing address, and the review's texts.
#include <optional>
#include <string>
#include <vector>

#include "app/views/registration/providers/application_state.h"

namespace quorvane {

std::string wizardSchoolShortName(const std::string& schoolName);
// The icon's name for a review section's title.
std::string wizardSectionIcon(const std::string& title);
// `currentYear` is the local year now.
std::vector<int> generateDentalSchoolYearRange(std::optional<ProfileType> type, int currentYear);
std::vector<int> generateResidencyYearRange(std::optional<ProfileType> type, std::optional<int> graduationYear,
                                            int currentYear);
bool mailingAddressDiffersFromPractices(const ApplicationState& state);
std::optional<UserLocationModel> createHomeAddressFromNPIMailing(const ApplicationState& state);
bool isSecondaryEmailRequired(const ApplicationState& state);
bool hasAnyLocationsForPrimarySelection(const ApplicationState& state);
// In local time, the locale's abbreviated year-month-day ("Mar 4, 2026").
std::string formatDateForReview(const platform::DateTime& moment, const std::string& locale = {});
std::string applicationReceivedMessage(const std::string& email);

}  // namespace quorvane
