#include "app/core/startup_trace/startup_gate.h"

#include "app/core/startup_trace/journey_trace.h"
#include "platform/state/providers.h"

namespace quorvane {

using namespace std::chrono_literals;

const platform::NotifierProvider<StartupGate> startupWorkReleasedProvider("startupWorkReleasedProvider",
                                                                          platform::Lifetime::kept);

bool StartupGate::build() {
    JourneyTrace& trace = JourneyTrace::instance();
    if (!trace.deferringStartupWork()) return true;
    auto timer = std::make_shared<platform::TimerHandle>(
        platform::EventLoop::current().postDelayed(8s, [] { JourneyTrace::instance().releaseStartupWork(); }));
    auto self = this;
    auto live = std::make_shared<bool>(true);
    std::uint64_t id = trace.addReleasedListener([timer, self, live] {
        timer->cancel();
        if (*live && self->mounted()) self->setState(true);
    });
    ref().onDispose([timer, id, live] {
        *live = false;
        timer->cancel();
        JourneyTrace::instance().removeReleasedListener(id);
    });
    return false;
}

}  // namespace quorvane
