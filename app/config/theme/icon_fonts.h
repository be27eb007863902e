#pragma once
// The three styles of the Material icon font, and how an icon name picks one
// ("error_outline", "chevron_right_rounded", "wb_sunny_outlined"). The build
// cuts each font down to the icons the source names, reached by code point
// (icon-glyphs.tsv beside them); the whole fonts stay in the bundle for a
// name the cut fonts lack. Header only: the build's font tool reads it too.
#include <string_view>
#include <utility>

namespace quorvane {

struct IconFontStyle {
    std::string_view suffix;
    // The whole font: its family, and its file in assets/icon-fonts/material-icons.
    const char* fullFamily;
    const char* fullFile;
    // The cut font: its family, and its file in assets/fonts/quorvane-icons.
    const char* bundledFamily;
    const char* bundledFile;
};

inline constexpr IconFontStyle kIconFontStyles[] = {
    {"_outlined", "Material Icons Outlined", "material-icons-outlined.ttf", "Quorvane Icons Outlined",
     "quorvane-icons-outlined.ttf"},
    {"_rounded", "Material Icons Round", "material-icons-round.ttf", "Quorvane Icons Round",
     "quorvane-icons-round.ttf"},
    {"", "Material Icons", "material-icons.ttf", "Quorvane Icons", "quorvane-icons.ttf"},
};

inline constexpr const char* kBundledIconFolder = "quorvane-icons";
inline constexpr const char* kBundledIconTable = "icon-glyphs.tsv";
inline constexpr const char* kFullIconFolder = "icon-fonts";

// The style an icon name asks for, and the glyph's name in that font.
inline std::pair<const IconFontStyle&, std::string_view> iconFontStyleOf(std::string_view name) {
    for (const IconFontStyle& style : kIconFontStyles) {
        if (style.suffix.empty()) break;
        if (name.size() > style.suffix.size() && name.substr(name.size() - style.suffix.size()) == style.suffix)
            return {style, name.substr(0, name.size() - style.suffix.size())};
    }
    return {kIconFontStyles[2], name};
}

}  // namespace quorvane
