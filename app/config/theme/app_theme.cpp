#include "app/config/theme/app_theme.h"

#include <atomic>
#include <mutex>

#include "app/config/theme/bundled_fonts.h"
#include "app/config/theme/licence_registry.h"

namespace quorvane {

namespace {
std::once_flag g_fontsConfigured;
}  // namespace

const ThemeData& AppTheme::light() {
    static const ThemeData theme = _buildLight();
    return theme;
}

const ThemeData& AppTheme::dark() {
    static const ThemeData theme = _buildDark();
    return theme;
}

ThemeData AppTheme::_buildLight() { return _build(Brightness::light); }
ThemeData AppTheme::_buildDark() { return _build(Brightness::dark); }

void AppTheme::_configureBundledFonts() {
    std::call_once(g_fontsConfigured, [] {
        // The fonts come with the application; nothing is fetched at run time.
        BundledFonts::registerWithFontconfig();
        _registerFontLicences();
    });
}

void AppTheme::_registerFontLicences() {
    LicenceRegistry::addLicenceSource([] {
        static const std::pair<const char*, const char*> kFonts[] = {
            {"Fraunces", "assets/fonts/OFL-Fraunces.txt"},
            {"Geist", "assets/fonts/OFL-Geist.txt"},
            {"Geist Mono", "assets/fonts/OFL-GeistMono.txt"},
            {"Font Awesome Free", "assets/fonts/OFL-FontAwesome.txt"},
        };
        std::vector<LicenceEntry> out;
        for (const auto& [name, asset] : kFonts)
            out.push_back(LicenceEntry{name, BundledFonts::readAssetText(asset).value_or("")});
        return out;
    });
}

TextTheme AppTheme::_textTheme(const ColorScheme& s) {
    _configureBundledFonts();
    // The toolkit's Material 3 scale supplies what the table leaves open.
    auto style = [](double size, int weight, Color color, double spacing) {
        return TextStyle{kSansFamily, size, weight, color, spacing};
    };
    TextTheme t;
    t.displayLarge = style(32, 500, s.onSurface, -0.25);
    t.displayMedium = style(24, 500, s.onSurface, 0);
    t.displaySmall = style(36, 400, s.onSurface, 0);
    t.headlineLarge = style(32, 500, s.onSurface, -0.4);
    t.headlineMedium = style(27, 500, s.onSurface, -0.3);
    t.headlineSmall = style(23, 500, s.onSurface, -0.2);
    t.titleLarge = style(20, 600, s.onSurface, 0);
    t.titleMedium = style(16, 600, s.onSurface, 0.15);
    t.titleSmall = style(14, 600, s.onSurface, 0.1);
    t.bodyLarge = style(16, 400, s.onSurface, 0.5);
    t.bodyMedium = style(14, 400, s.onSurfaceVariant, 0.25);
    t.bodySmall = style(12, 400, s.onSurfaceVariant, 0.4);
    t.labelLarge = style(14, 500, s.onSurface, 0.1);
    t.labelMedium = style(12, 500, s.onSurfaceVariant, 0.5);
    t.labelSmall = style(11, 500, s.onSurfaceVariant, 0.5);
    for (TextStyle* serif : {&t.displayLarge, &t.displayMedium, &t.headlineLarge, &t.headlineMedium, &t.headlineSmall})
        serif->family = kSerifFamily;
    return t;
}

ThemeData AppTheme::_build(Brightness b) {
    const bool dark = b == Brightness::dark;
    ThemeData t;
    t.brightness = b;
    t.colorScheme = dark ? ColorScheme::dark() : ColorScheme::light();
    const ColorScheme& s = t.colorScheme;
    t.primaryColor = s.primary;
    t.scaffoldBackgroundColor = dark ? Color(0xFF13110D) : Color(0xFFFAF8F3);
    t.appColors = dark ? AppColors::dark() : AppColors::light();
    t.textTheme = _textTheme(s);

    ComponentThemes& c = t.components;
    c.floatingAction = ButtonTheme{s.primary, s.onPrimary, dark ? 4.0 : 2.0, {16, 16}, 16, 0, {}};
    c.elevatedButton = ButtonTheme{s.primary, s.onPrimary, 0, {24, 12}, 8, 0, {}};
    c.filledButton = ButtonTheme{s.primary, s.onPrimary, 0, {24, 12}, 8, 0, {}};
    c.outlinedButton = ButtonTheme{0x00000000, s.primary, 0, {24, 12}, 8, 1, s.primary};
    c.textButton = ButtonTheme{0x00000000, s.primary, 0, {16, 8}, 8, 0, {}};
    c.segmentedSelectedBackground = s.primary;
    c.segmentedSelectedForeground = s.onPrimary;
    c.segmentedForeground = s.onSurface;
    c.segmentedBorder = s.outline;
    c.switchThumbSelected = s.onPrimary;
    c.switchThumb = s.onSurfaceVariant;
    c.switchTrackSelected = s.primary;
    c.switchTrack = s.surfaceContainerHighest;
    c.switchOutlineSelected = s.primary;
    c.switchOutline = s.onSurfaceVariant;
    c.cardColor = dark ? s.surfaceContainer : s.surface;
    c.cardBorder = s.outline.withOpacity(0.5);
    c.dialogBackground = dark ? Color(0xFF2A251E) : s.surface;
    c.dialogElevation = dark ? 16 : 8;
    c.input = InputTheme{dark ? Color(0xFF2A251E) : Color(0xFFF3EFE6),
                         {16, 14},
                         s.onSurfaceVariant,
                         s.onSurfaceVariant,
                         8,
                         dark ? Color(0xFF8A8377) : Color(0xFF827C70),
                         s.outline,
                         s.primary,
                         s.error,
                         s.error};
    c.dropdownText = s.onSurface;
    c.chipBackground = s.surfaceContainerHigh;
    c.chipSelectedBackground = s.primaryContainer;
    c.chipLabel = s.onSurface;
    c.appBarBackground = t.scaffoldBackgroundColor;
    c.appBarForeground = s.onSurface;
    c.appBarElevation = 0;
    c.appBarScrolledElevation = dark ? 2 : 1;
    c.snackBarBackground = s.inverseSurface;
    c.snackBarAction = s.inversePrimary;
    c.snackBarText = s.onInverseSurface;
    c.bottomSheetBackground = dark ? Color(0xFF2A251E) : s.surface;
    c.divider = s.outline.withOpacity(0.5);
    c.expansionTileStyled = dark;
    if (dark) {
        c.expansionBackground = s.surfaceContainerHigh;
        c.expansionCollapsedBackground = s.surfaceContainer;
        c.expansionIcon = s.onSurface;
        c.expansionCollapsedIcon = s.onSurfaceVariant;
        c.expansionText = s.onSurface;
    }
    return t;
}

}  // namespace quorvane
