#pragma once
// The Material 3 colour roles of a theme.
#include "app/config/theme/color.h"

// Every role, in the toolkit's order.
#define QUORVANE_COLOR_SCHEME_ROLES(X) \
    X(primary)                         \
    X(onPrimary)                       \
    X(primaryContainer)                \
    X(onPrimaryContainer)              \
    X(primaryFixed)                    \
    X(primaryFixedDim)                 \
    X(onPrimaryFixed)                  \
    X(onPrimaryFixedVariant)           \
    X(secondary)                       \
    X(onSecondary)                     \
    X(secondaryContainer)              \
    X(onSecondaryContainer)            \
    X(secondaryFixed)                  \
    X(secondaryFixedDim)               \
    X(onSecondaryFixed)                \
    X(onSecondaryFixedVariant)         \
    X(tertiary)                        \
    X(onTertiary)                      \
    X(tertiaryContainer)               \
    X(onTertiaryContainer)             \
    X(tertiaryFixed)                   \
    X(tertiaryFixedDim)                \
    X(onTertiaryFixed)                 \
    X(onTertiaryFixedVariant)          \
    X(error)                           \
    X(onError)                         \
    X(errorContainer)                  \
    X(onErrorContainer)                \
    X(surface)                         \
    X(onSurface)                       \
    X(surfaceDim)                      \
    X(surfaceBright)                   \
    X(surfaceContainerLowest)          \
    X(surfaceContainerLow)             \
    X(surfaceContainer)                \
    X(surfaceContainerHigh)            \
    X(surfaceContainerHighest)         \
    X(onSurfaceVariant)                \
    X(outline)                         \
    X(outlineVariant)                  \
    X(shadow)                          \
    X(scrim)                           \
    X(inverseSurface)                  \
    X(onInverseSurface)                \
    X(inversePrimary)                  \
    X(surfaceTint)

namespace quorvane {

enum class Brightness { light, dark };

struct ColorScheme {
    Brightness brightness = Brightness::light;
#define QUORVANE_DECLARE_ROLE(name) Color name;
    QUORVANE_COLOR_SCHEME_ROLES(QUORVANE_DECLARE_ROLE)
#undef QUORVANE_DECLARE_ROLE

    // The Material 3 scheme derived from a seed colour (tonal-spot variant,
    // standard contrast). Only the seed this application uses is known.
    static ColorScheme fromSeed(Color seed, Brightness brightness);
    // The application's schemes: the seed scheme with its own roles on top.
    static const ColorScheme& light();
    static const ColorScheme& dark();

    ColorScheme lerp(const ColorScheme& other, double t) const;
    friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

inline constexpr Color kSeedColor = 0xFF3727BF;

}  // namespace quorvane
