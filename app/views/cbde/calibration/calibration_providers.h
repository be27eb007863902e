#pragma once
// The cached reads every calibration screen watches, one per operation of
// the calibration client and keyed by the school, round or case slot they
// concern. Writes go to the client directly and invalidate what they made
// stale.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "app/repositories/calibration/calibration_api.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct CalibrationPhotosKey {
    std::string roundId;
    std::string slotId;
    auto operator<=>(const CalibrationPhotosKey&) const = default;
};
std::string toProviderArgText(const CalibrationPhotosKey& key);

// Kept for the container's life.
extern const platform::Provider<std::shared_ptr<CalibrationApi>> calibrationApiProvider;

extern const platform::FutureProviderFamily<CalibrationAccess, std::string> calibrationAccessProvider;
extern const platform::FutureProviderFamily<CalibrationSchoolRounds, std::string> schoolCalibrationRoundsProvider;
extern const platform::FutureProviderFamily<CalibrationCandidates, std::string> calibrationCandidatesProvider;
extern const platform::FutureProviderFamily<CalibrationRoundDetail, std::string> calibrationRoundProvider;
extern const platform::FutureProviderFamily<CalibrationReport, std::string> calibrationReportProvider;
extern const platform::FutureProviderFamily<std::vector<CalibrationAnchor>, std::string> calibrationAnchorsProvider;
extern const platform::FutureProviderFamily<std::vector<CalibrationExemplarRound>, std::string>
    calibrationExemplarsProvider;
extern const platform::FutureProviderFamily<CalibrationPhotoSet, CalibrationPhotosKey> calibrationCasePhotosProvider;

// Why the member's round list last came back empty: the list reads a
// failure as no rounds (the rail and the count), but the member's own page
// tells the two apart. Recorded with the member it was for.
struct MyCalibrationRoundsFailure {
    std::optional<std::string> member;
    std::exception_ptr error;
};
extern const platform::Provider<std::shared_ptr<MyCalibrationRoundsFailure>> myCalibrationRoundsFailureProvider;
// The failure of the current member's last load, or null.
std::exception_ptr myCalibrationRoundsFailure(platform::ProviderContainer& container);

// The real builder of myCalibrationRoundsProvider: nothing before a member
// is signed in and start-up work is released, and a failure reads as no
// rounds.
platform::Future<std::vector<CalibrationRoundSummary>> buildMyCalibrationRounds(platform::Ref ref);

}  // namespace quorvane
