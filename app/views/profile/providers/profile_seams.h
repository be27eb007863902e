#pragma once
// What the profile reads of features that are not here yet: the referral
// network (off, so its options and the Report entry stay hidden), the
// report-a-profile dialog, the member's work schedule tab, the line about
// training the viewer shares with the member and the network discovery
// prompt. Each holds its empty default until its feature fills it.
#include <functional>
#include <string>
#include <vector>

#include "platform/state/provider_types.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

struct UserModel;

// The remote switch of the referral network; false until it exists.
extern const platform::Provider<bool> referralNetworkEnabledProvider;
// Whether the signed-in member's referral network is there, and whether it
// holds the member of that id, as the profile's options read it; both false
// until adding to and removing from the network exist (the options would
// do nothing).
struct ReferralNetworkView {
    bool available = false;
    std::vector<std::string> memberIds;
    bool refersTo(const std::string& id) const;
    bool operator==(const ReferralNetworkView&) const = default;
};
extern const platform::Provider<ReferralNetworkView> profileReferralNetworkProvider;

// Opens the report dialog for a member's profile; nothing until reports of
// profiles exist.
using ReportProfileOpener = std::function<void(Gtk::Widget& context, const std::string& memberId)>;
extern const platform::Provider<ReportProfileOpener> showReportProfileDialogProvider;

// The Schedule tab's content for a member; null (no content) until work
// schedules exist.
using ProfileScheduleTabBuilder = std::function<Gtk::Widget*(const std::string& memberId)>;
extern const platform::Provider<ProfileScheduleTabBuilder> profileScheduleTabProvider;

// SharedTrainingLine: the training the viewer shares with the member, as a
// managed widget; null (nothing shown) until the network roster exists.
using SharedTrainingLineBuilder = std::function<Gtk::Widget*(const UserModel& viewer, const UserModel& member)>;
extern const platform::Provider<SharedTrainingLineBuilder> sharedTrainingLineProvider;
// NetworkDiscoveryPromptCard for the viewer on their own profile, built
// over the container the profile reads; null until the network roster exists.
using NetworkDiscoveryPromptCardBuilder =
    std::function<Gtk::Widget*(platform::ProviderContainer& container, const UserModel& viewer)>;
extern const platform::Provider<NetworkDiscoveryPromptCardBuilder> networkDiscoveryPromptCardProvider;

}  // namespace quorvane
