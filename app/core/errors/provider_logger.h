#pragma once
// The small logger a unit of the state container makes for itself: developer
// lines that begin with the unit's name (and, for controllers, an id of the
// current build), "performance" breadcrumbs of build and timing figures, and
// error reports that carry the unit's identity in the hint.
#include <exception>
#include <optional>
#include <string>

#include "app/core/errors/developer_log.h"
#include "platform/async/event_loop.h"
#include "platform/sentry/event.h"

namespace quorvane {

class ProviderLogger {
public:
    using Metadata = platform::sentry::ValueMap;
    using StackTrace = platform::sentry::StackTrace;

    // Lines below this level are not written; nothing changes it.
    static constexpr LogLevel currentLevel = LogLevel::error;

    explicit ProviderLogger(std::string provider, std::optional<std::string> instanceId = std::nullopt);

    // The first 8 characters of a new random (version 4) UUID.
    static std::string newInstanceId();

    const std::string& provider() const { return provider_; }
    const std::optional<std::string>& instanceId() const { return instanceId_; }

    void buildStart() const {}
    void success(const std::string& message, const std::optional<Metadata>& metadata = std::nullopt) const;
    void dependencyState(const std::string& name, const std::string& value) const;
    void raceCondition(const std::string& message) const;
    void buildSuccess(platform::Duration duration, const Metadata& metadata = {}) const;
    void performance(const std::string& operation, platform::Duration duration, const Metadata& metadata = {}) const;
    void buildError(const std::exception_ptr& error, const std::optional<StackTrace>& stack,
                    platform::Duration duration) const;
    void error(const std::string& message, const std::exception_ptr& error = nullptr,
               const std::optional<StackTrace>& stack = std::nullopt) const;

    std::string _prefix() const;
    // The "performance" breadcrumb of a build or a timing.
    platform::sentry::Breadcrumb performanceBreadcrumb(const std::string& message, platform::Duration duration,
                                                       const Metadata& metadata) const;

private:
    void line(LogLevel level, const std::string& text) const;

    std::string provider_;
    std::optional<std::string> instanceId_;
};

}  // namespace quorvane
