#pragma once
// The desktop's clock format in an in-memory settings backend, for tests.
// Include it in one file of a test program: the backend is chosen at static
// initialisation, before anything reads a setting.
#include <gio/gio.h>

namespace quorvane::testing {

inline const bool kMemorySettings = [] {
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    return true;
}();

// Sets org.gnome.desktop.interface clock-format while it lives.
class ClockFormat {
public:
    explicit ClockFormat(const char* value) : settings_(g_settings_new("org.gnome.desktop.interface")) {
        g_settings_set_string(settings_, "clock-format", value);
    }
    ~ClockFormat() {
        g_settings_reset(settings_, "clock-format");
        g_object_unref(settings_);
    }
    ClockFormat(const ClockFormat&) = delete;
    ClockFormat& operator=(const ClockFormat&) = delete;

private:
    GSettings* settings_;
};

}  // namespace quorvane::testing
