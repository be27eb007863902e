#include "app/core/errors/provider_logger.h"

#include <chrono>

#include "app/services/error_reporting/error_kinds.h"
#include "app/utils/uuid_text.h"
#include "platform/async/best_effort.h"
#include "platform/sentry/sentry.h"

namespace quorvane {
namespace {

std::string millis(platform::Duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

std::string valueText(const platform::sentry::Value& v) {
    if (const auto* s = v.string()) return *s;
    if (auto i = v.integer()) return std::to_string(*i);
    if (auto b = v.boolean()) return *b ? "true" : "false";
    if (v.isDouble()) return std::to_string(*v.number());
    if (v.isNull()) return "null";
    if (const auto* m = v.map()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [k, x] : *m) {
            out += (first ? "" : ", ") + k + ": " + valueText(x);
            first = false;
        }
        return out + "}";
    }
    if (const auto* l = v.list()) {
        std::string out = "[";
        for (std::size_t i = 0; i < l->size(); ++i) out += (i ? ", " : "") + valueText((*l)[i]);
        return out + "]";
    }
    return {};
}

std::string metadataText(const platform::sentry::ValueMap& m) { return valueText(platform::sentry::Value(m)); }

// Frames as code names only.
std::string stackText(const platform::sentry::StackTrace& t) {
    std::string out;
    int n = 0;
    for (auto it = t.frames.rbegin(); it != t.frames.rend(); ++it) {
        out += "\n#" + std::to_string(n++) + " " + it->function.value_or("?");
    }
    return out;
}

}  // namespace

ProviderLogger::ProviderLogger(std::string provider, std::optional<std::string> instanceId)
    : provider_(std::move(provider)), instanceId_(std::move(instanceId)) {}

std::string ProviderLogger::newInstanceId() {
    return newUuidText().substr(0, 8);
}

std::string ProviderLogger::_prefix() const {
    if (instanceId_) return "[" + provider_ + ":" + *instanceId_ + "]";
    return "[" + provider_ + "]";
}

void ProviderLogger::line(LogLevel level, const std::string& text) const {
    if (static_cast<int>(level) < static_cast<int>(currentLevel)) return;
    DeveloperLog::write(level, text);
}

void ProviderLogger::success(const std::string& message, const std::optional<Metadata>& metadata) const {
    line(LogLevel::info, _prefix() + " \u2705 SUCCESS: " + message);
    if (metadata && !metadata->empty()) line(LogLevel::info, _prefix() + "   Metadata: " + metadataText(*metadata));
}

void ProviderLogger::dependencyState(const std::string& name, const std::string& value) const {
    line(LogLevel::debug, _prefix() + " \U0001F4E6 Dependency " + name + ": " + value);
}

void ProviderLogger::raceCondition(const std::string& message) const {
    line(LogLevel::warning, _prefix() + " \u26A0\uFE0F RACE CONDITION DETECTED: " + message);
}

platform::sentry::Breadcrumb ProviderLogger::performanceBreadcrumb(const std::string& message,
                                                                   platform::Duration duration,
                                                                   const Metadata& metadata) const {
    platform::sentry::Breadcrumb b;
    b.message = message;
    b.category = "performance";
    b.level = platform::sentry::Level::info;
    b.timestamp = platform::sentry::Sentry::now();
    platform::sentry::ValueMap data;
    data.set("duration_ms", static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
    if (instanceId_) data.set("instanceId", *instanceId_);
    for (const auto& [k, v] : metadata) data.set(k, v);
    b.data = std::move(data);
    return b;
}

void ProviderLogger::buildSuccess(platform::Duration duration, const Metadata& metadata) const {
    line(LogLevel::info, _prefix() + " \u2705 BUILD SUCCESS in " + millis(duration) + "ms");
    if (!metadata.empty()) line(LogLevel::info, _prefix() + "   Metadata: " + metadataText(metadata));
    platform::sentry::Sentry::addBreadcrumb(performanceBreadcrumb(provider_ + ".build", duration, metadata));
}

void ProviderLogger::performance(const std::string& operation, platform::Duration duration,
                                 const Metadata& metadata) const {
    line(LogLevel::info, _prefix() + " \U0001F4CA Performance: " + operation + " took " + millis(duration) + "ms");
    if (!metadata.empty()) line(LogLevel::info, _prefix() + "   Metadata: " + metadataText(metadata));
    platform::sentry::Sentry::addBreadcrumb(performanceBreadcrumb(provider_ + "." + operation, duration, metadata));
}

void ProviderLogger::buildError(const std::exception_ptr& error, const std::optional<StackTrace>& stack,
                                platform::Duration duration) const {
    this->error("\u274C BUILD ERROR after " + millis(duration) + "ms", error, stack);
}

void ProviderLogger::error(const std::string& message, const std::exception_ptr& error,
                           const std::optional<StackTrace>& stack) const {
    line(LogLevel::error, _prefix() + " [ERROR] " + message);
    // The failure's type, not its text: the text may carry a member's data.
    if (error) line(LogLevel::error, _prefix() + " [ERROR] Error: " + runtimeTypeNameOf(error));
    if (stack) line(LogLevel::error, _prefix() + " [ERROR] Stack trace: " + stackText(*stack));
    if (!error) return;
    platform::bestEffort("provider error report", [&] {
        platform::sentry::Hint hint;
        hint.set("provider", provider_);
        if (instanceId_) hint.set("instanceId", *instanceId_);
        hint.set("message", message);
        platform::sentry::Sentry::captureException(error, stack, std::move(hint));
    });
}

}  // namespace quorvane
