#pragma once
// The "Career" block of a profile's Career tab: the member's memberships
// as a timeline or on a map, switched by two segments. On the own profile
// it also carries out the timeline choices, stored on the memberships.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/profile/providers/career_timeline_provider.h"
#include "app/views/profile/widgets/career/career_timeline_view.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace platform {
class Clock;
class ProviderContainer;
}

namespace quorvane {

// Which clock the career views read; the machine's unless overridden.
extern const platform::Provider<const platform::Clock*> careerClockProvider;

class CareerSectionBody : public Gtk::Box {
public:
    struct Params {
        CareerTimeline timeline;
        CareerPlaces places;
        bool canEdit = false;
        CareerViewMode mode = CareerViewMode::timeline;
        std::function<void(CareerViewMode)> onModeChanged{};
        // None when the viewer may not edit.
        CareerRowActionHandler onRowAction{};
    };
    CareerSectionBody(platform::ProviderContainer& container, Params params, const platform::Clock& clock);
};

class CareerSection : public Gtk::Box {
public:
    CareerSection(platform::ProviderContainer& container, std::string userId, bool canEdit);
    ~CareerSection() override;

    CareerViewMode mode() const { return mode_; }

private:
    void render();
    platform::Future<void> handleRowAction(CareerRowAction action, std::vector<OrganizationMembershipModel> memberships);

    platform::ProviderContainer& container_;
    std::string userId_;
    bool canEdit_;
    CareerViewMode mode_ = CareerViewMode::timeline;
    platform::AsyncValue<CareerTimelineData> data_ = platform::AsyncValue<CareerTimelineData>::loading();
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
