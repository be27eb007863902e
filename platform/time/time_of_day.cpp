#include "platform/time/time_of_day.h"

#include <gio/gio.h>

#include "platform/time/date_format.h"
#include "platform/time/date_time.h"

namespace platform {

namespace {

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";

// One settings object for the process; reading it asks the backend each time,
// so a change on the desktop shows in the next display.
GSettings* interfaceSettings() {
    static GSettings* settings = [] () -> GSettings* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source) return nullptr;
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
        if (!schema) return nullptr;
        const bool hasKey = g_settings_schema_has_key(schema, "clock-format");
        g_settings_schema_unref(schema);
        return hasKey ? g_settings_new(kInterfaceSchema) : nullptr;
    }();
    return settings;
}

}  // namespace

TimeOfDay TimeOfDay::of(const DateTime& moment) { return TimeOfDay{moment.hour(), moment.minute()}; }

std::optional<bool> desktopClockIs24Hour() {
    GSettings* settings = interfaceSettings();
    if (!settings) return std::nullopt;
    gchar* value = g_settings_get_string(settings, "clock-format");
    const std::string format = value ? value : "";
    g_free(value);
    if (format == "24h") return true;
    if (format == "12h") return false;
    return std::nullopt;
}

bool localeUses24HourClock(const std::string& locale) {
    const std::string pattern = bestDatePattern("j", locale);
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'') quoted = !quoted;
        else if (!quoted && (c == 'H' || c == 'k')) return true;
    }
    return false;
}

bool uses24HourClock(const std::string& locale) {
    if (auto desktop = desktopClockIs24Hour()) return *desktop;
    return localeUses24HourClock(locale);
}

std::string formatTimeOfDay(TimeOfDay time, const std::string& locale, std::optional<bool> force24Hour) {
    return formatTimeOfDay(DateTime::utc(2000, 1, 1, time.hour, time.minute), locale, force24Hour);
}

std::string formatTimeOfDay(const DateTime& moment, const std::string& locale, std::optional<bool> force24Hour) {
    const bool h24 = force24Hour ? *force24Hour : uses24HourClock(locale);
    return formatDateSkeleton(moment, h24 ? "Hm" : "hm", locale);
}

}  // namespace platform
