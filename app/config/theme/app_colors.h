#pragma once
// The colour tokens beyond the scheme's roles: status colours, the
// assistant's accent, cards, selection, skeletons, controls and dividers.
// One light and one dark set; each theme carries its own.
#include <optional>

#include "app/config/theme/color.h"

// name, light, dark: in declaration order.
#define QUORVANE_APP_COLOR_TOKENS(X)                  \
    X(success, 0xFF10B981, 0xFF34D399)                \
    X(successContainer, 0xFFD1FAE5, 0xFF064E3B)       \
    X(successText, 0xFF036B4E, 0xFF34D399)            \
    X(warning, 0xFFF59E0B, 0xFFFBBF24)                \
    X(warningContainer, 0xFFFEF3C7, 0xFF78350F)       \
    X(warningText, 0xFFA34A06, 0xFFFBBF24)            \
    X(info, 0xFF3B82F6, 0xFF60A5FA)                   \
    X(infoContainer, 0xFFDBEAFE, 0xFF1E3A5F)          \
    X(danger, 0xFFB42318, 0xFFF87171)                 \
    X(dangerContainer, 0xFFFEE2E2, 0xFF7F1D1D)        \
    X(translucentSurface, 0xD9FFFFFF, 0xE61F1B16)     \
    X(translucentBorder, 0x4DFFFFFF, 0x14FFFFFF)      \
    X(shimmerBase, 0xFFF0EBE1, 0xFF2A251E)            \
    X(shimmerHighlight, 0xFFFFFFFF, 0xFF4A433A)       \
    X(shadow, 0x14000000, 0x66000000)                 \
    X(divider, 0xFFE7E1D5, 0xFF4A433A)                \
    X(aiAccent, 0xFF8B5CF6, 0xFFA78BFA)               \
    X(cardSurface, 0xFFFFFFFF, 0xFF1F1B16)            \
    X(cardBorder, 0xFFE7E1D5, 0xFF4A433A)             \
    X(accentSurface, 0xFFF0EDFF, 0xFF2D2A4A)          \
    X(accentBorder, 0xFF3727BF, 0xFF958CF4)           \
    X(controlFill, 0xFFF3EFE6, 0xFF2A251E)            \
    X(dangerText, 0xFFB42318, 0xFFF87171)             \
    X(infoText, 0xFF1D4ED8, 0xFF60A5FA)               \
    X(aiAccentText, 0xFF6D28D9, 0xFFA78BFA)           \
    X(controlBorder, 0xFF827C70, 0xFF8A8377)

namespace quorvane {

class AppColors {
public:
#define QUORVANE_DECLARE_TOKEN(name, light, dark) Color name;
    QUORVANE_APP_COLOR_TOKENS(QUORVANE_DECLARE_TOKEN)
#undef QUORVANE_DECLARE_TOKEN

    static constexpr int kTokenCount = 26;

    static const AppColors& light();
    static const AppColors& dark();

    // One optional colour per token; the others are kept.
    struct Changes {
#define QUORVANE_DECLARE_CHANGE(name, light, dark) std::optional<Color> name;
        QUORVANE_APP_COLOR_TOKENS(QUORVANE_DECLARE_CHANGE)
#undef QUORVANE_DECLARE_CHANGE
    };
    AppColors copyWith(const Changes& changes) const;

    // Every token interpolated channel by channel: t = 0 gives this set, t = 1
    // gives `other`.
    AppColors lerp(const AppColors& other, double t) const;
    // The interpolation against a possibly missing set: this set when there is none.
    AppColors lerp(const AppColors* other, double t) const { return other ? lerp(*other, t) : *this; }

    friend bool operator==(const AppColors&, const AppColors&) = default;
};

}  // namespace quorvane
