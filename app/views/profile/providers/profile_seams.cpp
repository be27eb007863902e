#include "app/views/profile/providers/profile_seams.h"

#include <algorithm>

#include "platform/state/providers.h"

namespace quorvane {

bool ReferralNetworkView::refersTo(const std::string& id) const {
    return std::find(memberIds.begin(), memberIds.end(), id) != memberIds.end();
}

const platform::Provider<bool> referralNetworkEnabledProvider("referralNetworkEnabledProvider",
                                                              [](platform::Ref) { return false; });

const platform::Provider<ReferralNetworkView> profileReferralNetworkProvider(
    "profileReferralNetworkProvider", [](platform::Ref) { return ReferralNetworkView{}; });

const platform::Provider<ReportProfileOpener> showReportProfileDialogProvider(
    "showReportProfileDialogProvider", [](platform::Ref) { return ReportProfileOpener{}; });

const platform::Provider<ProfileScheduleTabBuilder> profileScheduleTabProvider(
    "profileScheduleTabProvider", [](platform::Ref) { return ProfileScheduleTabBuilder{}; });

const platform::Provider<SharedTrainingLineBuilder> sharedTrainingLineProvider(
    "sharedTrainingLineProvider", [](platform::Ref) { return SharedTrainingLineBuilder{}; });

const platform::Provider<NetworkDiscoveryPromptCardBuilder> networkDiscoveryPromptCardProvider(
    "networkDiscoveryPromptCardProvider", [](platform::Ref) { return NetworkDiscoveryPromptCardBuilder{}; });

}  // namespace quorvane
