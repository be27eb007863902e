#pragma once
// A short in-memory record of where the member has been and which backend
// calls failed, for bug reports and feature requests. Nothing is stored or
// sent from here. Locations and request paths are kept as route templates
// without query, fragment or host; request bodies only by their field names.
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/services/error_reporting/api_error_entry.h"
#include "app/services/error_reporting/diagnostics_snapshot.h"
#include "app/services/error_reporting/nav_event.h"
#include "app/services/error_reporting/ring_buffer.h"
#include "platform/state/notifier_provider.h"

namespace quorvane {

class DiagnosticsService : public platform::Notifier<std::monostate> {
public:
    static constexpr std::size_t kNavCapacity = 20;
    static constexpr std::size_t kApiErrorCapacity = 10;
    static constexpr std::size_t kProviderErrorCapacity = 10;

    // Building the service starts a new session clock.
    std::monostate build() override;

    // Process-wide: survives sign-out and sign-in.
    static void recordNavEvent(const std::string& route);
    void recordApiError(const std::string& endpoint, const std::string& method,
                        const std::vector<std::string>& requestBodyKeys, int status);
    // Never fails: falls back to the empty snapshot.
    DiagnosticsSnapshot snapshot(const std::string& screenSize = "") const;

    static DiagnosticsSnapshot emptySnapshot();
    // Forgets the process-wide record; for tests that need a fresh process state.
    static void _resetProcessState();

private:
    RingBuffer<ApiErrorEntry> apiErrors_{kApiErrorCapacity};
    RingBuffer<ProviderErrorEntry> providerErrors_{kProviderErrorCapacity};
};

extern const platform::NotifierProvider<DiagnosticsService> diagnosticsServiceProvider;

// What the diagnostics need of a router: the path of its current location,
// the template of the route that matched it when it knows one, and a call on
// every change.
class DiagnosticsRouterView {
public:
    virtual ~DiagnosticsRouterView() = default;
    virtual std::string currentPath() const = 0;
    virtual std::optional<std::string> currentPattern() const = 0;
    virtual void addListener(std::function<void()> onChange) = 0;
};

// Records a navigation event whenever the location's path changes.
void attachDiagnosticsToRouter(DiagnosticsRouterView& router);

// Registered beside the error-reporting client's observer; the history comes
// from attachDiagnosticsToRouter, so this one does nothing.
class DiagnosticsNavigatorObserver {
public:
    void didPush() {}
    void didPop() {}
};

}  // namespace quorvane
