#pragma once
// The type scale: the serif "Fraunces" for display and headline styles, the
// sans-serif "Geist" for everything else, coloured from the scheme.
#include <string>

#include "app/config/theme/color.h"

#define QUORVANE_TEXT_STYLES(X) \
    X(displayLarge)             \
    X(displayMedium)            \
    X(displaySmall)             \
    X(headlineLarge)            \
    X(headlineMedium)           \
    X(headlineSmall)            \
    X(titleLarge)               \
    X(titleMedium)              \
    X(titleSmall)               \
    X(bodyLarge)                \
    X(bodyMedium)               \
    X(bodySmall)                \
    X(labelLarge)               \
    X(labelMedium)              \
    X(labelSmall)

namespace quorvane {

struct ColorScheme;

inline constexpr const char* kSerifFamily = "Fraunces";
inline constexpr const char* kSansFamily = "Geist";
inline constexpr const char* kMonoFamily = "Geist Mono";

struct TextStyle {
    std::string family;
    double size = 14;  // logical pixels
    int weight = 400;
    Color color;
    double letterSpacing = 0;  // logical pixels
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextTheme {
#define QUORVANE_DECLARE_STYLE(name) TextStyle name;
    QUORVANE_TEXT_STYLES(QUORVANE_DECLARE_STYLE)
#undef QUORVANE_DECLARE_STYLE
    friend bool operator==(const TextTheme&, const TextTheme&) = default;
};

}  // namespace quorvane
