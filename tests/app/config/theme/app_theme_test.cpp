#include <gtest/gtest.h>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/licence_registry.h"
#include "app/config/theme/theme_css.h"

using namespace quorvane;

TEST(ColorScheme, SeedDerivedRolesArePinned) {
    // Roles the application keeps from the seed scheme of 0xFF3727BF.
    struct Row {
        Color ColorScheme::*role;
        std::uint32_t light, dark;
    };
    const Row rows[] = {
        {&ColorScheme::secondaryContainer, 0xFFE3E0F9, 0xFF464559},
        {&ColorScheme::onSecondaryContainer, 0xFF1A1A2C, 0xFFE3E0F9},
        {&ColorScheme::primaryFixed, 0xFFE3DFFF, 0xFFE3DFFF},
        {&ColorScheme::primaryFixedDim, 0xFFC4C0FF, 0xFFC4C0FF},
        {&ColorScheme::onPrimaryFixed, 0xFF17134A, 0xFF17134A},
        {&ColorScheme::onPrimaryFixedVariant, 0xFF434078, 0xFF434078},
        {&ColorScheme::secondaryFixed, 0xFFE3E0F9, 0xFFE3E0F9},
        {&ColorScheme::secondaryFixedDim, 0xFFC7C4DC, 0xFFC7C4DC},
        {&ColorScheme::onSecondaryFixed, 0xFF1A1A2C, 0xFF1A1A2C},
        {&ColorScheme::onSecondaryFixedVariant, 0xFF464559, 0xFF464559},
        {&ColorScheme::tertiaryFixed, 0xFFFFD8EA, 0xFFFFD8EA},
        {&ColorScheme::tertiaryFixedDim, 0xFFEAB9D1, 0xFFEAB9D1},
        {&ColorScheme::onTertiaryFixed, 0xFF2F1123, 0xFF2F1123},
        {&ColorScheme::onTertiaryFixedVariant, 0xFF603B4F, 0xFF603B4F},
        {&ColorScheme::surfaceDim, 0xFFDCD8E0, 0xFF131318},
        {&ColorScheme::surfaceBright, 0xFFFCF8FF, 0xFF39383F},
    };
    for (const auto& r : rows) {
        EXPECT_EQ((ColorScheme::light().*r.role).value, r.light);
        EXPECT_EQ((ColorScheme::dark().*r.role).value, r.dark);
    }
    // The raw seed scheme too (its primary before the application's own).
    EXPECT_EQ(ColorScheme::fromSeed(kSeedColor, Brightness::light).primary, Color(0xFF5B5891));
    EXPECT_EQ(ColorScheme::fromSeed(kSeedColor, Brightness::dark).primary, Color(0xFFC4C0FF));
}

