#include "app/config/root/app_version.h"
#include "platform/async/best_effort.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION ""
#endif
#ifndef QUORVANE_BUILD_NUMBER
#define QUORVANE_BUILD_NUMBER ""
#endif

namespace quorvane {

using platform::Future;

namespace {

struct State {
    std::optional<std::string> text;
    std::optional<Future<void>> loading;
    AppVersion::Reader reader;
};
State& state() {
    static State s;
    return s;
}

Future<void> loadOnce(AppVersion::Reader reader) {
    try {
        // Named first: a conditional expression under co_await is miscompiled by g++ 12.
        Future<AppVersion::PackageInfo> reading = reader ? reader() : AppVersion::readBuildInfo();
        AppVersion::PackageInfo info = co_await std::move(reading);
        if (info.version.empty()) co_return;
        state().text = info.buildNumber.empty() ? info.version : info.version + "+" + info.buildNumber;
    } catch (...) {
        // An unreadable version stays absent; readers have their fallbacks.
        platform::noteIgnoredFailure("version read", std::current_exception());
    }
}

}  // namespace

const std::optional<std::string>& AppVersion::text() { return state().text; }

Future<void> AppVersion::load() {
    State& s = state();
    if (!s.loading) s.loading = loadOnce(s.reader);
    return *s.loading;
}

Future<AppVersion::PackageInfo> AppVersion::readBuildInfo() {
    return platform::makeReadyFuture(PackageInfo{QUORVANE_VERSION, QUORVANE_BUILD_NUMBER});
}

void AppVersion::setReader(Reader reader) { state().reader = std::move(reader); }

void AppVersion::reset() {
    state().text.reset();
    state().loading.reset();
    state().reader = nullptr;
}

}  // namespace quorvane
