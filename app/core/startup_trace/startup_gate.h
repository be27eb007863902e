#pragma once
// The start-up gate: false while deferred start-up work waits, then true.
// Features watch it before their non-urgent loads. It opens when the trace
// releases the work (the feed showed rows, or its empty or error state), or
// 8 seconds after it was first read.
#include "platform/state/notifier_provider.h"

namespace quorvane {

class StartupGate : public platform::Notifier<bool> {
public:
    bool build() override;
};

extern const platform::NotifierProvider<StartupGate> startupWorkReleasedProvider;

}  // namespace quorvane