TEST(ColorScheme, ApplicationRoles) {
    struct Row {
        Color ColorScheme::*role;
        std::uint32_t light, dark;
    };
    const Row rows[] = {
        {&ColorScheme::primary, 0xFF3727BF, 0xFF958CF4},
        {&ColorScheme::onPrimary, 0xFFFFFFFF, 0xFF16113D},
        {&ColorScheme::primaryContainer, 0xFFE8E4FF, 0xFF2D2A4A},
        {&ColorScheme::onPrimaryContainer, 0xFF2A1D8F, 0xFFE8E4FF},
        {&ColorScheme::secondary, 0xFF4C3BCF, 0xFFB0A8F8},
        {&ColorScheme::onSecondary, 0xFFFFFFFF, 0xFF16113D},
        {&ColorScheme::tertiary, 0xFF036B4E, 0xFF34D399},
        {&ColorScheme::onTertiary, 0xFFFFFFFF, 0xFF022C22},
        {&ColorScheme::tertiaryContainer, 0xFFD1FAE5, 0xFF064E3B},
        {&ColorScheme::onTertiaryContainer, 0xFF065F46, 0xFFD1FAE5},
        {&ColorScheme::error, 0xFFB42318, 0xFFF87171},
        {&ColorScheme::onError, 0xFFFFFFFF, 0xFF450A0A},
        {&ColorScheme::errorContainer, 0xFFFEE2E2, 0xFF7F1D1D},
        {&ColorScheme::onErrorContainer, 0xFF7F1D1D, 0xFFFECACA},
        {&ColorScheme::surface, 0xFFFFFFFF, 0xFF1F1B16},
        {&ColorScheme::onSurface, 0xFF14132A, 0xFFF2EFE9},
        {&ColorScheme::onSurfaceVariant, 0xFF625E76, 0xFFA8A39A},
        {&ColorScheme::surfaceContainerLowest, 0xFFFFFFFF, 0xFF13110D},
        {&ColorScheme::surfaceContainerLow, 0xFFFBF9F4, 0xFF181510},
        {&ColorScheme::surfaceContainer, 0xFFF3EFE6, 0xFF1F1B16},
        {&ColorScheme::surfaceContainerHigh, 0xFFEFEAE0, 0xFF2A251E},
        {&ColorScheme::surfaceContainerHighest, 0xFFE7E1D5, 0xFF373029},
        {&ColorScheme::outline, 0xFFE7E1D5, 0xFF4A433A},
        {&ColorScheme::outlineVariant, 0xFFEDE8DC, 0xFF332E27},
        {&ColorScheme::inverseSurface, 0xFF14132A, 0xFFF2EFE9},
        {&ColorScheme::onInverseSurface, 0xFFFAF8F3, 0xFF13110D},
        {&ColorScheme::inversePrimary, 0xFF958CF4, 0xFF3727BF},
        {&ColorScheme::scrim, 0xFF000000, 0xFF000000},
        {&ColorScheme::shadow, 0xFF000000, 0xFF000000},
        {&ColorScheme::surfaceTint, 0x00000000, 0x00000000},
    };
    for (const auto& r : rows) {
        EXPECT_EQ((ColorScheme::light().*r.role).value, r.light);
        EXPECT_EQ((ColorScheme::dark().*r.role).value, r.dark);
    }
    EXPECT_THROW(ColorScheme::fromSeed(0xFF123456, Brightness::light), std::invalid_argument);
}

TEST(AppTheme, EachThemeIsBuiltOnceAndShared) {
    EXPECT_EQ(&AppTheme::light(), &AppTheme::light());
    EXPECT_EQ(&AppTheme::dark(), &AppTheme::dark());
    EXPECT_NE(&AppTheme::light(), &AppTheme::dark());
    EXPECT_EQ(AppTheme::light().appColors, AppColors::light());
    EXPECT_EQ(AppTheme::dark().appColors, AppColors::dark());
    EXPECT_EQ(AppTheme::light().scaffoldBackgroundColor, Color(0xFFFAF8F3));
    EXPECT_EQ(AppTheme::dark().scaffoldBackgroundColor, Color(0xFF13110D));
    EXPECT_EQ(AppTheme::light().primaryColor, Color(0xFF3727BF));
    EXPECT_TRUE(AppTheme::dark().useMaterial3);
}

TEST(AppTheme, FontLicencesAreRegisteredOnce) {
    (void)AppTheme::light();
    (void)AppTheme::dark();
    const auto entries = LicenceRegistry::licences();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].packageName, "Fraunces");
    EXPECT_EQ(entries[1].packageName, "Geist");
    EXPECT_EQ(entries[2].packageName, "Geist Mono");
    EXPECT_EQ(entries[3].packageName, "Font Awesome Free");
    // The licence texts ship with the fonts.
    for (const auto& e : entries) EXPECT_NE(e.text.find("Open Font License"), std::string::npos) << e.packageName;
}

