#pragma once
// What the profile reads of features that are not here yet: the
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
