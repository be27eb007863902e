#pragma once
// "Running a practice?": sends practice owners and admins to the practice
// compliance app for their team's trainings, until the member dismisses it.
// The dismissal is stored on the device for each member, and only while a
// member is known: without one the card stays hidden and nothing is read
// or stored.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class RemoteFlags;

// The trimmed "pms_practice_setup_url" when it is text naming an https
// address with a host; else "".
std::string practiceHandoffUrlFrom(const RemoteFlags& flags);
// A top-level practice (by type, or a "private_practice" or "dso" template)
// that the member owns or administers.
bool isPracticeAdminSpace(const SpaceModel& space);
// "practice_handoff_dismissed_" and the member's id.
std::string practiceHandoffKey(const std::string& memberId);

// "" until the flags have loaded, and while they fail.
extern const platform::Provider<std::string> practiceHandoffUrlProvider;
// False without a member; else whether any of the member's spaces passes
// isPracticeAdminSpace.
extern const platform::FutureProvider<bool> isPracticeAdminProvider;

class PracticeHandoffDismissed : public platform::Notifier<bool> {
public:
    // True (hidden) until the stored answer of the member is read.
    bool build() override;
    // Hidden at once everywhere; stored for the member known now.
    void dismiss();

private:
    std::optional<std::string> memberId_;
};

extern const platform::NotifierProvider<PracticeHandoffDismissed> practiceHandoffDismissedProvider;

class PracticeHandoffCard : public Gtk::Box {
public:
    explicit PracticeHandoffCard(platform::ProviderContainer& container,
                                 std::optional<SpaceModel> space = std::nullopt);
    ~PracticeHandoffCard() override;

    bool showsCard() const { return shown_; }
    const std::string& lastNotice() const { return lastNotice_; }
    void open();
    void dismiss();

private:
    void render();

    platform::ProviderContainer& container_;
    std::optional<SpaceModel> space_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription urlWatch_;
    platform::ProviderSubscription dismissedWatch_;
    platform::ProviderSubscription adminWatch_;
    bool shown_ = false;
    std::string lastNotice_;
};

}  // namespace quorvane
