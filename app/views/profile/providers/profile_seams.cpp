#include "app/views/profile/providers/profile_seams.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<ReportProfileOpener> showReportProfileDialogProvider(
    "showReportProfileDialogProvider", [](platform::Ref) { return ReportProfileOpener{}; });

const platform::Provider<ProfileScheduleTabBuilder> profileScheduleTabProvider(
    "profileScheduleTabProvider", [](platform::Ref) { return ProfileScheduleTabBuilder{}; });

const platform::Provider<SharedTrainingLineBuilder> sharedTrainingLineProvider(
    "sharedTrainingLineProvider", [](platform::Ref) { return SharedTrainingLineBuilder{}; });

const platform::Provider<NetworkDiscoveryPromptCardBuilder> networkDiscoveryPromptCardProvider(
    "networkDiscoveryPromptCardProvider", [](platform::Ref) { return NetworkDiscoveryPromptCardBuilder{}; });

}  // namespace quorvane
