#include "app/config/theme/theme_css.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/icon_fonts.h"
#include "platform/base/ascii.h"

namespace quorvane {

namespace {

std::string px(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%gpx", v);
    return buf;
}

// camelCase as lower-case words joined by `separator`.
std::string lowerWords(const std::string& camel, char separator) {
    std::string out;
    for (char c : camel) {
        if (c >= 'A' && c <= 'Z') out += separator;
        out += platform::asciiLower(c);
    }
    return out;
}

std::string kebab(const std::string& camel) { return lowerWords(camel, '-'); }

// Text style as CSS declarations.
std::string font(const TextStyle& s, bool withColor = true) {
    std::ostringstream o;
    o << "font-family: \"" << s.family << "\"; font-size: " << px(s.size) << "; font-weight: " << s.weight
      << "; letter-spacing: " << px(s.letterSpacing) << ";";
    if (withColor) o << " color: " << s.color.css() << ";";
    return o.str();
}

// A state layer: a translucent wash of `c` over the background.
std::string layer(const char* color, double opacity) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "linear-gradient(alpha(@%s, %.2f), alpha(@%s, %.2f))", color, opacity, color,
                  opacity);
    return buf;
}

// WCAG relative luminance of an opaque colour.
double luminance(Color c) {
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(Color a, Color b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// Of the two inks, the one that reads better on `fill`.
Color inkOn(Color fill, Color light, Color dark) { return contrast(fill, light) >= contrast(fill, dark) ? light : dark; }

// Snackbars and toasts: the snack bar theme, and a filled bar per colour
// role (error, warning, success, info) whose text and action take the ink
// that reads on it.
std::string snackbarCss(const ThemeData& t) {
    const ComponentThemes& c = t.components;
    const TextTheme& tt = t.textTheme;
    const AppColors& a = t.appColors;
    std::ostringstream o;
    o << ".quorvane-snackbar { background-color: " << c.snackBarBackground.css()
      << "; border-radius: 8px; padding: 6px 16px; min-height: 40px; "
         "box-shadow: 0 3px 8px alpha(@shadow, 0.3); }\n"
      << ".quorvane-snackbar label { " << font(tt.bodyMedium, false) << " color: " << c.snackBarText.css() << "; }\n"
      << ".quorvane-snackbar .m-icon { font-size: 20px; color: " << c.snackBarText.css() << "; }\n"
      << ".quorvane-snackbar button { background-image: none; background-color: transparent; border: none; "
         "box-shadow: none; padding: 4px 12px; }\n"
      << ".quorvane-snackbar button label { " << font(tt.labelLarge, false) << " color: " << c.snackBarAction.css()
      << "; }\n";
    const Color white = 0xFFFFFFFF, black = 0xFF1F1B16;
    const std::pair<const char*, Color> roles[] = {
        {"danger", a.danger}, {"warning", a.warning}, {"success", a.success}, {"info", a.info}};
    for (const auto& [role, fill] : roles) {
        const std::string ink = inkOn(fill, white, black).css();
        o << ".quorvane-snackbar." << role << " { background-color: " << fill.css() << "; }\n"
          << ".quorvane-snackbar." << role << " label, .quorvane-snackbar." << role << " .m-icon { color: " << ink
          << "; }\n"
          << ".quorvane-snackbar." << role << " button label { color: " << ink << "; text-decoration: underline; }\n";
    }
    return o.str();
}

}  // namespace

std::string cssColorName(const std::string& camel) { return lowerWords(camel, '_'); }

std::string themeCss(const ThemeData& t) {
    const ColorScheme& s = t.colorScheme;
    const AppColors& a = t.appColors;
    const ComponentThemes& c = t.components;
    const TextTheme& tt = t.textTheme;
    std::ostringstream o;

    o << "/* " << (t.brightness == Brightness::dark ? "dark" : "light") << " theme, generated from the design tokens */\n";
#define QUORVANE_ROLE_COLOR(name) o << "@define-color " << cssColorName(#name) << " " << s.name.css() << ";\n";
    QUORVANE_COLOR_SCHEME_ROLES(QUORVANE_ROLE_COLOR)
#undef QUORVANE_ROLE_COLOR
#define QUORVANE_TOKEN_COLOR(name, light, dark) \
    o << "@define-color app_" << cssColorName(#name) << " " << a.name.css() << ";\n";
    QUORVANE_APP_COLOR_TOKENS(QUORVANE_TOKEN_COLOR)
#undef QUORVANE_TOKEN_COLOR
    o << "@define-color scaffold_background " << t.scaffoldBackgroundColor.css() << ";\n"
      << "@define-color input_fill " << c.input.fill.css() << ";\n"
      << "@define-color input_border " << c.input.border.css() << ";\n"
      << "@define-color card_color " << c.cardColor.css() << ";\n"
      << "@define-color dialog_background " << c.dialogBackground.css() << ";\n"
      << "@define-color sheet_background " << c.bottomSheetBackground.css() << ";\n"
      << "@define-color divider_color " << c.divider.css() << ";\n"
      << "@define-color theme_bg_color @scaffold_background;\n"
      << "@define-color theme_fg_color @on_surface;\n"
      << "@define-color theme_base_color @surface;\n"
      << "@define-color theme_text_color @on_surface;\n"
      << "@define-color theme_selected_bg_color @primary;\n"
      << "@define-color theme_selected_fg_color @on_primary;\n"
      << "@define-color accent_color @primary;\n\n";

    // Page and text.
    o << "window, .q-page { background-color: @scaffold_background; color: @on_surface; "
      << font(tt.bodyMedium, false) << " }\n"
      << "label { text-shadow: none; }\n"
      << "label selection { background-color: alpha(@primary, 0.3); color: @on_surface; }\n"
      << "tooltip, tooltip.background { background-color: @inverse_surface; color: @on_inverse_surface; "
         "border-radius: 6px; border: none; box-shadow: none; }\n"
      << "tooltip label { color: @on_inverse_surface; " << font(tt.bodySmall, false) << " }\n";
    // Keyboard focus: the design system's ring on every control that draws
    // one, in place of the toolkit's faint dashed line. Filled controls
    // carry it outside, where it shows against the surface around them.
    o << "*:focus { outline-style: solid; outline-width: 2px; outline-color: alpha(@primary, 0.6); }\n"
      << "button.create-button:focus { outline-offset: 2px; -gtk-outline-radius: 26px; }\n"
      << "button.filled:focus, button.fab:focus, button.m-button.primary:focus, "
         "button.m-button.destructive:focus { outline-offset: 2px; -gtk-outline-radius: 10px; }\n";
#define QUORVANE_TEXT_CLASS(name) o << ".text-" << kebab(#name) << " { " << font(tt.name) << " }\n";
    QUORVANE_TEXT_STYLES(QUORVANE_TEXT_CLASS)
#undef QUORVANE_TEXT_CLASS
    // Icons draw from the bundled cut fonts by code point (MIcon); the
    // style's family is what labels measure themselves with.
    o << ".m-icon { font-family: \"" << kIconFontStyles[2].bundledFamily
      << "\"; font-weight: 400; letter-spacing: 0; font-feature-settings: \"liga\"; }\n"
      << ".m-icon.outlined { font-family: \"" << kIconFontStyles[0].bundledFamily << "\"; }\n"
      << ".m-icon.round { font-family: \"" << kIconFontStyles[1].bundledFamily << "\"; }\n\n";

    // Buttons: common reset, then the toolkit button kinds.
    o << "button.m-button, button.filled, button.elevated, button.outlined, button.text-button, button.fab {"
         " background-image: none; box-shadow: none; text-shadow: none; -gtk-icon-shadow: none;"
         " border: 1px solid transparent; border-radius: 8px; padding: 0 24px; min-height: 48px; min-width: 64px; "
      << font(tt.labelLarge, false) << " transition: background-color 150ms linear, border-color 150ms linear; }\n";
    // A pseudo-class on every selector of a list.
    auto each = [](const std::string& list, const std::string& pseudo) {
        std::string out, part;
        std::istringstream in(list);
        while (std::getline(in, part, ',')) {
            while (!part.empty() && part.front() == ' ') part.erase(0, 1);
            if (!out.empty()) out += ", ";
            out += part + pseudo;
        }
        return out;
    };
    auto buttonColors = [&](const std::string& sel, const char* bg, const char* fg) {
        o << sel << " { background-color: @" << bg << "; color: @" << fg << "; }\n"
          << each(sel, ":hover") << " { background-image: " << layer(fg, 0.08) << "; }\n"
          << each(sel, ":active") << ", " << each(sel, ":checked") << " { background-image: " << layer(fg, 0.10)
          << "; }\n"
          << each(sel, ":disabled") << " { background-color: alpha(@on_surface, 0.12); color: alpha(@on_surface, 0.38); "
          << "background-image: none; }\n";
    };
    buttonColors("button.m-button.primary, button.filled, button.elevated", "primary", "on_primary");
    buttonColors("button.m-button.destructive", "error", "on_error");
    o << "button.fab { background-color: @primary; color: @on_primary; border-radius: 16px; min-width: 56px; "
         "min-height: 56px; padding: 0 16px; box-shadow: 0 "
      << px(c.floatingAction.elevation / 2) << " " << px(c.floatingAction.elevation * 2)
      << " alpha(@shadow, 0.3); }\n";
    // Outlined.
    o << "button.m-button.secondary, button.outlined { background-color: transparent; color: @primary; "
         "border-color: @primary; }\n"
      << "button.m-button.secondary:hover, button.outlined:hover { background-image: " << layer("primary", 0.08)
      << "; }\n"
      << "button.m-button.secondary:active, button.outlined:active { background-image: " << layer("primary", 0.10)
      << "; }\n"
      << "button.m-button.secondary:disabled, button.outlined:disabled { background-image: none; "
         "color: alpha(@on_surface, 0.38); border-color: alpha(@on_surface, 0.12); }\n";
    // Text.
    o << "button.m-button.tertiary, button.text-button { background-color: transparent; color: @primary; "
         "padding: 0 16px; min-width: 48px; }\n"
      << "button.text-button { padding: 8px 16px; min-height: 0; }\n"
      << "button.m-button.tertiary:hover, button.text-button:hover { background-image: " << layer("primary", 0.08)
      << "; }\n"
      << "button.m-button.tertiary:active, button.text-button:active { background-image: " << layer("primary", 0.10)
      << "; }\n"
      << "button.m-button.tertiary:disabled, button.text-button:disabled { background-image: none; "
         "color: alpha(@on_surface, 0.38); }\n"
      << "button.m-button.large { min-height: 56px; }\n";
    // The toolkit's suggested and destructive actions in the theme's colours
    // (its own are a fixed blue and red), after the text buttons a labelled
    // button also is; they keep the toolkit's size.
    o << "button.suggested-action, button.destructive-action { background-image: none; box-shadow: none; "
         "text-shadow: none; -gtk-icon-shadow: none; border-color: transparent; }\n"
      << "button.suggested-action label, button.destructive-action label { color: inherit; }\n";
    buttonColors("button.suggested-action", "primary", "on_primary");
    buttonColors("button.destructive-action", "error", "on_error");
    o << "button.m-button.expand { min-width: 0; }\n"
      << "button.m-button label { color: inherit; }\n"
      << "button.m-button spinner { color: inherit; min-width: 20px; min-height: 20px; }\n"
      << "button.m-button.primary spinner { color: @on_primary; }\n"
      << "button.m-button.destructive spinner { color: @on_error; }\n"
      << "button.m-button.secondary spinner, button.m-button.tertiary spinner { color: @primary; }\n"
      << "button.m-button .m-icon { font-size: 20px; }\n"
      << "button.m-button:focus, button.m-icon-button:focus { outline: 2px solid alpha(@primary, 0.6); "
         "outline-offset: 2px; }\n";
    // Icon buttons.
    o << "button.m-icon-button { background-image: none; background-color: transparent; border: none; "
         "box-shadow: none; border-radius: 999px; min-width: 48px; min-height: 48px; padding: 0; "
         "color: @on_surface_variant; }\n"
      << "button.m-icon-button .m-icon { font-size: 24px; color: @on_surface_variant; }\n"
      << "button.m-icon-button.selected .m-icon { color: @primary; }\n"
      << "button.m-icon-button:hover { background-color: alpha(@on_surface_variant, 0.08); }\n"
      << "button.m-icon-button:active { background-color: alpha(@on_surface_variant, 0.10); }\n"
      << "button.m-icon-button:disabled .m-icon { color: alpha(@on_surface, 0.38); }\n\n";

    // Segmented buttons and switches.
    o << ".segmented button { background-image: none; box-shadow: none; background-color: transparent; "
         "color: @on_surface; border: 1px solid @outline; border-radius: 0; padding: 0 12px; min-height: 40px; }\n"
      << ".segmented button:first-child { border-radius: 8px 0 0 8px; }\n"
      << ".segmented button:last-child { border-radius: 0 8px 8px 0; }\n"
      << ".segmented button:checked { background-color: @primary; color: @on_primary; }\n"
      << "switch { background-image: none; box-shadow: none; background-color: " << c.switchTrack.css()
      << "; border: 2px solid " << c.switchOutline.css() << "; border-radius: 999px; min-height: 28px; }\n"
      << "switch slider { background-image: none; box-shadow: none; background-color: " << c.switchThumb.css()
      << "; border: none; border-radius: 999px; min-width: 20px; min-height: 20px; margin: 2px; }\n"
      << "switch:checked { background-color: " << c.switchTrackSelected.css() << "; border-color: "
      << c.switchOutlineSelected.css() << "; }\n"
      << "switch:checked slider { background-color: " << c.switchThumbSelected.css() << "; }\n"
      << "switch:disabled { opacity: 0.38; }\n\n";

    // Cards.
    o << ".card { background-color: @card_color; border: 1px solid " << c.cardBorder.css()
      << "; border-radius: 16px; }\n"
      << ".m-card { border-radius: 16px; border: 1px solid @app_card_border; background-color: @app_card_surface; }\n"
      << ".m-card.inset { background-color: @surface_container; border-color: @app_card_border; }\n"
      << ".m-card.selected { background-color: @app_accent_surface; border-color: @app_accent_border; }\n"
      << ".m-card.tappable:hover { background-image: " << layer("on_surface", 0.04) << "; }\n"
      << ".m-card.tappable:active { background-image: " << layer("on_surface", 0.08) << "; }\n"
      << ".m-card.tappable:focus { outline: 2px solid alpha(@primary, 0.6); outline-offset: 2px; }\n\n";

    // Chips and badges.
    o << ".m-chip { border-radius: 8px; }\n"
      << ".m-chip.read-only { background-color: @surface_container_high; border: none; }\n"
      << ".m-chip.read-only label { " << font(tt.labelMedium, false) << " color: @on_surface; }\n"
      << ".m-chip.selectable { background-color: @surface; border: 1px solid @app_control_border; }\n"
      << ".m-chip.selectable label { " << font(tt.labelLarge, false) << " color: @on_surface; }\n"
      << ".m-chip.selectable:hover { background-image: " << layer("on_surface", 0.08) << "; }\n"
      << ".m-chip.selectable.selected { background-color: @primary_container; border-color: @app_accent_border; }\n"
      << ".m-chip.selected label, .m-chip.selected .m-icon { color: @on_primary_container; }\n"
      << ".m-chip .m-icon { font-size: 18px; }\n"
      << ".chip { background-color: " << c.chipBackground.css() << "; color: " << c.chipLabel.css()
      << "; border-radius: 8px; border: none; }\n"
      << ".chip:checked, .chip.selected { background-color: " << c.chipSelectedBackground.css() << "; }\n"
      << ".m-badge { border-radius: 999px; padding: 2px 8px; }\n"
      << ".m-badge label { " << font(tt.labelSmall, false) << " font-weight: 600; }\n"
      << ".m-badge .m-icon { font-size: 12px; font-weight: 400; }\n"
      << ".vault-small-chip { border-radius: 999px; padding: 2px 8px; }\n"
      << ".vault-small-chip-label { " << font(tt.labelSmall, false) << " font-weight: 600; }\n"
      << ".vault-error-text { color: @error; }\n"
      << ".vault-muted { color: @on_surface_variant; }\n"
      << ".vault-section-title-text { " << font(tt.titleMedium, false) << " font-weight: 600; color: @on_surface; }\n"
      << ".vault-tile { border-radius: 12px; background-color: @surface_container_low; border: 1px solid @outline_variant; }\n"
      << ".vault-tile-row { padding: 12px 16px; border-radius: 12px; }\n"
      << ".vault-tile-title { " << font(tt.bodyLarge, false) << " color: @on_surface; }\n"
      << ".vault-tile-subtitle { " << font(tt.bodyMedium, false) << " color: @on_surface_variant; }\n"
      << ".vault-expiry-text { " << font(tt.bodySmall, false) << " }\n"
      << ".vault-expiry-marked { font-weight: 600; }\n"
      << ".vault-small-muted { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << ".vault-field-label { " << font(tt.labelLarge, false) << " color: @on_surface; }\n"
      << ".vault-detail-title { " << font(tt.titleLarge, false) << " color: @on_surface; }\n"
      << ".vault-detail-value { " << font(tt.bodyLarge, false) << " color: @on_surface; }\n"
      << ".vault-status-text { " << font(tt.labelMedium, false) << " }\n"
      << ".vault-card { padding: 16px; border-radius: 12px; background-color: @surface_container_low;"
         " border: 1px solid @outline_variant; }\n"
      << ".vault-handoff-card { padding: 16px; border-radius: 12px; background-color: @secondary_container; }\n"
      << ".vault-handoff-card label { color: @on_secondary_container; }\n"
      << ".vault-handoff-text { " << font(tt.bodyMedium, false) << " }\n"
      << ".ce-bulk-primary { color: @primary; }\n"
      << ".ce-bulk-warning { color: @tertiary; }\n"
      << ".ce-bulk-error { color: @error; }\n"
      << ".ce-bulk-detail { color: @on_surface_variant; }\n"
      << ".ce-bulk-row, .ce-bulk-summary { border-radius: 12px; padding: 12px; background-color: @surface_container_low; }\n"
      << ".ce-bulk-editor { padding-top: 8px; }\n"
      << "button.ce-bulk-tonal { background-image: none; background-color: @secondary_container; color: @on_secondary_container; }\n"
      << "button.ce-drop-area { background: none; border: none; box-shadow: none; padding: 0; border-radius: 12px; }\n"
      << ".ce-drop-border { border-radius: 12px; }\n"
      << ".ce-drop-dragging { color: @primary; }\n"
      << ".ce-drop-icon { color: @primary; }\n"
      << ".ce-drop-title { " << font(tt.titleMedium, false) << " color: @on_surface; }\n"
      << ".ce-drop-note { " << font(tt.bodyMedium, false) << " color: @on_surface_variant; }\n"
      << ".vault-app-bar { min-height: 56px; padding: 0 8px; }\n"
      << ".vault-app-bar-title { " << font(tt.titleLarge, false) << " color: @on_surface; }\n"
      << ".vault-readiness-error { padding: 16px; border-radius: 12px; background-color: @surface_container_high; }\n"
      << ".ce-ledger-header { " << font(tt.titleMedium, false) << " color: @on_surface; }\n"
      << ".ce-ledger-note { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << ".ce-entry-card { border-radius: 12px; background-color: @surface_container; }\n"
      << ".ce-entry-title { " << font(tt.bodyLarge, false) << " color: @on_surface; }\n"
      << ".ce-entry-detail { " << font(tt.bodyMedium, false) << " color: @on_surface_variant; }\n"
      << ".ce-certificate-on-file { color: @primary; }\n"
      << ".ce-certificate-missing { color: @outline; }\n"
      << ".ce-add-button { background-color: @secondary_container; color: @on_secondary_container; border-radius: 20px; }\n"
      << ".ce-add-title { " << font(tt.titleMedium, false) << " color: @on_surface; }\n"
      << ".ce-add-row-title { " << font(tt.bodyLarge, false) << " color: @on_surface; }\n"
      << ".ce-add-row-subtitle { " << font(tt.bodyMedium, false) << " color: @on_surface_variant; }\n"
      << ".vault-card { border-radius: 16px; padding: 16px; background-color: @surface_container_low; }\n"
      << ".vault-card-title { " << font(tt.titleMedium, false) << " font-weight: 600; color: @on_surface; }\n"
      << ".vault-card-figure { " << font(tt.titleMedium, false) << " color: @on_surface; }\n"
      << ".vault-card-heading { " << font(tt.titleSmall, false) << " color: @on_surface; }\n"
      << ".vault-card-muted { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << ".vault-ring { color: @primary; }\n"
      << ".vault-ring-text { " << font(tt.titleSmall, false) << " font-weight: 600; color: @on_surface; }\n"
      << ".vault-gap-label { " << font(tt.bodyMedium, false) << " color: @on_surface; }\n"
      << ".vault-gap-detail { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << ".vault-gap-overdue { " << font(tt.bodySmall, false) << " color: @error; }\n"
      << "button.vault-gap-button { background-image: none; border-radius: 12px; padding: 4px 8px; }\n"
      << ".ce-progress-figure { " << font(tt.headlineSmall, false) << " font-weight: 700; color: @on_surface; }\n"
      << ".ce-progress-drafts { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << ".ce-category-chip { border-radius: 999px; padding: 4px 12px; background-color: @surface_container_highest; "
         "color: @on_surface; }\n"
      << ".ce-category-chip-met { border-radius: 999px; padding: 4px 12px; background-color: @primary_container; "
         "color: @on_primary_container; }\n"
      << ".ce-category-chip-met label { color: @on_primary_container; }\n"
      << ".ce-deadline { padding: 6px 8px; }\n"
      << ".ce-deadline-first { padding: 6px 8px; border-radius: 8px; background-color: @surface_container; }\n"
      << ".ce-deadline-label { " << font(tt.bodyMedium, false) << " color: @on_surface; }\n"
      << ".ce-deadline-label-first { " << font(tt.bodyMedium, false) << " font-weight: 600; color: @on_surface; }\n"
      << ".ce-deadline-days { color: @on_surface; }\n"
      << ".ce-deadline-urgent { color: @error; }\n"
      << ".ce-rules-title { " << font(tt.bodyLarge, false) << " color: @on_surface; }\n"
      << ".ce-rules-note { " << font(tt.bodyMedium, false) << " color: @on_surface; }\n"
      << ".ce-form-caption { " << font(tt.labelLarge, false) << " color: @on_surface_variant; }\n"
      << ".ce-form-note { " << font(tt.bodyMedium, false) << " color: @on_surface_variant; }\n"
      << ".ce-review-card { border-radius: 12px; padding: 12px; background-color: @secondary_container; }\n"
      << ".ce-review-text { " << font(tt.bodyMedium, false) << " color: @on_secondary_container; }\n"
      << "button.ce-form-outlined { background-image: none; background-color: transparent; border: 1px solid @outline; "
         "border-radius: 20px; color: @primary; }\n"
      << ".m-badge.neutral { background-color: @surface_container_high; color: @on_surface; }\n"
      << ".m-badge.primary { background-color: @primary; color: @on_primary; }\n"
      << ".m-badge.success { background-color: @app_success_container; color: @app_success_text; }\n"
      << ".m-badge.warning { background-color: @app_warning_container; color: @app_warning_text; }\n"
      << ".m-badge.error { background-color: @error_container; color: @on_error_container; }\n"
      << ".m-badge.ai { background-color: @app_accent_surface; color: @app_ai_accent_text; }\n"
      << ".m-badge label, .m-badge .m-icon { color: inherit; }\n"
      << ".m-icon-tile { border-radius: 10px; }\n"
      << ".m-icon-tile .m-icon { font-size: 20px; }\n"
      << ".m-icon-tile.accent { background-color: @primary_container; color: @on_primary_container; }\n"
      << ".m-icon-tile.neutral { background-color: @surface_container_highest; color: @on_surface_variant; }\n"
      << ".m-icon-tile.destructive { background-color: @error_container; color: @on_error_container; }\n"
      << ".m-icon-tile .m-icon { color: inherit; }\n"
      << ".m-sample-badge { background-color: alpha(@app_warning, 0.16); border: 1px solid alpha(@app_warning, 0.5); "
         "border-radius: 6px; padding: 3px 7px; }\n"
      << ".m-sample-badge label { font-family: \"" << kSansFamily
      << "\"; font-size: 10px; font-weight: 800; letter-spacing: 0.6px; color: @app_warning_text; }\n"
      << ".count-badge { background-color: @error; color: @on_error; border-radius: 999px; padding: 0 6px; "
         "min-height: 20px; min-width: 8px; }\n"
      << ".count-badge label { " << font(tt.labelSmall, false) << " color: @on_error; }\n\n";

    // Rows and groups.
    o << ".m-list-row.tappable:hover, .m-grouped-row.tappable:hover { background-color: alpha(@on_surface, 0.06); }\n"
      << ".m-list-row.tappable:active, .m-grouped-row.tappable:active { background-color: alpha(@on_surface, 0.10); }\n"
      << ".m-list-row.tappable:focus, .m-grouped-row.tappable:focus { background-color: alpha(@on_surface, 0.08); }\n"
      << ".m-list-row .chevron, .m-grouped-row .chevron { font-size: 24px; color: @on_surface_variant; }\n"
      << ".m-grouped-section .group { background-color: @surface_container; border-radius: 16px; "
         "border: 1px solid @outline_variant; padding: 4px 0; }\n"
      << ".m-grouped-section .section-title { " << font(tt.titleSmall, false)
      << " color: @on_surface_variant; letter-spacing: 0.1px; }\n"
      << ".m-grouped-row.destructive .row-label { color: @error; }\n"
      << ".m-grouped-row .row-label { " << font(tt.bodyLarge) << " font-weight: 500; }\n\n";

    // Text inputs (the theme's filled input).
    const InputTheme& in = c.input;
    o << "entry { background-image: none; box-shadow: none; background-color: @input_fill; color: @on_surface; "
         "border: 1px solid "
      << in.border.css() << "; border-radius: " << px(in.radius) << "; padding: " << px(in.contentPadding.vertical)
      << " " << px(in.contentPadding.horizontal) << "; min-height: 24px; caret-color: @primary; "
      << font(tt.bodyLarge, false) << " }\n"
      << "entry:focus { border: 2px solid " << in.focusedBorder.css() << "; padding: "
      << px(in.contentPadding.vertical - 1) << " " << px(in.contentPadding.horizontal - 1) << "; }\n"
      << "entry.error { border-color: " << in.errorBorder.css() << "; }\n"
      << "entry.error:focus { border: 2px solid " << in.focusedErrorBorder.css() << "; }\n"
      << "entry:disabled { border-color: " << in.disabledBorder.css()
      << "; color: alpha(@on_surface, 0.38); background-color: alpha(@on_surface, 0.04); }\n"
      << "entry image { color: @on_surface_variant; }\n"
      << "entry selection { background-color: alpha(@primary, 0.3); color: @on_surface; }\n"
      << "entry.filled-decoration { background-color: @surface; border: 1px solid alpha(@primary, 0.55); "
         "border-radius: 12px; }\n"
      << "entry.filled-decoration:focus { border: 2px solid @primary; }\n"
      << "entry.filled-decoration.error, entry.filled-decoration.error:focus { border: 2px solid @error; }\n"
      << ".m-text-field .field-label { " << font(tt.labelLarge, false) << " color: @on_surface; }\n"
      << ".m-text-field .field-label.disabled { color: alpha(@on_surface, 0.38); }\n"
      << ".m-text-field .required-marker { " << font(tt.labelSmall) << " }\n"
      << ".m-text-field .helper { " << font(tt.bodySmall) << " }\n"
      << ".m-text-field .counter { " << font(tt.bodySmall) << " }\n"
      << ".m-text-field .error-line label { " << font(tt.bodySmall, false) << " color: @error; }\n"
      << ".m-text-field .error-line .m-icon { font-size: 16px; color: @error; }\n"
      << ".filled-decoration-label { font-size: 18px; font-weight: 400; color: alpha(@on_surface, 0.8); }\n"
      << "combobox button, .dropdown button { color: " << c.dropdownText.css() << "; }\n\n";

    // States and overlays.
    o << ".m-empty-state .state-icon, .m-error-state .state-icon { color: @on_surface_variant; }\n"
      << ".m-empty-state .state-message, .m-error-state .state-message { " << font(tt.bodyMedium) << " }\n"
      << ".m-inline-error .m-icon { font-size: 20px; color: @error; }\n"
      << ".m-inline-error .message { " << font(tt.bodyMedium, false) << " color: @on_surface; }\n"
      << snackbarCss(t);
    // Shared pages, state views and the manual link copy.
    o << ".manual-copy-link .hint { " << font(tt.bodyMedium, false) << " color: @on_surface_variant; }\n"
      << ".manual-copy-link .link-box { background-color: alpha(@surface_container_highest, 0.5); "
         "border: 1px solid alpha(@outline, 0.2); border-radius: 12px; padding: 12px; }\n"
      << ".empty-view-with-action .title { " << font(tt.headlineSmall, false) << " font-weight: 600; color: @on_surface; }\n"
      << ".empty-view-with-action .message { " << font(tt.bodyLarge, false) << " color: @on_surface_variant; }\n"
      << ".empty-view-with-action .header-circle { background-color: alpha(@primary, 0.1); border-radius: 60px; }\n"
      << ".empty-view-with-action .header-circle .m-icon { color: alpha(@primary, 0.7); }\n"
      << ".empty-view-with-action .empty-action { min-height: 48px; min-width: 48px; padding: 12px 24px; }\n"
      << ".error-icon, .error-title { color: @error; }\n"
      << ".muted { color: @on_surface_variant; }\n"
      << ".primary-tint { color: @primary; }\n"
      // A membership without a weekly schedule, where the display has room to say so.
      << ".work-schedule-empty { " << font(tt.bodyMedium, false) << " font-style: italic; color: @outline; }\n"
      << ".work-schedule-empty-icon { color: @outline; }\n";
    // The month grid of a schedule: flat day cells whose fill comes from the day's organization, today ringed and
    // its number in a primary disc, a day wholly off greyed.
    o << ".monthly-calendar .calendar-title { " << font(tt.titleMedium, false) << " font-weight: 600; }\n"
      << ".monthly-calendar .calendar-weekday { " << font(tt.labelSmall, false) << " color: @on_surface_variant; }\n"
      << "button.calendar-day { padding: 4px 2px; min-width: 0; min-height: 0; border-radius: 8px; "
         "border: 2px solid transparent; background-image: none; box-shadow: none; }\n"
      << "button.calendar-day:focus { outline: 2px solid alpha(@primary, 0.6); outline-offset: -2px; }\n"
      << "button.calendar-day.calendar-day-today { border-color: @primary; }\n"
      << "button.calendar-day.calendar-day-off { background-color: alpha(@surface_container_highest, 0.3); }\n"
      << "button.calendar-day.calendar-day-empty { background-color: transparent; border-color: transparent; }\n"
      << ".calendar-day-number { font-size: 12px; font-weight: 500; color: @on_surface; }\n"
      << ".calendar-day-number.calendar-day-number-off { color: alpha(@on_surface_variant, 0.5); }\n"
      << ".calendar-day-number-today { font-size: 12px; font-weight: 700; color: @on_primary; background-color: @primary; "
         "border-radius: 12px; min-width: 24px; min-height: 24px; }\n"
      << ".calendar-day-label { font-size: 10px; font-weight: 600; }\n"
      << ".calendar-day-more { font-size: 9px; color: alpha(@on_surface_variant, 0.5); }\n";
    // An affiliation's schedule overview: bordered section cards, pattern rows as flat cards with an organization
    // chip, the legend's colour squares and a day's details with its exception chips.
    o << ".consolidated-schedule { padding: 4px; }\n"
      << ".schedule-section-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px; }\n"
      << ".schedule-section-heading { " << font(tt.titleSmall, false) << " font-weight: 600; }\n"
      << ".schedule-row-title { " << font(tt.bodyMedium, false) << " font-weight: 500; }\n"
      << ".schedule-row-subtitle { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << "button.schedule-pattern-item { border: 1px solid @outline_variant; border-radius: 8px; padding: 8px 12px; "
         "background-image: none; }\n"
      << ".schedule-organization-chip { " << font(tt.labelSmall, false) << " background-color: @secondary_container; "
         "color: @on_secondary_container; border-radius: 8px; padding: 2px 8px; }\n"
      << ".schedule-exception-chip { " << font(tt.labelSmall, false) << " background-color: @error_container; "
         "color: @on_error_container; border-radius: 8px; padding: 2px 8px; }\n"
      << ".schedule-legend-square { border-radius: 2px; min-width: 12px; min-height: 12px; }\n"
      << "button.schedule-tonal-button { background-image: none; background-color: @secondary_container; "
         "color: @on_secondary_container; border-radius: 20px; padding: 6px 16px; }\n"
      << ".schedule-day-details { padding: 4px 0; }\n"
      << "button.schedule-time-chooser { border: 1px solid @outline; border-radius: 4px; padding: 6px 12px; "
         "background-image: none; background-color: transparent; }\n"
      << ".schedule-reason-field { border: 1px solid @outline; border-radius: 4px; padding: 6px; }\n"
      << ".advanced-work-schedule { background-color: @surface; border-radius: 16px; }\n";
    // The schedule in the profile: day tiles tinted in their organization's colour with a bar at the start, the
    // day sheet's title, the affiliation cards and the swap dialogs' rows, removals in danger and additions in success.
    o << ".schedule-day-tile { border: 1px solid alpha(@outline_variant, 0.6); border-radius: 10px; padding: 8px 10px; }\n"
      << ".schedule-tile-bar { border-radius: 2px; min-width: 4px; }\n"
      << ".schedule-sheet-title { " << font(tt.titleLarge, false) << " font-weight: 700; }\n"
      << ".schedule-heading-icon { color: @primary; }\n"
      << ".schedule-entry-badge { " << font(tt.labelSmall, false) << " background-color: @tertiary_container; "
         "color: @on_tertiary_container; border-radius: 8px; padding: 2px 8px; }\n"
      << ".schedule-hint-box { background-color: alpha(@primary, 0.08); border-radius: 10px; padding: 10px 12px; }\n"
      << ".schedule-bounded-column { padding: 0; }\n"
      << "button.schedule-membership-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px; "
         "background-image: none; }\n"
      << ".schedule-role-tile { border-radius: 10px; }\n"
      << ".schedule-swap-dialog { background-color: @surface; border-radius: 16px; }\n"
      << "button.schedule-swap-candidate { border-radius: 10px; padding: 8px 10px; background-image: none; }\n"
      << ".schedule-swap-badge { border-radius: 16px; padding: 6px; }\n"
      << ".schedule-swap-remove { color: @app_danger; }\n"
      << ".schedule-swap-add { color: @app_success; }\n";
    o << ".quorvane-scrim { background-color: alpha(@scrim, 0.32); }\n"
      << ".quorvane-scrim.clear { background-color: transparent; }\n"
      << ".m-sheet { background-color: @sheet_background; border-radius: 16px 16px 0 0; "
         "box-shadow: 0 -2px 12px alpha(@shadow, 0.2); }\n"
      << ".m-sheet .drag-handle { background-color: alpha(@on_surface_variant, 0.4); border-radius: 2px; "
         "min-width: 32px; min-height: 4px; }\n"
      << ".m-dialog { background-color: @dialog_background; border-radius: 16px; box-shadow: 0 "
      << px(c.dialogElevation / 2) << " " << px(c.dialogElevation * 2) << " alpha(@shadow, 0.3); }\n"
      << ".m-dialog .dialog-title { " << font(tt.titleLarge) << " }\n"
      << ".m-dialog .dialog-content { " << font(tt.bodyMedium) << " }\n"
      << "separator, .divider { background-color: @divider_color; min-height: 1px; min-width: 1px; }\n"
      << ".app-bar { background-color: " << c.appBarBackground.css() << "; color: " << c.appBarForeground.css()
      << "; }\n";
    if (c.expansionTileStyled) {
        o << ".expansion-tile { background-color: " << c.expansionCollapsedBackground.css() << "; color: "
          << c.expansionText.css() << "; border-radius: 12px; }\n"
          << ".expansion-tile.expanded { background-color: " << c.expansionBackground.css() << "; }\n"
          << ".expansion-tile .m-icon { color: " << c.expansionCollapsedIcon.css() << "; }\n"
          << ".expansion-tile.expanded .m-icon { color: " << c.expansionIcon.css() << "; }\n";
    }
    o << ".theme-toggle { background-image: none; background-color: @surface_container_highest; border: none; "
         "border-radius: 999px; min-width: 42px; min-height: 42px; padding: 0; "
         "box-shadow: 0 2px 8px alpha(@shadow, 0.118); margin-right: 8px; }\n"
      << ".theme-toggle .m-icon { font-size: 20px; color: @on_surface_variant; }\n"
      << ".theme-toggle:hover .m-icon { color: #fb8c00; }\n"
      << ".create-button { background-image: none; background-color: @primary; color: @on_primary; border: none; "
         "border-radius: 24px; padding: 12px 20px; min-width: 120px; min-height: 44px; margin-right: 8px; "
         "box-shadow: 0 4px 8px alpha(@shadow, 0.118); transition: box-shadow 200ms cubic-bezier(0.215, 0.61, 0.355, 1); }\n"
      << ".create-button:hover { box-shadow: 0 5px 10px alpha(@shadow, 0.157); }\n"
      << ".create-button label { font-family: \"" << kSansFamily
      << "\"; font-size: 16px; font-weight: 600; color: @on_primary; }\n"
      << ".create-button .m-icon { font-size: 22px; color: @on_primary; }\n";
    // Discover: the search field and filter chips as pills, the colleague action's quiet form, the suggestion cards.
    o << ".discover-search-field { background-color: @input_fill; border: 1px solid @input_border; border-radius: 12px; "
         "padding: 2px 8px; }\n"
      << "button.discover-filter-chip { border-radius: 999px; padding: 4px 12px; }\n"
      << "button.colleague-tile-button { border-radius: 8px; padding: 4px 12px; }\n"
      << "button.colleague-tile-button.subtle { background-color: @surface_container_high; color: @on_surface; }\n"
      << ".pymk-card { background-color: @card_color; border: 1px solid @divider_color; border-radius: 12px; "
         "padding: 12px; }\n"
      << ".discover-title { font-weight: 700; }\n"
      << ".referral-section-title { font-size: 16px; font-weight: 700; margin-top: 4px; }\n"
      << ".profile-referral-chip { border-radius: 8px; padding: 6px 12px; }\n"
      << ".discover-count { font-size: 20px; font-weight: 700; }\n"
      // The member grids sit on the page's surface in either theme.
      << ".discover-grid list { background-color: transparent; color: @on_surface; }\n";
    // The network roster: the attribute's badge, the class-year headings and the rows' compact actions.
    o << ".network-roster-badge { color: @primary; }\n"
      << ".network-year-header { font-weight: 600; letter-spacing: 0.5px; color: @on_surface_variant; }\n"
      << "button.small-button { min-height: 28px; padding: 2px 10px; }\n";
    // Files and the drop inbox: the document titles, the confidence bands and the field that needs a look.
    o << ".title-large { " << font(tt.titleLarge) << " }\n"
      << ".drop-band-ready { color: @primary; font-weight: 600; }\n"
      << ".drop-band-check { color: @app_warning_text; font-weight: 600; }\n"
      << ".drop-check-chip { color: @app_warning_text; font-style: italic; }\n";
    // Discover's tabs stay pinned on the page's surface while the header scrolls away above them.
    o << ".discover-pinned-tabs { background-color: @scaffold_background; }\n";
    // The patient-data review: the photo's preview rounded, the summary tinted when something was redacted.
    o << ".rounded { border-radius: 12px; }\n"
      << ".highlight-container { background-color: @primary_container; color: @on_primary_container; "
         "border-radius: 12px; padding: 12px; }\n"
      << ".neutral-container { background-color: @surface_container_high; color: @on_surface; border-radius: 12px; "
         "padding: 12px; }\n";
    // The case export sheet: the chosen card size stands out, a failure reads in the error colour.
    o << "button.export-preset-selected { border: 2px solid @primary; background-image: " << layer("primary", 0.08)
      << "; }\n"
      << ".export-error-text { color: @error; }\n"
      << ".instagram-caption-box { border: 1px solid @outline_variant; border-radius: 8px; padding: 4px; }\n";
    // The imported draft's banner above the Create Case form: a tinted box, its hints in bold, its last line muted.
    o << ".imported-draft-banner { background-color: @primary_container; color: @on_primary_container; "
         "border: 1px solid @app_accent_border; border-radius: 12px; padding: 12px; }\n"
      << ".imported-draft-banner-title { font-weight: 600; }\n"
      << ".imported-draft-banner-hints { font-weight: 700; }\n"
      << ".imported-draft-banner-muted { color: alpha(@on_primary_container, 0.8); }\n";
    // The Instagram import page: its title and headings, the muted notes, the caption a post lacks in italics and
    // the rounded thumbnails.
    o << ".instagram-import-title { " << font(tt.titleLarge) << " }\n"
      << ".instagram-import-heading { font-weight: 600; }\n"
      << ".instagram-import-muted { color: @on_surface_variant; }\n"
      << ".instagram-import-no-caption { font-style: italic; color: @on_surface_variant; }\n"
      << ".instagram-import-thumb { background-color: @surface_container_high; border-radius: 8px; }\n";
    // An organization's address switch: the map pin beside its title.
    o << ".org-address-public-icon { color: @on_surface_variant; }\n";
    // The public link pages: the walls' symbol in the primary colour, and the
    // shared case's landing in a dark palette of its own in either theme.
    o << ".link-wall-icon { color: @primary; }\n"
      << ".link-wall-title { font-weight: 700; }\n"
      << ".public-preview-pill { background-color: @surface_container_high; border-radius: 999px; padding: 4px 12px; }\n"
      << ".share-landing, .share-landing scrolledwindow, .share-landing viewport { background-color: #0e1416; "
         "color: #e9eff1; }\n"
      << ".share-landing label { color: #e9eff1; }\n"
      << ".share-landing .share-landing-muted { color: #a3b3b9; }\n"
      << ".share-landing .share-landing-wordmark { font-family: \"" << kSerifFamily
      << "\"; font-size: 30px; font-weight: 600; }\n"
      << ".share-landing .share-landing-headline { font-family: \"" << kSerifFamily
      << "\"; font-size: 24px; font-weight: 500; }\n"
      << ".share-landing .share-landing-sharer { font-weight: 600; }\n"
      << ".share-landing .share-landing-card { background-color: #182124; border-radius: 14px; }\n"
      << ".share-landing .share-landing-card-title { font-size: 17px; font-weight: 600; }\n"
      << ".share-landing button.share-landing-text-button label { color: #8fd3e0; }\n";
    // The about-you flow: its frame and card, the pill buttons, choice rows
    // with their round checks, goal tiles, the people step and the checklist.
    o << ".about-you-page { background-color: @scaffold_background; }\n"
      << ".about-you-frame { background-color: @surface; }\n"
      << ".about-you-frame.card-shape { border-radius: 24px; border: 1px solid @outline_variant; }\n"
      << ".about-you-headline { font-family: \"" << tt.headlineLarge.family << "\"; font-size: 34px; font-weight: "
      << tt.headlineLarge.weight << "; letter-spacing: -0.6px; color: @on_surface; }\n"
      << ".about-you-subtitle { " << font(tt.bodyLarge, false) << " color: @on_surface_variant; }\n"
      << ".about-you-text { " << font(tt.bodyMedium, false) << " color: @on_surface; }\n"
      << ".about-you-muted { color: @on_surface_variant; }\n"
      << ".about-you-small-muted { " << font(tt.bodySmall, false) << " color: @on_surface_variant; }\n"
      << ".about-you-accent { color: @primary; }\n"
      << ".about-you-error { " << font(tt.bodyMedium, false) << " color: @error; }\n"
      << ".about-you-label { " << font(tt.titleSmall, false) << " color: @on_surface_variant; }\n"
      << ".about-you-field-label { " << font(tt.labelLarge, false) << " color: @on_surface; }\n"
      << ".about-you-row-label { " << font(tt.titleMedium, false) << " color: @on_surface; }\n"
      << ".about-you-skip { min-height: 48px; min-width: 48px; }\n"
      << "progressbar.about-you-progress trough, progressbar.about-you-progress progress { min-height: 3px; "
         "border-radius: 999px; }\n"
      << "progressbar.about-you-thin-progress trough, progressbar.about-you-thin-progress progress { min-height: 2px; }\n"
      << "button.about-you-pill { min-height: 56px; border-radius: 999px; background-image: none; box-shadow: none; "
         "background-color: @primary; color: @on_primary; border: none; }\n"
      << "button.about-you-pill label { " << font(tt.labelLarge, false) << " color: @on_primary; }\n"
      << "button.about-you-pill.outlined { background-color: transparent; border: 1px solid @outline; }\n"
      << "button.about-you-pill.outlined label { color: @primary; }\n"
      << "button.about-you-pill:disabled { opacity: 0.6; }\n"
      << "button.about-you-pill:focus { outline: 2px solid alpha(@primary, 0.6); outline-offset: 2px; }\n"
      << ".about-you-tile { min-width: 32px; min-height: 32px; border-radius: 8px; "
         "background-color: @surface_container_high; color: @on_surface_variant; }\n"
      << ".about-you-tile.selected { background-color: @primary; color: @on_primary; }\n"
      << ".about-you-tile .m-icon { color: inherit; }\n"
      << ".about-you-check { min-width: 22px; min-height: 22px; border-radius: 999px; border: 1.5px solid @outline; "
         "background-color: transparent; transition: all 120ms ease-out; }\n"
      << ".about-you-check.selected { border-color: @primary; background-color: @primary; }\n"
      << ".about-you-check .m-icon { color: @on_primary; }\n"
      << "button.about-you-row, button.about-you-goal-tile { border-radius: 12px; border: 1px solid @outline_variant; "
         "background-image: none; box-shadow: none; background-color: @surface; padding: 8px 12px; }\n"
      << "button.about-you-row.selected, button.about-you-goal-tile.selected { background-color: @primary_container; "
         "border-color: @primary; }\n"
      << "button.about-you-row.selected label, button.about-you-goal-tile.selected label { color: @on_primary_container; }\n"
      << "button.about-you-row:hover, button.about-you-goal-tile:hover { background-color: @surface_container; }\n"
      << "button.about-you-row.selected:hover, button.about-you-goal-tile.selected:hover { "
         "background-color: @primary_container; background-image: " << layer("on_primary_container", 0.06) << "; }\n"
      << "button.about-you-pill:hover { background-color: @primary; background-image: " << layer("on_primary", 0.08)
      << "; }\n"
      << "button.about-you-pill.outlined:hover, button.about-you-outlined-button:hover, "
         "button.about-you-follow.outlined:hover { background-color: alpha(@primary, 0.08); background-image: none; }\n"
      << "button.about-you-follow.tonal:hover { background-color: @secondary_container; background-image: "
      << layer("on_secondary_container", 0.08) << "; }\n"
      << "button.about-you-row:focus, button.about-you-goal-tile:focus { outline: 2px solid alpha(@primary, 0.6); "
         "outline-offset: 1px; }\n"
      << ".about-you-specialties .chip { background-image: none; background-color: @surface; "
         "border: 1px solid @outline_variant; }\n"
      << ".about-you-specialties .chip label { color: @on_surface; }\n"
      << ".about-you-specialties .chip:checked { background-color: @primary_container; border-color: @primary; }\n"
      << ".about-you-specialties .chip:checked label { color: @on_primary_container; }\n"
      << ".about-you-place-chip { border-radius: 8px; padding: 0 0 0 10px; background-color: @secondary_container; }\n"
      << ".about-you-place-chip label { color: @on_secondary_container; }\n"
      << ".about-you-findable { border-radius: 16px; padding: 16px; background-color: @surface_container; }\n"
      << ".about-you-people-box { border-radius: 16px; border: 1px solid @outline_variant; }\n"
      << "button.about-you-follow { min-width: 96px; min-height: 48px; border-radius: 999px; background-image: none; "
         "box-shadow: none; }\n"
      << "button.about-you-follow.tonal { background-color: @secondary_container; border: none; }\n"
      << "button.about-you-follow.tonal label { color: @on_secondary_container; }\n"
      << "button.about-you-follow.outlined { background-color: transparent; border: 1px solid @outline; }\n"
      << "button.about-you-outlined-button { min-height: 48px; border-radius: 999px; background-image: none; "
         "box-shadow: none; background-color: transparent; border: 1px solid @outline; }\n"
      << "button.about-you-outlined-button label, button.about-you-outlined-button .m-icon { color: @primary; }\n"
      << ".about-you-checklist { border-radius: 16px; border: 1px solid @outline_variant; padding: 16px; }\n"
      << ".about-you-setup-marker { min-width: 22px; min-height: 22px; border-radius: 999px; "
         "transition: all 120ms ease-out; }\n"
      << ".about-you-setup-marker.done { background-color: @primary; border: none; }\n"
      << ".about-you-setup-marker.done .m-icon { color: @on_primary; }\n"
      << ".about-you-setup-marker.active { border: 2px solid @primary; }\n"
      << ".about-you-setup-marker.waiting { border: 1.5px solid @outline; }\n"
      << ".about-you-setup-text { " << font(tt.bodyLarge, false) << " color: @on_surface; }\n"
      << ".about-you-setup-text.active { font-weight: 500; }\n"
      << ".about-you-setup-text.waiting { color: @on_surface_variant; }\n"
      << ".about-you-handoff-card { border-radius: 16px; padding: 16px; background-color: @surface_container; }\n";
    // The e-mail templates: a row's last-change line, the editor's note and its HTML body.
    o << ".email-template-small { color: @on_surface_variant; font-size: 12px; }\n"
      << ".email-template-body { font-size: 13px; }\n";
    // The administration console: its tabs, tiles and count badges, the metric cards, the alert and
    // the quick actions.
    o << ".admin-dashboard-tabs tab { padding: 8px 16px; }\n"
      << ".admin-console-heading { font-size: 18px; font-weight: 700; color: @on_surface; }\n"
      << ".admin-console-strong { font-weight: 600; color: @on_surface; }\n"
      << ".admin-console-muted { color: @on_surface_variant; font-size: 13px; }\n"
      << ".admin-console-accent { color: @primary; }\n"
      << ".admin-console-error { color: @error; }\n"
      << "button.admin-management-tile { background-image: none; background-color: @app_card_surface; "
         "border: 1px solid @app_card_border; border-radius: 12px; padding: 12px 16px; }\n"
      << "button.admin-management-tile:hover { background-color: alpha(@primary, 0.04); }\n"
      << ".admin-tile-icon { background-color: alpha(@primary_container, 0.5); color: @on_primary_container; "
         "border-radius: 10px; padding: 8px; }\n"
      << ".admin-count-badge { border-radius: 999px; padding: 2px 10px; font-size: 12px; font-weight: 600; }\n"
      << ".admin-badge-spinner { min-width: 16px; min-height: 16px; }\n"
      << ".space-request-badge { border-radius: 999px; padding: 2px 10px; font-size: 12px; font-weight: 600; }\n"
      << ".space-request-badge-pending { background-color: @tertiary_container; color: @on_tertiary_container; }\n"
      << ".space-request-badge-contacted { background-color: @primary_container; color: @on_primary_container; }\n"
      << ".space-request-badge-approved { background-color: @secondary_container; color: @on_secondary_container; }\n"
      << ".space-request-badge-closed { background-color: @surface_container_highest; color: @on_surface_variant; }\n"
      << "button.space-request-card { background-image: none; background-color: @app_card_surface; "
         "border: 1px solid @app_card_border; border-radius: 12px; padding: 12px 16px; }\n"
      << "button.space-request-card:hover { background-color: alpha(@primary, 0.04); }\n"
      << ".space-request-title { font-size: 16px; font-weight: 600; color: @on_surface; }\n"
      << ".space-request-small { font-size: 13px; color: @on_surface; }\n"
      << ".space-request-headline { font-size: 22px; font-weight: 600; color: @on_surface; }\n"
      << ".space-request-notes { border: 1px solid @outline; border-radius: 4px; padding: 8px; }\n"
      << ".space-request-error-box { background-color: @error_container; color: @on_error_container; "
         "border-radius: 8px; padding: 12px; }\n"
      << ".cbde-question-label { font-size: 16px; font-weight: 600; color: @on_surface; }\n"
      << ".cbde-critical-badge { font-size: 10px; font-weight: 700; color: @on_error; background-color: @error; "
         "border-radius: 4px; padding: 1px 6px; }\n"
      << ".cbde-epa-line { font-size: 12px; color: @primary; }\n"
      << ".cbde-reference-line { font-size: 13px; color: @on_surface_variant; }\n"
      << ".cbde-critical-banner { background-color: @error_container; color: @on_error_container; "
         "border-radius: 8px; padding: 12px; }\n"
      << ".cbde-unknown-type { background-color: alpha(@error_container, 0.5); color: @on_surface; "
         "border-radius: 8px; padding: 12px; }\n"
      << ".cbde-read-only-value { font-size: 14px; color: @on_surface; }\n"
      << ".cbde-scale:focus { outline: 2px solid alpha(@primary, 0.6); outline-offset: 2px; }\n"
      << "button.cbde-scale-target { padding: 0; min-width: 48px; min-height: 48px; border: none; "
         "background-image: none; box-shadow: none; background-color: transparent; }\n"
      << ".cbde-scale-point { min-width: 32px; min-height: 32px; border-radius: 999px; "
         "border: 1.5px solid @outline; color: @on_surface; }\n"
      << ".cbde-scale-point.selected { background-color: @primary; border-color: @primary; color: @on_primary; }\n"
      << "button.cbde-date-box { border-radius: 4px; border: 1px solid @outline; background-image: none; "
         "box-shadow: none; background-color: transparent; padding: 12px; }\n"
      << ".rubric-editor-bar { padding: 8px 16px; border-bottom: 1px solid @outline_variant; }\n"
      << ".rubric-editor-title { font-size: 18px; font-weight: 600; color: @on_surface; }\n"
      << ".rubric-editor-chip { border-radius: 8px; padding: 4px 10px; background-color: @secondary_container; "
         "color: @on_secondary_container; }\n"
      << ".rubric-issue-banner { background-color: @error_container; color: @on_error_container; border-radius: 8px; "
         "padding: 8px 12px; }\n"
      << ".rubric-field-card { border-radius: 12px; border: 1px solid @outline_variant; padding: 8px; }\n"
      << ".rubric-field-card.rubric-field-card-error { border-color: @error; }\n"
      << ".rubric-drag-handle { color: @on_surface_variant; }\n"
      << ".rubric-option-chip { border-radius: 8px; border: 1px solid @outline; padding: 2px 4px 2px 10px; "
         "color: @on_surface; }\n"
      << "button.rubric-tonal-button { border-radius: 16px; background-image: none; "
         "background-color: @secondary_container; color: @on_secondary_container; }\n"
      << ".rubric-answer-key { font-size: 12px; }\n"
      << ".rubric-publish-spinner { color: @on_primary; }\n"
      << ".calibration-message { background-color: transparent; }\n"
      << ".calibration-message-text { font-size: 14px; color: @on_surface; }\n"
      << "button.calibration-retry { border: 1px solid @outline; background-image: none; background-color: transparent; "
         "color: @primary; }\n"
      << ".calibration-status-chip { border-radius: 8px; padding: 4px 10px; }\n"
      << ".calibration-status-chip.calibration-status-closed { background-color: @surface_container_highest; "
         "color: @on_surface; }\n"
      << ".calibration-status-chip.calibration-status-open { background-color: @secondary_container; "
         "color: @on_secondary_container; }\n"
      << ".calibration-category-text { font-size: 12px; color: @on_surface_variant; }\n"
      << ".calibration-bar { padding: 8px 12px; border-bottom: 1px solid @outline_variant; }\n"
      << "button.calibration-tile { border-radius: 12px; border: 1px solid @outline_variant; padding: 8px 12px; "
         "background-image: none; background-color: @surface; }\n"
      << ".calibration-section-heading { font-weight: 600; color: @on_surface; }\n"
      << "button.calibration-outlined { border: 1px solid @outline; background-image: none; "
         "background-color: transparent; color: @primary; border-radius: 20px; }\n"
      << ".calibration-primary { color: @primary; }\n"
      << ".calibration-error-text { color: @error; }\n"
      << ".calibration-case-card { border-radius: 12px; padding: 16px; background-color: @surface_container; }\n"
      << "checkbutton.calibration-check check:checked { background-image: none; background-color: @primary; "
         "border-color: @primary; color: @on_primary; }\n"
      << ".calibration-flag-badge { border-radius: 12px; padding: 2px 8px; background-color: @error_container; "
         "color: @on_error_container; }\n"
      << ".calibration-trend-table { border-radius: 12px; border: 1px solid @outline_variant; }\n"
      << ".calibration-trend-heading { font-size: 12px; font-weight: 600; color: @on_surface; }\n"
      << ".calibration-item-card { border-radius: 12px; border: 1px solid @outline_variant; padding: 12px; }\n"
      << ".calibration-position-card { border-radius: 12px; padding: 16px; background-color: @secondary_container; "
         "color: @on_secondary_container; }\n"
      << ".calibration-anchor-line { font-size: 14px; font-weight: 600; color: @on_surface; }\n"
      << ".calibration-exemplar-case { border-radius: 12px; padding: 12px; background-color: @surface_container; }\n"
      << ".calibration-photo-strip { border-radius: 12px; background-color: @surface_container_highest; }\n"
      << ".calibration-photo-notice { border-radius: 12px; background-color: @surface_container_highest; }\n"
      << ".calibration-full-screen { background-color: #000000; }\n"
      << ".calibration-full-screen-bar, .calibration-full-screen-bar label, .calibration-full-screen-bar button "
         "{ background-color: #000000; background-image: none; color: #ffffff; }\n"
      << ".school-rubrics-heading { font-size: 18px; font-weight: 600; color: @on_surface; }\n"
      << ".school-rubric-tile { border-radius: 12px; border: 1px solid @outline_variant; padding: 12px; "
         "background-color: @surface; }\n"
      << ".school-rubric-title { font-size: 15px; font-weight: 600; color: @on_surface; }\n"
      << "button.school-rubric-open { padding: 0; border: none; background-image: none; box-shadow: none; "
         "background-color: transparent; }\n"
      << ".school-rubric-customized { border-radius: 8px; padding: 6px 12px; background-color: @secondary_container; "
         "color: @on_secondary_container; }\n"
      << ".job-card-headline { font-size: 16px; font-weight: 600; color: @on_surface; }\n"
      << ".job-card-org { font-size: 16px; color: @on_surface; }\n"
      << ".job-card-line { font-size: 14px; color: @on_surface_variant; }\n"
      << ".job-card-interest { font-size: 14px; font-weight: 500; color: @on_surface; }\n"
      << ".job-pill { border-radius: 12px; padding: 2px 8px; font-size: 11px; font-weight: 500; "
         "background-color: @secondary_container; color: @on_secondary_container; }\n"
      << ".jobs-message-icon { color: @on_surface_variant; }\n"
      << ".jobs-message-title { font-size: 16px; font-weight: 500; color: @on_surface; }\n"
      << ".jobs-message-text { font-size: 14px; color: @on_surface_variant; }\n"
      << ".jobs-distance-note { font-size: 14px; color: @on_surface_variant; }\n"
      << ".jobs-entry-icon { color: @primary; }\n"
      << ".jobs-entry-title { font-size: 16px; color: @on_surface; }\n"
      << ".jobs-entry-subtitle { font-size: 14px; color: @on_surface_variant; }\n"
      << ".job-detail-headline { font-size: 22px; font-weight: 600; color: @on_surface; }\n"
      << ".job-detail-org { font-size: 16px; color: @on_surface; }\n"
      << ".job-detail-chip { border-radius: 8px; padding: 4px 10px; font-size: 13px; "
         "border: 1px solid @outline_variant; color: @on_surface; }\n"
      << ".job-detail-line { font-size: 14px; color: @on_surface_variant; }\n"
      << ".job-detail-heading { font-size: 16px; font-weight: 600; color: @on_surface; }\n"
      << ".job-detail-description { font-size: 15px; color: @on_surface; }\n"
      << ".job-detail-dates { font-size: 12px; color: @on_surface_variant; }\n"
      << ".job-detail-status { font-size: 15px; font-weight: 500; color: @on_surface; }\n"
      << ".job-owner-panel { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 16px; }\n"
      << ".job-applicant-row { padding: 6px 4px; border-radius: 8px; }\n"
      << ".job-applicant-name { font-size: 15px; font-weight: 500; color: @on_surface; }\n"
      << ".job-editor-heading { font-size: 16px; font-weight: 600; color: @on_surface; }\n"
      << ".job-editor-label { font-size: 13px; font-weight: 500; color: @on_surface_variant; }\n"
      << ".job-editor-note { font-size: 13px; color: @on_surface_variant; }\n"
      << ".job-editor-error { font-size: 14px; color: @error; }\n"
      << ".admin-icon-tile { border-radius: 8px; padding: 6px; }\n"
      << ".admin-metric-card { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 16px; }\n"
      << ".admin-metric-value { font-size: 28px; font-weight: 700; }\n"
      << ".admin-metric-title { font-size: 14px; font-weight: 600; color: @on_surface; }\n"
      << ".admin-metric-trend { border-radius: 999px; padding: 2px 8px; font-size: 12px; font-weight: 600; }\n"
      << ".admin-metric-trend-stable { background-color: alpha(@on_surface_variant, 0.1); "
         "color: @on_surface_variant; }\n"
      << ".admin-error-banner { background-color: alpha(@error, 0.08); border: 1px solid alpha(@error, 0.4); "
         "border-radius: 12px; padding: 12px 16px; color: @error; }\n"
      << "button.admin-alert-card { background-image: none; background-color: @tertiary_container; "
         "color: @on_tertiary_container; border: none; border-radius: 12px; padding: 12px 16px; }\n"
      << "button.admin-alert-card label { color: @on_tertiary_container; }\n"
      << "button.admin-quick-action { background-image: none; background-color: @app_card_surface; "
         "border: 1px solid @app_card_border; border-radius: 12px; padding: 10px 14px; }\n"
      << ".admin-statistics-card { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 16px; }\n";
    // The member's invitations: the tabs, the cards in their status colours, the chips, the details sheet and
    // the banner over the pages.
    o << "button.invites-tab { border-radius: 0; border-bottom: 2px solid transparent; padding: 10px 12px; }\n"
      << "button.invites-tab:checked { border-bottom-color: @primary; color: @primary; background-image: none; "
         "background-color: transparent; }\n"
      << ".invites-tabs { background-color: @surface; }\n"
      << ".invites-filter-on { color: @primary; }\n"
      << "button.invites-fab { border-radius: 16px; padding: 12px 18px; background-image: none; "
         "background-color: @primary_container; color: @on_primary_container; }\n"
      << ".invite-card { background-color: @app_card_surface; border-radius: 12px; padding: 4px 8px; "
         "border: 1px solid alpha(@primary, 0.25); }\n"
      << ".invite-card.invite-status-accepted { border-color: alpha(@app_success, 0.25); }\n"
      << ".invite-card.invite-status-declined { border-color: alpha(@error, 0.25); }\n"
      << ".invite-card.invite-status-closed { border-color: alpha(@outline, 0.25); }\n"
      << "button.invite-card-body { background-image: none; background-color: transparent; border: none; }\n"
      << ".invite-type-tile { border-radius: 10px; background-color: alpha(@primary, 0.1); color: @primary; }\n"
      << ".invite-status-accepted .invite-type-tile { background-color: alpha(@app_success, 0.1); "
         "color: @app_success; }\n"
      << ".invite-status-declined .invite-type-tile { background-color: alpha(@error, 0.1); color: @error; }\n"
      << ".invite-status-closed .invite-type-tile { background-color: alpha(@outline, 0.1); color: @outline; }\n"
      << ".invite-card-email { font-weight: 600; }\n"
      << ".invite-card-context { color: @on_surface_variant; font-size: 13px; }\n"
      << ".invite-chip-role, .invite-chip-expiry, .invite-chip-expiry-soon { border-radius: 999px; "
         "padding: 2px 8px; font-size: 12px; }\n"
      << ".invite-chip-role { background-color: alpha(@secondary, 0.12); color: @secondary; }\n"
      << ".invite-chip-expiry { background-color: alpha(@tertiary, 0.12); color: @tertiary; }\n"
      << ".invite-chip-expiry-soon { background-color: alpha(@error, 0.12); color: @error; }\n"
      << ".invite-status-badge { border-radius: 999px; padding: 2px 10px; font-size: 12px; font-weight: 600; "
         "color: @primary; background-color: alpha(@primary, 0.1); }\n"
      << ".invite-status-accepted .invite-status-badge { color: @app_success; "
         "background-color: alpha(@app_success, 0.1); }\n"
      << ".invite-status-declined .invite-status-badge { color: @error; background-color: alpha(@error, 0.1); }\n"
      << ".invite-status-closed .invite-status-badge { color: @outline; background-color: alpha(@outline, 0.1); }\n"
      << "button.invite-action-accept { color: @app_success; }\n"
      << "button.invite-action-decline { color: @error; }\n"
      << ".invite-details-sheet { background-color: @surface; }\n"
      << ".invite-details-title { font-size: 18px; font-weight: 700; }\n"
      << ".invite-details-label { color: @on_surface_variant; font-weight: 600; }\n"
      << ".pending-invite-banner { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 12px 16px; box-shadow: 0 4px 12px alpha(black, 0.18); }\n"
      << ".pending-invite-title { font-weight: 700; }\n"
      << ".create-invite-label { font-weight: 600; color: @on_surface_variant; }\n"
      << ".invite-role-badge { border-radius: 999px; padding: 2px 10px; font-size: 12px; font-weight: 600; "
         "color: @primary; background-color: alpha(@primary, 0.12); }\n"
      << ".invite-role-name { font-weight: 700; }\n"
      << ".invite-role-check { color: @primary; }\n"
      << ".invite-error-banner { border: 1px solid @error; border-radius: 8px; padding: 10px 12px; "
         "background-color: @error_container; }\n"
      << ".invite-error-text, .invite-error-banner .m-icon { color: @error; }\n"
      << ".invite-step-title { font-weight: 700; }\n"
      << "button.invite-text-link { color: @primary; font-weight: 600; }\n"
      << ".invite-success-icon { color: @app_success; }\n"
      << ".invite-warning-text { color: @app_warning_text; }\n"
      << ".bulk-invite-title { font-weight: 700; font-size: 1.15em; }\n"
      << ".bulk-invite-heading { font-weight: 600; }\n"
      << ".bulk-invite-small-muted { color: @on_surface_variant; font-size: 0.85em; }\n"
      << ".bulk-invite-success { color: @app_success; }\n"
      << ".bulk-invite-warning { color: @app_warning_text; }\n"
      << ".bulk-invite-error { color: @error; }\n"
      << ".bulk-invite-struck { text-decoration-line: line-through; }\n"
      << ".bulk-invite-banner { color: @app_warning_text; background-color: alpha(@app_warning_text, 0.08); "
         "border-radius: 8px; padding: 8px 12px; }\n"
      << "button.bulk-invite-chip, radio.bulk-invite-segment, button.bulk-invite-segment { border: 1px solid @outline; "
         "padding: 4px 14px; }\n"
      << "button.bulk-invite-chip { border-radius: 999px; }\n"
      << "button.bulk-invite-chip:checked, button.bulk-invite-segment:checked { background-color: alpha(@primary, 0.14); "
         "}\n"
      << "button.bulk-invite-outlined { border: 1px solid @outline; border-radius: 20px; padding: 4px 16px; }\n"
      << ".bulk-invite-tile-title { font-weight: 600; }\n"
      << ".bulk-invite-summary { font-weight: 600; }\n"
      << ".bulk-invite-sheet { padding-bottom: 8px; }\n"
      << ".invite-npi-match { border: 1px solid alpha(@app_success, 0.5); border-radius: 12px; padding: 12px; "
         "background-color: alpha(@app_success, 0.08); }\n"
      << ".invite-practice-location { border: 1px solid @outline_variant; border-radius: 12px; padding: 10px 12px; }\n"
      << ".invite-role-context { border-radius: 8px; padding: 8px 10px; background-color: alpha(@primary, 0.08); }\n"
      << ".invite-social-notice { border-radius: 12px; padding: 12px; background-color: alpha(@primary, 0.08); }\n"
      << ".invite-photo-picker { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px; }\n"
      << ".invite-overline { color: @primary; font-size: 12px; font-weight: 700; letter-spacing: 1px; }\n"
      << ".invite-brand-panel { background-color: #3727BF; }\n"
      << ".invite-brand-headline { color: white; font-size: 32px; font-weight: 700; }\n"
      << ".invite-brand-subline { color: alpha(white, 0.85); font-size: 16px; }\n"
      << ".invite-logo-card { background-color: white; border-radius: 16px; padding: 12px; "
         "box-shadow: 0 2px 8px alpha(black, 0.12); }\n"
      << ".invite-inviter-message { border-left: 4px solid @primary; border-radius: 4px; padding: 10px 14px; "
         "background-color: alpha(@primary, 0.06); }\n"
      << ".invite-inviter-quote { font-style: italic; }\n"
      << ".invite-inviter-message.on-brand { border-left-color: white; background-color: alpha(white, 0.12); }\n"
      << ".invite-inviter-message.on-brand .invite-inviter-quote { color: white; }\n"
      << ".create-invite-error { color: @error; font-size: 12px; }\n"
      << ".join-title { font-size: 20px; font-weight: 700; }\n"
      << ".join-subtitle { font-size: 16px; font-weight: 600; }\n"
      << ".join-label { font-weight: 600; color: @on_surface_variant; }\n"
      << ".join-hint { font-size: 12px; color: @on_surface_variant; }\n"
      << ".join-error { color: @error; }\n"
      << ".create-invite-message-frame { border: 1px solid @outline; border-radius: 8px; padding: 8px; }\n"
      << ".create-invite-sent-line { font-size: 16px; font-weight: 600; }\n"
      << ".invite-link-title { font-size: 20px; font-weight: 700; }\n"
      << ".invite-link-text { color: @on_surface_variant; }\n"
      << ".invite-link-context { background-color: alpha(@primary, 0.08); border-radius: 12px; padding: 12px; }\n";
    // The waiting list: the count band, the filter chips, the cards with their badges and decisions, the
    // details' sections, the activity log and the decision dialogs.
    o << ".waitlist-stats { background-color: alpha(@primary, 0.04); border-bottom: 1px solid @divider_color; "
         "padding: 12px 16px; }\n"
      << ".waitlist-stat-card { background-color: @surface; border: 1px solid @outline_variant; border-radius: 12px; "
         "padding: 12px; box-shadow: 0 1px 3px alpha(@shadow, 0.08); }\n"
      << ".waitlist-stat-value { font-size: 24px; font-weight: 700; }\n"
      << ".waitlist-tone-pending, .waitlist-tone-pending .waitlist-stat-value { color: @app_warning; }\n"
      << ".waitlist-tone-approved, .waitlist-tone-approved .waitlist-stat-value { color: @app_success; }\n"
      << ".waitlist-tone-rejected, .waitlist-tone-rejected .waitlist-stat-value { color: @error; }\n"
      << ".waitlist-tone-all, .waitlist-tone-all .waitlist-stat-value { color: @primary; }\n"
      << ".waitlist-stat-card .muted { color: @on_surface_variant; }\n"
      << ".waitlist-filters { background-color: @surface; border-bottom: 1px solid alpha(@outline_variant, 0.6); "
         "padding: 8px 16px; }\n"
      << "button.waitlist-chip { border-radius: 999px; padding: 2px 12px; background-image: none; "
         "background-color: transparent; border: 1px solid alpha(@outline, 0.5); color: @on_surface_variant; "
         "font-weight: 400; box-shadow: none; }\n"
      << "button.waitlist-chip.waitlist-chip-selected { border-width: 2px; font-weight: 600; }\n"
      << "button.waitlist-chip-all.waitlist-chip-selected { background-color: alpha(@primary, 0.2); "
         "border-color: @primary; color: @primary; }\n"
      << "button.waitlist-chip-pending.waitlist-chip-selected { background-color: alpha(@app_warning, 0.2); "
         "border-color: @app_warning; color: @app_warning_text; }\n"
      << "button.waitlist-chip-approved.waitlist-chip-selected { background-color: alpha(@app_success, 0.2); "
         "border-color: @app_success; color: @app_success_text; }\n"
      << "button.waitlist-chip-rejected.waitlist-chip-selected { background-color: alpha(@error, 0.2); "
         "border-color: @error; color: @error; }\n"
      << "button.waitlist-sort-button { border-radius: 8px; padding: 4px 8px; }\n"
      << ".waitlist-card { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 16px; box-shadow: 0 2px 4px alpha(@shadow, 0.16); }\n"
      // The card's tappable part draws no second card inside it.
      << ".waitlist-card .m-card { background-color: transparent; border-color: transparent; }\n"
      << ".waitlist-avatar { background-color: @primary_container; color: @on_primary_container; "
         "border-radius: 999px; font-weight: 700; }\n"
      << ".waitlist-name { font-weight: 600; }\n"
      << ".waitlist-headline { " << font(tt.headlineSmall, false) << " font-weight: 700; }\n"
      << ".waitlist-info-label { color: @on_surface_variant; font-weight: 500; }\n"
      << ".waitlist-strong { font-weight: 700; }\n"
      << ".waitlist-small { font-size: 12px; }\n"
      << ".waitlist-small-muted { font-size: 12px; color: @on_surface_variant; }\n"
      << ".waitlist-role-chip { background-color: @secondary_container; color: @on_secondary_container; "
         "border-radius: 8px; padding: 2px 8px; font-size: 12px; }\n"
      << ".waitlist-badge { border-radius: 999px; padding: 2px 8px; font-size: 11px; font-weight: 600; }\n"
      << ".waitlist-badge-pending { background-color: @app_warning_container; color: @app_warning_text; }\n"
      << ".waitlist-badge-approved { background-color: @app_success_container; color: @app_success_text; }\n"
      << ".waitlist-badge-rejected { background-color: @error_container; color: @error; }\n"
      << ".waitlist-badge-neutral { background-color: @surface_container_highest; color: @on_surface_variant; }\n"
      << ".waitlist-error-box { background-color: alpha(@error, 0.1); border: 1px solid alpha(@error, 0.3); "
         "border-radius: 8px; padding: 10px; color: @error; }\n"
      << ".waitlist-error-box label { color: inherit; }\n"
      << ".waitlist-rejection-box { border: 1px solid alpha(@error, 0.3); border-radius: 8px; padding: 10px; }\n"
      << ".waitlist-error-text, .waitlist-error-text label { color: @error; }\n"
      << "button.m-button.waitlist-approve { background-color: @app_success; color: #ffffff; }\n"
      << "button.m-button.waitlist-reject { color: @error; border-color: @error; }\n"

      << ".waitlist-section-card { background-color: @card_color; border: 1px solid @outline_variant; "
         "border-radius: 12px; padding: 16px; }\n"
      << ".waitlist-section-card.waitlist-rejection-card { background-color: @error_container; }\n"
      << ".waitlist-card-title { " << font(tt.titleMedium, false) << " font-weight: 700; }\n"
      << ".waitlist-primary-icon { color: @primary; }\n"
      << "button.waitlist-copy-button { padding: 0 4px; min-height: 24px; min-width: 24px; }\n"
      << ".waitlist-audit-item { background-color: alpha(@primary, 0.03); border: 1px solid alpha(@outline_variant, 0.5); "
         "border-radius: 10px; padding: 12px; }\n"
      << ".waitlist-audit-action { font-weight: 600; }\n"
      << ".waitlist-action-icon { border-radius: 999px; }\n"
      << ".waitlist-action-create { color: @app_info; background-color: @app_info_container; }\n"
      << ".waitlist-action-update { color: @app_warning; background-color: @app_warning_container; }\n"
      << ".waitlist-action-approve { color: @app_success; background-color: @app_success_container; }\n"
      << ".waitlist-action-reject { color: @error; background-color: @error_container; }\n"
      << ".waitlist-action-neutral { color: @on_surface_variant; background-color: @surface_container_highest; }\n"
      << ".waitlist-admin-chip { background-color: @primary_container; color: @on_primary_container; "
         "border-radius: 8px; padding: 1px 8px; font-size: 11px; }\n"
      << ".waitlist-notes-box { border: 1px solid @outline_variant; border-radius: 8px; padding: 8px; }\n"
      << ".waitlist-notes-heading { font-size: 12px; font-weight: 600; color: @on_surface_variant; }\n"
      << ".waitlist-ip { font-family: monospace; font-size: 12px; color: @on_surface_variant; }\n"
      << ".waitlist-field-label { font-size: 12px; color: @on_surface_variant; }\n"
      << ".waitlist-text-area { border: 1px solid @outline; border-radius: 8px; background-color: @surface; }\n"
      << ".waitlist-text-area textview, .waitlist-text-area text { background-color: transparent; }\n"
      << ".waitlist-success-box { background-color: alpha(@app_success, 0.1); border-radius: 8px; padding: 10px; }\n"
      << ".waitlist-info-note { color: @app_info_text; }\n"
      << ".waitlist-success-icon { color: @app_success; }\n";
    // The administrators' space directory: the search field, the filter
    // chips, each space's row with its avatar, template badge and type chip.
    o << ".admin-spaces-search entry { border-radius: 12px; }\n"
      << ".admin-space-filter-chip { border-radius: 8px; padding: 4px 10px; }\n"
      << ".admin-space-row { border-bottom: 1px solid @divider_color; padding: 4px 0; }\n"
      << ".admin-space-avatar { border-radius: 20px; background-color: @primary_container; "
         "color: @on_primary_container; font-weight: 600; }\n"
      << ".admin-space-row-main { padding: 2px 4px; }\n"
      << ".admin-space-row-title { font-weight: 600; }\n"
      << ".admin-space-template-badge { border-radius: 8px; padding: 0 8px; background-color: @surface_container; }\n"
      << ".admin-space-type-chip { border-radius: 8px; padding: 1px 8px; font-size: 12px; "
         "background-color: @surface_container_highest; color: @on_surface_variant; }\n"
      << ".admin-spaces-per-space-heading { font-weight: 700; }\n"
      << ".admin-space-about-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 16px; }\n"
      << ".admin-space-about-label { color: @on_surface_variant; font-weight: 600; }\n"
      << ".admin-space-not-found-icon { color: @error; }\n"
      << ".admin-space-details-header { border: 1px solid @outline_variant; border-radius: 12px; padding: 16px; }\n"
      << ".admin-space-details-avatar { border-radius: 30px; background-color: @primary; color: @on_primary; "
         "font-size: 24px; font-weight: 700; }\n"
      << ".admin-space-details-name { font-size: 18px; font-weight: 700; }\n"
      << ".add-existing-user-title { font-size: 20px; font-weight: 700; }\n";
    // The administrators' user directory: the header, each account's card
    // with its avatar, role chip (the role's colour at 10 % on 30 %), status
    // dot and small lines, the dialogs' buttons; the administrator list's
    // cards, rows, count chip, notes and warnings.
    o << ".admin-users-bar { background-color: @surface; }\n"
      << ".admin-users-header { background-color: @surface; }\n"
      << ".admin-users-search entry { border-radius: 12px; border: 1px solid alpha(@outline, 0.4); "
         "background-color: @surface_container_highest; }\n"
      << ".admin-users-error-icon { color: @error; }\n"
      << ".admin-users-fab { border-radius: 16px; padding: 8px 16px; }\n"
      << ".admin-users-field-label { font-size: 12px; color: @on_surface_variant; }\n"
      << "button.m-button.admin-users-activate { background-color: @app_success; color: #ffffff; }\n"
      << "button.m-button.admin-users-suspend { background-color: @app_warning; color: #ffffff; }\n"
      << ".admin-user-row { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; }\n"
      << ".admin-user-row-card { border-radius: 12px; padding: 0; }\n"
      // The invite form's space picker: its heading and notes, the list of
      // matches in a rounded box, the warning when the list fails, the tile.
      << ".admin-invite-picker-heading { font-weight: 600; }\n"
      << ".admin-invite-picker-note { font-size: 12px; color: @on_surface_variant; }\n"
      << ".admin-invite-picker-warning { font-size: 12px; color: @app_warning_text; }\n"
      << ".admin-invite-picker-loading { min-height: 2px; margin: 12px 0; }\n"
      << ".admin-invite-picker-results { border: 1px solid @outline_variant; border-radius: 8px; }\n"
      << ".admin-invite-picker-row { padding: 4px 8px; }\n"
      << ".admin-invite-picker-tile { background-color: alpha(@primary, 0.06); border: 1px solid alpha(@primary, 0.2); "
         "border-radius: 8px; padding: 8px 12px; }\n"
      << ".admin-invite-picker-tile-icon { color: @primary; }\n"
      << ".admin-invite-picker-tile-name { font-weight: 600; }\n"
      // The invite form: its cards, the choice chips, field lines, the
      // registry match, the tinted notices and banners, the preview.
      << ".admin-invite-card { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 16px; }\n"
      << ".admin-invite-card-title { font-weight: 600; font-size: 16px; }\n"
      << ".admin-invite-header-icon { color: @primary; }\n"
      << ".admin-invite-header-title { font-weight: 700; font-size: 18px; }\n"
      << ".admin-invite-app-bar { background-color: @surface; padding: 8px 12px; }\n"
      << ".admin-invite-app-bar-title { font-weight: 600; font-size: 18px; }\n"
      << ".admin-invite-help-heading { font-weight: 700; }\n"
      << "button.admin-invite-segment { min-height: 36px; padding: 0 16px; }\n"
      << "button.invite-picker-chip { min-height: 44px; font-size: 15px; border-radius: 8px; padding: 0 14px; "
         "background-image: none; background-color: transparent; color: @on_surface; "
         "border: 1px solid @outline_variant; box-shadow: none; transition: none; }\n"
      << "button.invite-picker-chip.invite-picker-chip-selected { background-color: @primary; color: #ffffff; "
         "border-color: @primary; }\n"
      << "button.invite-picker-chip.invite-picker-chip-selected label { color: #ffffff; }\n"
      << ".invite-field-label { font-weight: 500; }\n"
      << ".invite-field-help { font-size: 12px; color: @on_surface_variant; }\n"
      << ".invite-field-error { font-size: 12px; color: @error; }\n"
      << ".invite-warning-text, .invite-field-help.invite-warning-text { color: @app_warning_text; }\n"
      << ".invite-muted { font-size: 13px; color: @on_surface_variant; }\n"
      << ".invite-semibold { font-weight: 600; }\n"
      << ".invite-italic { font-style: italic; font-size: 12px; color: @on_surface_variant; }\n"
      << ".invite-match { background-color: alpha(@app_success, 0.08); border: 1px solid alpha(@app_success, 0.3); "
         "border-radius: 8px; padding: 8px 12px; }\n"
      << ".invite-match-icon { color: @app_success; }\n"
      << ".invite-licensure-card { border: 1px solid @outline_variant; border-radius: 8px; padding: 10px 12px; }\n"
      << ".invite-licensure-icon { color: @primary; }\n"
      << ".invite-notice { border-radius: 8px; padding: 10px 12px; }\n"
      << ".invite-notice-text { font-size: 13px; }\n"
      << ".invite-notice-warning { background-color: alpha(@app_warning, 0.1); }\n"
      << ".invite-notice-warning .invite-notice-icon { color: @app_warning; }\n"
      << ".invite-notice-warning .invite-notice-text { color: @on_surface_variant; }\n"
      << ".invite-notice-success { background-color: alpha(@app_success, 0.1); }\n"
      << ".invite-notice-success .invite-notice-icon { color: @app_success; }\n"
      << ".invite-notice-error { background-color: alpha(@error, 0.1); }\n"
      << ".invite-notice-error .invite-notice-icon { color: @error; }\n"
      << ".invite-preview { background-color: alpha(@outline, 0.06); border-radius: 8px; padding: 12px; }\n"
      << ".invite-preview-group { font-size: 12px; font-weight: 600; color: @on_surface_variant; margin-top: 4px; }\n"
      << ".manual-invite-sheet { background-color: @surface; border-radius: 16px 16px 0 0; min-width: 560px; }\n"
      << ".admin-user-avatar { border-radius: 24px; background-color: @primary_container; }\n"
      << ".admin-user-avatar-icon { color: @on_primary_container; }\n"
      << ".admin-user-row-name { " << font(tt.titleMedium, false) << " font-weight: 700; }\n"
      << ".admin-user-role-chip { border-radius: 12px; padding: 2px 8px; }\n"
      << ".admin-user-role-label { font-size: 12px; font-weight: 500; }\n"
      << ".admin-user-role-admin, .admin-user-role-admin label { color: #9C27B0; }\n"
      << ".admin-user-role-admin { background-color: alpha(#9C27B0, 0.1); border: 1px solid alpha(#9C27B0, 0.3); }\n"
      << ".admin-user-role-dentist, .admin-user-role-dentist label { color: #2196F3; }\n"
      << ".admin-user-role-dentist { background-color: alpha(#2196F3, 0.1); border: 1px solid alpha(#2196F3, 0.3); }\n"
      << ".admin-user-role-student, .admin-user-role-student label { color: #4CAF50; }\n"
      << ".admin-user-role-student { background-color: alpha(#4CAF50, 0.1); border: 1px solid alpha(#4CAF50, 0.3); }\n"
      << ".admin-user-role-user, .admin-user-role-user label { color: #FF9800; }\n"
      << ".admin-user-role-user { background-color: alpha(#FF9800, 0.1); border: 1px solid alpha(#FF9800, 0.3); }\n"
      << ".admin-user-role-disabled, .admin-user-role-disabled label { color: #F44336; }\n"
      << ".admin-user-role-disabled { background-color: alpha(#F44336, 0.1); border: 1px solid alpha(#F44336, 0.3); }\n"
      << ".admin-user-status-dot { border-radius: 4px; min-width: 8px; min-height: 8px; }\n"
      << ".admin-user-status-active { background-color: @app_success; }\n"
      << ".admin-user-status-inactive { background-color: @error; }\n"
      << ".admin-user-row-small { font-size: 12px; font-weight: 500; color: @on_surface_variant; }\n"
      << ".admin-management-card { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 16px; }\n"
      << ".admin-management-card-title { font-size: 18px; font-weight: 700; }\n"
      << ".admin-management-primary-icon { color: @primary; }\n"
      << ".admin-management-secondary-icon { color: @secondary; }\n"
      << ".admin-management-count { border-radius: 8px; padding: 2px 10px; background-color: @primary_container; "
         "color: @on_primary_container; font-weight: 600; }\n"
      << ".admin-management-row { border: 1px solid @outline_variant; border-radius: 8px; padding: 8px 12px; }\n"
      << ".admin-management-avatar { border-radius: 20px; background-color: @primary_container; "
         "color: @on_primary_container; }\n"
      << ".admin-management-row-name { font-weight: 700; }\n"
      << "button.m-button.admin-management-revoke, button.m-button.admin-management-revoke label { color: @error; }\n"
      << "button.m-button.admin-management-revoke { border-color: @error; }\n"
      << "button.m-button.admin-management-revoke-confirm { background-color: @error; color: #ffffff; }\n"
      << ".admin-management-info { background-color: alpha(@primary, 0.06); border-radius: 8px; padding: 12px; "
         "color: @on_surface_variant; }\n"
      << ".admin-management-warning { background-color: alpha(@app_warning, 0.1); border-radius: 8px; padding: 10px; "
         "color: @app_warning; font-size: 12px; }\n"
      << ".admin-management-danger { background-color: alpha(@error, 0.1); border-radius: 8px; padding: 10px; "
         "color: @error; font-size: 12px; }\n"
      << ".admin-management-help-heading { font-weight: 700; }\n";
    // The analytics pages: section headings and cards, the charts' boxes and legends, the insight rows and
    // the ranked spaces.
    o << ".admin-analytics-section-title { font-size: 24px; font-weight: 700; color: @on_surface; }\n"
      << ".admin-analytics-card { background-color: @app_card_surface; border: 1px solid @app_card_border; "
         "border-radius: 12px; padding: 16px; }\n"
      << ".admin-analytics-chart { border-radius: 12px; background-color: alpha(@primary, 0.04); }\n"
      << ".admin-analytics-legend-dot { border-radius: 6px; min-width: 12px; min-height: 12px; }\n"
      << ".admin-analytics-legend-label { font-weight: 600; color: @on_surface; }\n"
      << ".admin-analytics-insight { padding: 4px 0; }\n"
      << ".admin-analytics-insight-tile { border-radius: 8px; padding: 8px; }\n"
      << ".admin-analytics-top-row { padding: 6px 0; border-bottom: 1px solid @divider_color; }\n"
      << ".admin-analytics-rank { border-radius: 16px; font-weight: 700; }\n";
    // Connected apps: the app's name, its access line, and the assistant connector's card.
    o << ".connected-apps-name { font-weight: 600; }\n"
      << ".connected-apps-access { font-size: smaller; }\n"
      << ".connected-apps-card { background-color: @card_color; border: 1px solid @divider_color; border-radius: 12px; "
         "padding: 16px; }\n"
      << ".connected-apps-card-title { font-weight: 700; }\n"
      << ".connected-apps-url { font-family: monospace; }\n";
    // The consent page: its sheet, the heading, a scope's id under its
    // description, the return-address box and the nothing-to-do view.
    o << ".oauth-consent-sheet { padding: 8px 0; }\n"
      << ".oauth-consent-title { font-size: 18px; font-weight: 700; }\n"
      << ".oauth-consent-scope-id { font-size: smaller; color: @on_surface_variant; }\n"
      << ".oauth-consent-return { background-color: @surface_container; border-radius: 8px; padding: 12px; }\n"
      << ".oauth-consent-nothing { padding: 32px 16px; }\n";
    // The digest switches' save failure line.
    o << ".digest-settings-error { color: @error; margin: 4px 16px 8px 16px; }\n";
    // Privacy: the choice dialog's radio options.
    o << ".privacy-choice-dialog { min-width: 320px; }\n"
      << ".privacy-choice-dialog radiobutton { padding: 6px 0; }\n";
    // The application wizard: the progress line and header with its step
    // markers, the footer, the step cards and panels, the review's sections
    // and the profile preview with its interest chips.
    o << "progressbar.wizard-progress trough, progressbar.wizard-progress progress { min-height: 6px; }\n"
      << "progressbar.wizard-progress trough { background-color: alpha(@on_surface, 0.12); }\n"
      << "progressbar.wizard-progress progress { background-color: @primary; }\n"
      << ".wizard-progress-header { padding: 16px 16px 0 16px; }\n"
      << ".wizard-marker { border-radius: 6px; min-height: 12px; background-color: alpha(@outline, 0.3); "
         "transition: background-color 300ms ease-in-out; }\n"
      << ".wizard-marker.reached { background-color: @primary; }\n"
      << ".wizard-step-title { font-size: 22px; font-weight: 600; }\n"
      << ".wizard-column { padding-bottom: 24px; }\n"
      << ".wizard-footer { padding: 16px; border-top: 1px solid @outline_variant; background-color: @surface; }\n"
      << ".wizard-prompt { font-size: 16px; }\n"
      << ".wizard-heading { font-weight: 600; }\n"
      << ".wizard-required { color: @error; font-weight: 700; }\n"
      << ".wizard-muted { font-size: 12px; color: @on_surface_variant; }\n"
      // The school dashboards: the cohort grid's row lines, the export
      // sheet's chosen format, the framework's tabs and the student record.
      << ".cohort-row-subtitle { font-size: 12px; color: @on_surface_variant; }\n"
      << "radiobutton.coda-format-option { border: 1px solid transparent; border-radius: 8px; padding: 6px; }\n"
      << "radiobutton.coda-format-selected { border-color: @primary; background-color: alpha(@primary, 0.08); }\n"
      << "button.framework-tab { border: none; border-bottom: 2px solid transparent; border-radius: 0; "
         "background: none; box-shadow: none; padding: 8px 16px; color: @on_surface_variant; }\n"
      << "button.framework-tab:checked { border-bottom-color: @primary; color: @primary; font-weight: 600; }\n"
      << ".dean-small { font-size: 12px; }\n"
      << ".dean-muted { font-size: 12px; color: @on_surface_variant; }\n"
      << ".dean-caption { font-size: 12px; color: @primary; }\n"
      << ".dean-group-heading { font-weight: 600; color: @primary; }\n"
      << ".dean-heading { font-size: 16px; font-weight: 600; }\n"
      << ".dean-error { font-size: 12px; color: @error; }\n"
      << ".dean-success { color: @app_success_text; }\n"
      << ".dean-warning { color: @app_warning_text; }\n"
      << ".dean-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px; }\n"
      << ".dean-save-bar { padding: 8px 16px; border-top: 1px solid @outline_variant; }\n"
      << ".dean-chip { border-radius: 8px; padding: 2px 8px; font-size: 12px; "
         "background-color: @surface_container_high; color: @on_surface; }\n"
      << ".dean-chip.success { background-color: @app_success_container; color: @app_success_text; }\n"
      << ".dean-chip.warning { background-color: @app_warning_container; color: @app_warning_text; }\n"
      << ".wizard-caption { font-size: 12px; font-weight: 600; color: @on_surface_variant; }\n"
      << ".wizard-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 16px; "
         "background-color: @surface; }\n"
      << ".wizard-card-title { font-weight: 600; }\n"
      << ".wizard-accent { color: @primary; }\n"
      << ".wizard-success { color: @app_success; }\n"
      << ".wizard-error-panel { border-radius: 8px; padding: 12px; background-color: @error_container; "
         "color: @on_error_container; }\n"
      << ".wizard-outlined-panel { border: 1px solid @outline_variant; border-radius: 12px; padding: 16px; }\n"
      << ".wizard-lock-notice { border-radius: 8px; padding: 8px 12px; background-color: alpha(@primary, 0.08); }\n"
      << ".wizard-terms-sentence { font-size: 14px; color: @on_surface_variant; }\n"
      << ".wizard-terms-sentence link { color: @primary; }\n"
      << ".wizard-program-card { border: 1px solid @outline_variant; border-radius: 8px; padding: 4px 4px 4px 12px; }\n"
      << "button.wizard-leave label { color: @error; }\n"
      << ".wizard-review-section { border: 1px solid @outline_variant; border-radius: 12px; padding: 16px; }\n"
      << ".wizard-section-title { color: @primary; font-weight: 600; }\n"
      << ".wizard-review-value { font-weight: 600; }\n"
      << ".wizard-review-note { border-radius: 8px; padding: 8px 12px; background-color: alpha(@primary, 0.08); }\n"
      << ".wizard-preview-card { border: 1px solid @outline_variant; border-radius: 16px; padding: 24px; "
         "background-color: @surface; }\n"
      << ".wizard-preview-photo { border-radius: 50px; border: 3px solid @surface; "
         "box-shadow: 0 2px 6px alpha(@shadow, 0.25); "
         "background-image: linear-gradient(135deg, @primary_container, @primary); color: @on_primary; }\n"
      << ".wizard-preview-name { font-size: 20px; font-weight: 700; }\n"
      << ".wizard-badge { border-radius: 999px; padding: 4px 12px; background-color: @primary_container; "
         "color: @on_primary_container; font-weight: 600; }\n"
      << ".wizard-interest-chip { border-radius: 999px; padding: 4px 10px; border: 1px solid; font-size: 12px; }\n"
      << ".wizard-interest-chip.wizard-tint-blue { background-color: #e3f2fd; border-color: #90caf9; color: #0d47a1; }\n"
      << ".wizard-interest-chip.wizard-tint-green { background-color: #e8f5e9; border-color: #a5d6a7; color: #1b5e20; }\n"
      << ".wizard-interest-chip.wizard-tint-purple { background-color: #f3e5f5; border-color: #ce93d8; color: #4a148c; }\n"
      << ".wizard-interest-chip.wizard-tint-orange { background-color: #fff3e0; border-color: #ffcc80; color: #e65100; }\n"
      << ".wizard-interest-chip.wizard-tint-teal { background-color: #e0f2f1; border-color: #80cbc4; color: #004d40; }\n"
      << ".wizard-optional { font-size: 12px; color: @on_surface_variant; }\n"
      << ".wizard-npi-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 16px; "
         "background-color: @surface; }\n"
      << ".wizard-npi-value { border-radius: 8px; padding: 8px 12px; background-color: alpha(@on_surface, 0.04); }\n"
      << ".wizard-npi-text { font-weight: 500; }\n"
      << ".wizard-npi-mono { font-family: monospace; font-weight: 500; }\n"
      << ".wizard-npi-note { font-size: 12px; font-style: italic; color: @on_surface_variant; }\n"
      << "button.wizard-npi-link label { color: @primary; font-weight: 500; text-decoration-line: underline; }\n"
      << "button.wizard-text-button label { color: @primary; font-weight: 500; }\n"
      << "button.wizard-outlined-button { border: 1px solid @outline; border-radius: 20px; padding: 0 16px; }\n"
      << ".wizard-licence { border: 1px solid @outline_variant; border-radius: 8px; padding: 8px 12px; }\n"
      << ".wizard-licence-primary { border: 2px solid @primary; border-radius: 8px; padding: 8px 12px; }\n"
      << ".wizard-licence-state { border-radius: 999px; padding: 2px 8px; font-size: 12px; "
         "background-color: @primary_container; color: @on_primary_container; }\n"
      << ".npi-registry-explanation { font-size: 12px; color: @on_surface_variant; }\n"
      << "radiobutton.wizard-primary-option, radiobutton.wizard-primary-option-selected { border-radius: 8px; "
         "padding: 8px; }\n"
      << "radiobutton.wizard-primary-option-selected { background-color: alpha(@primary, 0.08); }\n"
      << ".wizard-primary-title { font-weight: 500; }\n"
      << ".wizard-primary-title-selected { font-weight: 700; color: @primary; }\n"
      << ".wizard-optional-badge { border-radius: 4px; padding: 2px 6px; font-size: 10px; font-weight: 700; "
         "background-color: alpha(@on_surface, 0.08); color: @on_surface_variant; }\n"
      << ".wizard-card.wizard-mailing-primary { border: 2px solid @primary; background-color: alpha(@primary, 0.06); }\n"
      << ".wizard-card.wizard-mailing { background-color: @surface; }\n"
      << ".wizard-filled-chip { border-radius: 999px; padding: 2px 10px; background-color: alpha(@app_success, 0.12); }\n"
      << ".wizard-chip-text { font-size: 12px; color: @app_success; }\n"
      << ".wizard-location { border: 1px solid @outline_variant; border-radius: 8px; padding: 12px; }\n"
      << ".wizard-location-selected { border: 2px solid @primary; border-radius: 8px; padding: 11px; "
         "background-color: alpha(@primary, 0.06); }\n"
      << ".wizard-saved-home { border: 1px solid @outline_variant; border-radius: 8px; padding: 8px 12px; }\n"
      << "button.wizard-remove-button .m-icon { color: @error; }\n"
      << ".wizard-warning-notice { border-radius: 8px; padding: 12px; background-color: @app_warning_container; "
         "color: @app_warning_text; }\n"
      // The network map: its overlays and card, controls, chips and list.
      << ".map-surface { background-color: @surface_container_high; border: 1px solid @outline_variant; "
         "border-radius: 16px; }\n"
      << ".map-overlay label { color: @on_surface; }\n"
      << ".map-card-bar { background-color: @surface_container_highest; border-radius: 4px; }\n"
      << ".map-card-layer { font-size: 11px; letter-spacing: 1px; color: @on_surface_variant; }\n"
      << ".map-card-title { font-size: 16px; font-weight: 500; }\n"
      << ".map-card-referral, .map-card-referral-icon { color: @primary; font-weight: 500; }\n"
      << "button.map-action-outlined { background-image: none; background-color: transparent; "
         "border: 1px solid @outline; border-radius: 20px; }\n"
      << ".map-controls { background-color: @surface; }\n"
      << "button.map-chip { border-radius: 8px; border: 1px solid @outline_variant; background-image: none; "
         "background-color: transparent; padding: 4px 10px; }\n"
      << "button.map-chip:checked { background-color: @secondary_container; border-color: @secondary_container; }\n"
      << ".map-chip-count { font-size: 11px; font-feature-settings: \"tnum\"; }\n"
      << ".map-error { color: @error; }\n"
      << "progressbar.map-progress trough, progressbar.map-progress progress { min-height: 2px; }\n"
      << "button.map-list-row { border-radius: 12px; }\n"
      << ".map-dim { font-size: 12px; color: @on_surface_variant; }\n";
    return o.str();
}

}  // namespace quorvane
