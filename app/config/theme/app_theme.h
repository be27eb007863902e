#pragma once
// The application's two themes, light and dark, built once from the seed
// colour, the two type families and the component settings, and then shared.
#include "app/config/theme/app_colors.h"
#include "app/config/theme/color_scheme.h"
#include "app/config/theme/text_theme.h"

namespace quorvane {

// Horizontal by vertical padding, and corner radii, in logical pixels.
struct Padding {
    double horizontal = 0, vertical = 0;
    friend bool operator==(const Padding&, const Padding&) = default;
};

struct ButtonTheme {
    Color background, foreground;
    double elevation = 0;
    Padding padding;
    double radius = 8;
    double borderWidth = 0;  // outlined buttons: 1-px side
    Color border;
    friend bool operator==(const ButtonTheme&, const ButtonTheme&) = default;
};

struct InputTheme {
    Color fill;
    Padding contentPadding{16, 14};
    Color labelColor, hintColor;
    double radius = 8;
    Color border;                          // border and enabled border, 1 px
    Color disabledBorder;                  // 1 px
    Color focusedBorder;                   // 2 px
    Color errorBorder;                     // 1 px
    Color focusedErrorBorder;              // 2 px
    friend bool operator==(const InputTheme&, const InputTheme&) = default;
};

struct ComponentThemes {
    ButtonTheme floatingAction;  // radius 16
    ButtonTheme elevatedButton, filledButton, outlinedButton, textButton;
    // Segmented buttons: selected primary / onPrimary, otherwise transparent /
    // onSurface, 1-px outline side, radius 8.
    Color segmentedSelectedBackground, segmentedSelectedForeground, segmentedForeground, segmentedBorder;
    // Switches.
    Color switchThumbSelected, switchThumb, switchTrackSelected, switchTrack, switchOutlineSelected, switchOutline;
    // Cards: radius 16 with a 1-px border.
    Color cardColor, cardBorder;
    // Dialogs: radius 16, title in titleLarge.
    Color dialogBackground;
    double dialogElevation = 8;
    InputTheme input;
    Color dropdownText;
    // Chips: radius 8, no side.
    Color chipBackground, chipSelectedBackground, chipLabel;
    // App bar: centred title, no tint.
    Color appBarBackground, appBarForeground;
    double appBarElevation = 0, appBarScrolledElevation = 1;
    // Snack bars: radius 8, floating; content in bodyMedium.
    Color snackBarBackground, snackBarAction, snackBarText;
    // Bottom sheets: top corners radius 16.
    Color bottomSheetBackground;
    // Dividers: 1 px, 1 px of space.
    Color divider;
    // Expansion tiles (dark theme only; the light one keeps the defaults).
    bool expansionTileStyled = false;
    Color expansionBackground, expansionCollapsedBackground, expansionIcon, expansionCollapsedIcon, expansionText;
    friend bool operator==(const ComponentThemes&, const ComponentThemes&) = default;
};

struct ThemeData {
    Brightness brightness = Brightness::light;
    bool useMaterial3 = true;
    ColorScheme colorScheme;
    Color primaryColor;
    Color scaffoldBackgroundColor;
    // The one theme extension: the token set of this brightness.
    AppColors appColors;
    TextTheme textTheme;
    ComponentThemes components;
    friend bool operator==(const ThemeData&, const ThemeData&) = default;
};

class AppTheme {
public:
    // Built on first read; every later read returns the same object.
    static const ThemeData& light();
    static const ThemeData& dark();
    static const ThemeData& of(Brightness b) { return b == Brightness::dark ? dark() : light(); }

private:
    friend class AppThemeTestAccess;
    static ThemeData _buildLight();
    static ThemeData _buildDark();
    static ThemeData _build(Brightness brightness);
    // The type scale of a scheme; sets the bundled fonts up on its first call.
    static TextTheme _textTheme(const ColorScheme& scheme);
    static void _configureBundledFonts();
    static void _registerFontLicences();
};

}  // namespace quorvane