TEST(AppTheme, TypeScale) {
    const TextTheme& t = AppTheme::light().textTheme;
    const ColorScheme& s = AppTheme::light().colorScheme;
    struct Row {
        const TextStyle& style;
        const char* family;
        double size;
        int weight;
        Color color;
    };
    const Row rows[] = {
        {t.displayLarge, "Fraunces", 32, 500, s.onSurface},  {t.displayMedium, "Fraunces", 24, 500, s.onSurface},
        {t.displaySmall, "Geist", 36, 400, s.onSurface},     {t.headlineLarge, "Fraunces", 32, 500, s.onSurface},
        {t.headlineMedium, "Fraunces", 27, 500, s.onSurface}, {t.headlineSmall, "Fraunces", 23, 500, s.onSurface},
        {t.titleLarge, "Geist", 20, 600, s.onSurface},       {t.titleMedium, "Geist", 16, 600, s.onSurface},
        {t.titleSmall, "Geist", 14, 600, s.onSurface},       {t.bodyLarge, "Geist", 16, 400, s.onSurface},
        {t.bodyMedium, "Geist", 14, 400, s.onSurfaceVariant}, {t.bodySmall, "Geist", 12, 400, s.onSurfaceVariant},
        {t.labelLarge, "Geist", 14, 500, s.onSurface},       {t.labelMedium, "Geist", 12, 500, s.onSurfaceVariant},
        {t.labelSmall, "Geist", 11, 500, s.onSurfaceVariant},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.style.family, r.family);
        EXPECT_EQ(r.style.size, r.size);
        EXPECT_EQ(r.style.weight, r.weight);
        EXPECT_EQ(r.style.color, r.color);
    }
    EXPECT_DOUBLE_EQ(t.headlineLarge.letterSpacing, -0.4);
    EXPECT_DOUBLE_EQ(t.headlineMedium.letterSpacing, -0.3);
    EXPECT_DOUBLE_EQ(t.headlineSmall.letterSpacing, -0.2);
    // The dark theme colours the same scale from its own scheme.
    EXPECT_EQ(AppTheme::dark().textTheme.bodyMedium.color, Color(0xFFA8A39A));
}

TEST(AppTheme, TextInputsOfTheLightTheme) {
    const InputTheme& in = AppTheme::light().components.input;
    EXPECT_EQ(in.fill, Color(0xFFF3EFE6));
    EXPECT_EQ(in.border, Color(0xFF827C70));
    EXPECT_EQ(in.focusedBorder, AppTheme::light().colorScheme.primary);
    EXPECT_EQ(in.focusedErrorBorder, AppTheme::light().colorScheme.error);
    EXPECT_EQ(in.disabledBorder, AppTheme::light().colorScheme.outline);
    EXPECT_EQ(AppTheme::dark().components.input.fill, Color(0xFF2A251E));
    EXPECT_EQ(AppTheme::dark().components.input.border, Color(0xFF8A8377));

    const std::string css = themeCss(AppTheme::light());
    EXPECT_NE(css.find("entry { background-image: none; box-shadow: none; background-color: @input_fill"),
              std::string::npos);
    EXPECT_NE(css.find("@define-color input_fill #f3efe6;"), std::string::npos);
    EXPECT_NE(css.find("border: 1px solid #827c70"), std::string::npos);
    EXPECT_NE(css.find("entry:focus { border: 2px solid #3727bf"), std::string::npos);
    EXPECT_NE(css.find("entry.error:focus { border: 2px solid #b42318"), std::string::npos);
    EXPECT_NE(css.find("entry:disabled { border-color: #e7e1d5"), std::string::npos);
}

TEST(AppTheme, ComponentSettingsByBrightness) {
    const ComponentThemes& l = AppTheme::light().components;
    const ComponentThemes& d = AppTheme::dark().components;
    EXPECT_EQ(l.cardColor, Color(0xFFFFFFFF));
    EXPECT_EQ(d.cardColor, Color(0xFF1F1B16));
    EXPECT_EQ(l.cardBorder, Color(0xFFE7E1D5).withOpacity(0.5));
    EXPECT_EQ(d.dialogBackground, Color(0xFF2A251E));
    EXPECT_EQ(l.dialogElevation, 8);
    EXPECT_EQ(d.dialogElevation, 16);
    EXPECT_EQ(l.floatingAction.elevation, 2);
    EXPECT_EQ(d.floatingAction.elevation, 4);
    EXPECT_EQ(l.appBarScrolledElevation, 1);
    EXPECT_EQ(d.appBarScrolledElevation, 2);
    EXPECT_EQ(l.snackBarBackground, AppTheme::light().colorScheme.inverseSurface);
    EXPECT_EQ(l.snackBarAction, AppTheme::light().colorScheme.inversePrimary);
    EXPECT_FALSE(l.expansionTileStyled);
    EXPECT_TRUE(d.expansionTileStyled);
    EXPECT_EQ(d.expansionBackground, AppTheme::dark().colorScheme.surfaceContainerHigh);
    EXPECT_EQ(l.outlinedButton.border, AppTheme::light().colorScheme.primary);
    EXPECT_EQ(l.textButton.padding, (Padding{16, 8}));
}
