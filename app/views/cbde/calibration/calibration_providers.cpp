#include "app/views/cbde/calibration/calibration_providers.h"

#include <optional>
#include <utility>

#include "app/api/vexo_instance.h"
#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/grpc/contract/cbde_service_client.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/grpc/dispatch/grpc_method.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;
using platform::Ref;

namespace {

std::shared_ptr<CalibrationApi> calibration(const Ref& ref) { return ref.watch(calibrationApiProvider); }

Future<std::vector<CalibrationRoundSummary>> roundsOrNone(std::shared_ptr<CalibrationApi> api,
                                                          std::shared_ptr<MyCalibrationRoundsFailure> failure,
                                                          std::string member) {
    std::optional<std::vector<CalibrationRoundSummary>> rounds;
    try {
        auto pending = api->myRounds();
        rounds.emplace(co_await std::move(pending));
        failure->member.reset();
        failure->error = nullptr;
    } catch (...) {
        // No rounds rather than an error: the rail and the count read alike.
        failure->member = member;
        failure->error = std::current_exception();
        rounds.emplace();
    }
    co_return std::move(*rounds);
}

}  // namespace

std::string toProviderArgText(const CalibrationPhotosKey& key) {
    return "roundId: \"" + key.roundId + "\", slotId: \"" + key.slotId + "\"";
}

const platform::Provider<std::shared_ptr<CalibrationApi>> calibrationApiProvider(
    "calibrationApiProvider",
    [](Ref ref) {
        GrpcClientGetter<CbdeServiceClient> client = grpcClientGetter<CbdeServiceClient>(ref);
        auto grpc = std::make_shared<ChannelCalibrationGrpc>([client]() -> std::shared_ptr<CbdeServiceClient> {
            std::optional<CbdeServiceClient> made = client();
            return made ? std::make_shared<CbdeServiceClient>(std::move(*made)) : nullptr;
        });
        return std::make_shared<CalibrationApi>(ref.notifier(vexoInstanceProvider(std::nullopt)),
                                                ref.read(restFallbackProvider), std::move(grpc));
    },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<CalibrationAccess, std::string> calibrationAccessProvider(
    "calibrationAccessProvider", [](Ref ref, std::string schoolId) { return calibration(ref)->access(schoolId); });

const platform::FutureProviderFamily<CalibrationSchoolRounds, std::string> schoolCalibrationRoundsProvider(
    "schoolCalibrationRoundsProvider",
    [](Ref ref, std::string schoolId) { return calibration(ref)->schoolRounds(schoolId); });

const platform::FutureProviderFamily<CalibrationCandidates, std::string> calibrationCandidatesProvider(
    "calibrationCandidatesProvider",
    [](Ref ref, std::string schoolId) { return calibration(ref)->candidates(schoolId); });

const platform::FutureProviderFamily<CalibrationRoundDetail, std::string> calibrationRoundProvider(
    "calibrationRoundProvider", [](Ref ref, std::string roundId) { return calibration(ref)->round(roundId); });

const platform::FutureProviderFamily<CalibrationReport, std::string> calibrationReportProvider(
    "calibrationReportProvider", [](Ref ref, std::string roundId) { return calibration(ref)->report(roundId); });

const platform::FutureProviderFamily<std::vector<CalibrationAnchor>, std::string> calibrationAnchorsProvider(
    "calibrationAnchorsProvider", [](Ref ref, std::string roundId) { return calibration(ref)->anchors(roundId); });

const platform::FutureProviderFamily<std::vector<CalibrationExemplarRound>, std::string> calibrationExemplarsProvider(
    "calibrationExemplarsProvider",
    [](Ref ref, std::string schoolId) { return calibration(ref)->exemplars(schoolId); });

const platform::FutureProviderFamily<CalibrationPhotoSet, CalibrationPhotosKey> calibrationCasePhotosProvider(
    "calibrationCasePhotosProvider",
    [](Ref ref, CalibrationPhotosKey key) { return calibration(ref)->casePhotos(key.roundId, key.slotId); });

const platform::Provider<std::shared_ptr<MyCalibrationRoundsFailure>> myCalibrationRoundsFailureProvider(
    "myCalibrationRoundsFailureProvider", [](Ref) { return std::make_shared<MyCalibrationRoundsFailure>(); },
    platform::Lifetime::kept);

std::exception_ptr myCalibrationRoundsFailure(platform::ProviderContainer& container) {
    const auto failure = platform::read(container, myCalibrationRoundsFailureProvider);
    const std::optional<std::string> member = platform::read(container, currentUserIdProvider);
    if (!failure->error || !member || failure->member != member) return nullptr;
    return failure->error;
}

Future<std::vector<CalibrationRoundSummary>> buildMyCalibrationRounds(Ref ref) {
    const std::optional<std::string> member = ref.watch(currentUserIdProvider);
    std::shared_ptr<MyCalibrationRoundsFailure> failure = ref.read(myCalibrationRoundsFailureProvider);
    failure->member.reset();
    failure->error = nullptr;
    if (!member || member->empty()) return platform::makeReadyFuture(std::vector<CalibrationRoundSummary>{});
    // Watched before the gate, so that opening it changes nothing else.
    std::shared_ptr<CalibrationApi> api = calibration(ref);
    if (!ref.watch(startupWorkReleasedProvider))
        return platform::makeReadyFuture(std::vector<CalibrationRoundSummary>{});
    return roundsOrNone(std::move(api), std::move(failure), *member);
}

}  // namespace quorvane
