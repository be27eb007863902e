#pragma once
// The realtime layer's hold on REST polling: suppress a context while its
// streams are healthy, release it when they fail, poll it at once on demand.
#include <memory>

#include "app/services/polling/simplified_polling_service.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class RealtimePollingGate {
public:
    virtual ~RealtimePollingGate();
    virtual void suppress(SimplifiedPollingContext context) = 0;
    virtual void release(SimplifiedPollingContext context, bool pollNow) = 0;
    virtual platform::Future<void> pollNow(SimplifiedPollingContext context) = 0;
};

class ServiceRealtimePollingGate final : public RealtimePollingGate {
public:
    explicit ServiceRealtimePollingGate(std::shared_ptr<SimplifiedPollingService> service)
        : service_(std::move(service)) {}
    void suppress(SimplifiedPollingContext context) override { service_->suppressPolling(context); }
    void release(SimplifiedPollingContext context, bool pollNow) override { service_->releasePolling(context, pollNow); }
    platform::Future<void> pollNow(SimplifiedPollingContext context) override { return service_->pollNow(context); }

private:
    std::shared_ptr<SimplifiedPollingService> service_;
};

// A ServiceRealtimePollingGate on simplifiedPollingServiceProvider; kept alive.
extern const platform::Provider<std::shared_ptr<RealtimePollingGate>> realtimePollingGateProvider;

}  // namespace quorvane
