#include "app/services/error_reporting/diagnostics_service.h"

#include <memory>
#include <mutex>

#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

std::mutex gMutex;

RingBuffer<NavEvent>& navEvents() {
    static auto* ring = new RingBuffer<NavEvent>(DiagnosticsService::kNavCapacity);
    return *ring;
}

std::optional<platform::DateTime>& sessionStartSlot() {
    static std::optional<platform::DateTime> start;
    return start;
}

platform::DateTime nowLocal() {
    platform::WallTime t = platform::EventLoop::currentOrNull()
                               ? platform::EventLoop::currentOrNull()->wallNow()
                               : std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now());
    return platform::DateTime::fromWallTime(t, false);
}

platform::DateTime sessionStart() {
    auto& s = sessionStartSlot();
    if (!s) s = nowLocal();
    return *s;
}

// A relative request path is read as if it began with "/".
std::string endpointTemplate(const std::string& endpoint) {
    bool absolute = !endpoint.empty() && endpoint[0] == '/';
    bool url = endpoint.rfind("http://", 0) == 0 || endpoint.rfind("https://", 0) == 0;
    if (absolute || url) return routeTemplateOf(endpoint).value_or(kUnmatchedRoute);
    std::string t = routeTemplateOf("/" + endpoint).value_or(kUnmatchedRoute);
    return t[0] == '/' ? t.substr(1) : t;
}

// Field names only, and only those that read as a field name: a key that is
// an address, a number or a long text is the data itself.
std::vector<std::string> safeBodyKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    for (const auto& k : keys)
        if (scrubbing::safeBodyKey(k)) out.push_back(k);
    return out;
}

}  // namespace

const platform::NotifierProvider<DiagnosticsService> diagnosticsServiceProvider("diagnosticsServiceProvider",
                                                                              platform::Lifetime::kept);

std::monostate DiagnosticsService::build() {
    std::lock_guard<std::mutex> lock(gMutex);
    sessionStartSlot() = nowLocal();
    return {};
}

void DiagnosticsService::recordNavEvent(const std::string& route) {
    platform::bestEffort("navigation diagnostics", [&] {
        std::string templ = routeTemplateOf(route).value_or(kUnmatchedRoute);
        std::lock_guard<std::mutex> lock(gMutex);
        navEvents().add(NavEvent{templ, {}, nowLocal()});
    });
}

void DiagnosticsService::recordApiError(const std::string& endpoint, const std::string& method,
                                        const std::vector<std::string>& requestBodyKeys, int status) {
    platform::bestEffort("api error diagnostics", [&] {
        apiErrors_.add(ApiErrorEntry{endpointTemplate(endpoint), method, status, nowLocal(), safeBodyKeys(requestBodyKeys)});
    });
}

DiagnosticsSnapshot DiagnosticsService::emptySnapshot() { return DiagnosticsSnapshot{}; }

DiagnosticsSnapshot DiagnosticsService::snapshot(const std::string& screenSize) const {
    try {
        DiagnosticsSnapshot s;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            s.navigationHistory = navEvents().toList();
            auto seconds = nowLocal().difference(sessionStart()).count() / 1'000'000;
            s.sessionDurationSeconds = seconds < 0 ? 0 : seconds;
        }
        if (!s.navigationHistory.empty()) {
            s.currentRoute = s.navigationHistory.back().route;
            s.routeParams = s.navigationHistory.back().params;
        }
        s.recentApiErrors = apiErrors_.toList();
        s.recentProviderErrors = providerErrors_.toList();
        s.environment = EnvironmentInfo::capture(screenSize);
        return s;
    } catch (...) {
        return emptySnapshot();
    }
}

void DiagnosticsService::_resetProcessState() {
    std::lock_guard<std::mutex> lock(gMutex);
    navEvents().clear();
    sessionStartSlot().reset();
}

void attachDiagnosticsToRouter(DiagnosticsRouterView& router) {
    platform::bestEffort("router diagnostics", [&] {
        auto lastPath = std::make_shared<std::optional<std::string>>();
        DiagnosticsRouterView* r = &router;
        router.addListener([r, lastPath]() {
            platform::bestEffort("navigation diagnostics", [&] {
                std::string path = r->currentPath();
                if (*lastPath && **lastPath == path) return;
                *lastPath = path;
                auto pattern = r->currentPattern();
                DiagnosticsService::recordNavEvent(pattern ? *pattern : path);
            });
        });
    });
}

}  // namespace quorvane
