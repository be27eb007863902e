#include "app/config/theme/color_scheme.h"

#include <stdexcept>

namespace quorvane {

namespace {

// The Material 3 tonal-spot scheme of the seed 0xFF3727BF at standard
// contrast, computed once with Material Color Utilities 0.2.7 (the dynamic
// colour rules the toolkit's seed schemes follow) by
// tools/derive_seed_scheme.mjs, and kept here so that no start-up pays for the
// colour science. A test pins every value.
ColorScheme seedLight() {
    ColorScheme s;
    s.brightness = Brightness::light;
    s.primary = 0xFF5B5891;
    s.onPrimary = 0xFFFFFFFF;
    s.primaryContainer = 0xFFE3DFFF;
    s.onPrimaryContainer = 0xFF17134A;
    s.primaryFixed = 0xFFE3DFFF;
    s.primaryFixedDim = 0xFFC4C0FF;
    s.onPrimaryFixed = 0xFF17134A;
    s.onPrimaryFixedVariant = 0xFF434078;
    s.secondary = 0xFF5E5C71;
    s.onSecondary = 0xFFFFFFFF;
    s.secondaryContainer = 0xFFE3E0F9;
    s.onSecondaryContainer = 0xFF1A1A2C;
    s.secondaryFixed = 0xFFE3E0F9;
    s.secondaryFixedDim = 0xFFC7C4DC;
    s.onSecondaryFixed = 0xFF1A1A2C;
    s.onSecondaryFixedVariant = 0xFF464559;
    s.tertiary = 0xFF7A5367;
    s.onTertiary = 0xFFFFFFFF;
    s.tertiaryContainer = 0xFFFFD8EA;
    s.onTertiaryContainer = 0xFF2F1123;
    s.tertiaryFixed = 0xFFFFD8EA;
    s.tertiaryFixedDim = 0xFFEAB9D1;
    s.onTertiaryFixed = 0xFF2F1123;
    s.onTertiaryFixedVariant = 0xFF603B4F;
    s.error = 0xFFBA1A1A;
    s.onError = 0xFFFFFFFF;
    s.errorContainer = 0xFFFFDAD6;
    s.onErrorContainer = 0xFF410002;
    s.surface = 0xFFFCF8FF;
    s.onSurface = 0xFF1C1B21;
    s.surfaceDim = 0xFFDCD8E0;
    s.surfaceBright = 0xFFFCF8FF;
    s.surfaceContainerLowest = 0xFFFFFFFF;
    s.surfaceContainerLow = 0xFFF6F2FA;
    s.surfaceContainer = 0xFFF0ECF4;
    s.surfaceContainerHigh = 0xFFEBE7EF;
    s.surfaceContainerHighest = 0xFFE5E1E9;
    s.onSurfaceVariant = 0xFF47464F;
    s.outline = 0xFF787680;
    s.outlineVariant = 0xFFC8C5D0;
    s.shadow = 0xFF000000;
    s.scrim = 0xFF000000;
    s.inverseSurface = 0xFF313036;
    s.onInverseSurface = 0xFFF3EFF7;
    s.inversePrimary = 0xFFC4C0FF;
    s.surfaceTint = 0xFF5B5891;
    return s;
}

ColorScheme seedDark() {
    ColorScheme s;
    s.brightness = Brightness::dark;
    s.primary = 0xFFC4C0FF;
    s.onPrimary = 0xFF2C2960;
    s.primaryContainer = 0xFF434078;
    s.onPrimaryContainer = 0xFFE3DFFF;
    s.primaryFixed = 0xFFE3DFFF;
    s.primaryFixedDim = 0xFFC4C0FF;
    s.onPrimaryFixed = 0xFF17134A;
    s.onPrimaryFixedVariant = 0xFF434078;
    s.secondary = 0xFFC7C4DC;
    s.onSecondary = 0xFF2F2E42;
    s.secondaryContainer = 0xFF464559;
    s.onSecondaryContainer = 0xFFE3E0F9;
    s.secondaryFixed = 0xFFE3E0F9;
    s.secondaryFixedDim = 0xFFC7C4DC;
    s.onSecondaryFixed = 0xFF1A1A2C;
    s.onSecondaryFixedVariant = 0xFF464559;
    s.tertiary = 0xFFEAB9D1;
    s.onTertiary = 0xFF472638;
    s.tertiaryContainer = 0xFF603B4F;
    s.onTertiaryContainer = 0xFFFFD8EA;
    s.tertiaryFixed = 0xFFFFD8EA;
    s.tertiaryFixedDim = 0xFFEAB9D1;
    s.onTertiaryFixed = 0xFF2F1123;
    s.onTertiaryFixedVariant = 0xFF603B4F;
    s.error = 0xFFFFB4AB;
    s.onError = 0xFF690005;
    s.errorContainer = 0xFF93000A;
    s.onErrorContainer = 0xFFFFDAD6;
    s.surface = 0xFF131318;
    s.onSurface = 0xFFE5E1E9;
    s.surfaceDim = 0xFF131318;
    s.surfaceBright = 0xFF39383F;
    s.surfaceContainerLowest = 0xFF0E0E13;
    s.surfaceContainerLow = 0xFF1C1B21;
    s.surfaceContainer = 0xFF201F25;
    s.surfaceContainerHigh = 0xFF2A292F;
    s.surfaceContainerHighest = 0xFF35343A;
    s.onSurfaceVariant = 0xFFC8C5D0;
    s.outline = 0xFF928F99;
    s.outlineVariant = 0xFF47464F;
    s.shadow = 0xFF000000;
    s.scrim = 0xFF000000;
    s.inverseSurface = 0xFFE5E1E9;
    s.onInverseSurface = 0xFF313036;
    s.inversePrimary = 0xFF5B5891;
    s.surfaceTint = 0xFFC4C0FF;
    return s;
}

// The 30 roles the application sets itself.
void applyLight(ColorScheme& s) {
    s.primary = 0xFF3727BF;
    s.onPrimary = 0xFFFFFFFF;
    s.primaryContainer = 0xFFE8E4FF;
    s.onPrimaryContainer = 0xFF2A1D8F;
    s.secondary = 0xFF4C3BCF;
    s.onSecondary = 0xFFFFFFFF;
    s.tertiary = 0xFF036B4E;
    s.onTertiary = 0xFFFFFFFF;
    s.tertiaryContainer = 0xFFD1FAE5;
    s.onTertiaryContainer = 0xFF065F46;
    s.error = 0xFFB42318;
    s.onError = 0xFFFFFFFF;
    s.errorContainer = 0xFFFEE2E2;
    s.onErrorContainer = 0xFF7F1D1D;
    s.surface = 0xFFFFFFFF;
    s.onSurface = 0xFF14132A;
    s.onSurfaceVariant = 0xFF625E76;
    s.surfaceContainerLowest = 0xFFFFFFFF;
    s.surfaceContainerLow = 0xFFFBF9F4;
    s.surfaceContainer = 0xFFF3EFE6;
    s.surfaceContainerHigh = 0xFFEFEAE0;
    s.surfaceContainerHighest = 0xFFE7E1D5;
    s.outline = 0xFFE7E1D5;
    s.outlineVariant = 0xFFEDE8DC;
    s.inverseSurface = 0xFF14132A;
    s.onInverseSurface = 0xFFFAF8F3;
    s.inversePrimary = 0xFF958CF4;
    s.scrim = 0xFF000000;
    s.shadow = 0xFF000000;
    s.surfaceTint = 0x00000000;
}

void applyDark(ColorScheme& s) {
    s.primary = 0xFF958CF4;
    s.onPrimary = 0xFF16113D;
    s.primaryContainer = 0xFF2D2A4A;
    s.onPrimaryContainer = 0xFFE8E4FF;
    s.secondary = 0xFFB0A8F8;
    s.onSecondary = 0xFF16113D;
    s.tertiary = 0xFF34D399;
    s.onTertiary = 0xFF022C22;
    s.tertiaryContainer = 0xFF064E3B;
    s.onTertiaryContainer = 0xFFD1FAE5;
    s.error = 0xFFF87171;
    s.onError = 0xFF450A0A;
    s.errorContainer = 0xFF7F1D1D;
    s.onErrorContainer = 0xFFFECACA;
    s.surface = 0xFF1F1B16;
    s.onSurface = 0xFFF2EFE9;
    s.onSurfaceVariant = 0xFFA8A39A;
    s.surfaceContainerLowest = 0xFF13110D;
    s.surfaceContainerLow = 0xFF181510;
    s.surfaceContainer = 0xFF1F1B16;
    s.surfaceContainerHigh = 0xFF2A251E;
    s.surfaceContainerHighest = 0xFF373029;
    s.outline = 0xFF4A433A;
    s.outlineVariant = 0xFF332E27;
    s.inverseSurface = 0xFFF2EFE9;
    s.onInverseSurface = 0xFF13110D;
    s.inversePrimary = 0xFF3727BF;
    s.scrim = 0xFF000000;
    s.shadow = 0xFF000000;
    s.surfaceTint = 0x00000000;
}

}  // namespace

ColorScheme ColorScheme::fromSeed(Color seed, Brightness brightness) {
    if (seed != kSeedColor) throw std::invalid_argument("no derived scheme is kept for this seed colour");
    return brightness == Brightness::dark ? seedDark() : seedLight();
}

const ColorScheme& ColorScheme::light() {
    static const ColorScheme s = [] {
        ColorScheme out = fromSeed(kSeedColor, Brightness::light);
        applyLight(out);
        return out;
    }();
    return s;
}

const ColorScheme& ColorScheme::dark() {
    static const ColorScheme s = [] {
        ColorScheme out = fromSeed(kSeedColor, Brightness::dark);
        applyDark(out);
        return out;
    }();
    return s;
}

ColorScheme ColorScheme::lerp(const ColorScheme& other, double t) const {
    ColorScheme out = t < 0.5 ? *this : other;
#define QUORVANE_LERP_ROLE(name) out.name = Color::lerp(name, other.name, t);
    QUORVANE_COLOR_SCHEME_ROLES(QUORVANE_LERP_ROLE)
#undef QUORVANE_LERP_ROLE
    return out;
}

}  // namespace quorvane
