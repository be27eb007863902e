// Every icon the application names in its source is drawable: theme names
// resolve in the icon theme the bundle runs with (or among the bundled
// icons), and Material names are ligatures of the bundled icon font. A name
// that is neither shows the broken-image icon or the name spelt out.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/config/theme/bundled_fonts.h"
#include "app/config/theme/bundled_icons.h"
#include "app/config/theme/icon_fonts.h"
#include "app/widgets/quorvane/m_icon.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

namespace fs = std::filesystem;

const fs::path kSource(QUORVANE_SOURCE_DIR);

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text of the first argument of a call whose '(' ends at `from`: up to
// the first ',' or ')' outside brackets and string literals.
std::string firstArgument(const std::string& s, std::size_t from) {
    int depth = 0;
    for (std::size_t j = from; j < s.size(); ++j) {
        const char c = s[j];
        if (c == '"') {
            for (++j; j < s.size() && s[j] != '"'; ++j)
                if (s[j] == '\\') ++j;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0) return s.substr(from, j - from);
        } else if (c == ',' && depth == 0) {
            return s.substr(from, j - from);
        }
    }
    return {};
}

// Name -> the first file naming it.
using Names = std::map<std::string, std::string>;

// The string literals among the first arguments of the calls `call` matches.
void addCallLiterals(Names& out, const std::string& text, const std::string& file, const std::regex& call) {
    static const std::regex literal(R"re("([^"\\]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        std::string arg = firstArgument(text, std::size_t(it->position() + it->length()));
        // Of `cond ? "a" : "b"` only the branches are names.
        if (const auto q = arg.find(" ? "); q != std::string::npos) arg = arg.substr(q + 3);
        for (auto l = std::sregex_iterator(arg.begin(), arg.end(), literal); l != std::sregex_iterator(); ++l)
            out.emplace((*l)[1].str(), file);
    }
}

struct SourceNames {
    Names theme;
    Names material;
};

SourceNames namesInSource() {
    static const std::regex themeCall(R"((?:from_icon_name|set_icon_name|Gtk::Image>)\s*\()");
    static const std::regex symbolic(R"re("([a-z][a-z0-9]*(?:-[a-z0-9]+)*-symbolic)")re");
    static const std::regex materialCall(R"((?:MIcon>|MIcon|setIcon)\s*\()");
    SourceNames found;
    for (const char* root : {"app", "shell", "platform", "plugins"}) {
        if (!fs::exists(kSource / root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSource / root)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string text = readFile(entry.path());
            const std::string file = fs::relative(entry.path(), kSource).string();
            for (auto it = std::sregex_iterator(text.begin(), text.end(), symbolic); it != std::sregex_iterator(); ++it)
                found.theme.emplace((*it)[1].str(), file);
            addCallLiterals(found.theme, text, file, themeCall);
            addCallLiterals(found.material, text, file, materialCall);
        }
    }
    found.material.erase("");
    return found;
}

// Looked up as a GtkImage looks its icon up (no generic fallback).
bool inIconTheme(const std::string& name) {
    GtkIconInfo* info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), name.c_str(), 16,
                                                   GTK_ICON_LOOKUP_USE_BUILTIN);
    if (!info) return false;
    g_object_unref(info);
    return true;
}

// How many glyphs the bundled icon font draws for `name`: one when the name
// is one of its ligatures.
int glyphsFor(const std::string& name) {
    const auto [family, glyph] = MIcon::fontAndGlyph(name);
    return uitest::glyphsDrawn(family, glyph);
}

}  // namespace

TEST(IconNames, TheScanFindsTheNamesTheAppKnowsItUses) {
    const auto names = namesInSource();
    // Guards the scan itself: names passed in ternaries and plain calls.
    for (const char* name : {"go-next-symbolic", "window-close-symbolic", "image-missing"})
        EXPECT_TRUE(names.theme.count(name)) << name;
    for (const char* name : {"location_on", "checklist", "edit"}) EXPECT_TRUE(names.material.count(name)) << name;
}

TEST(IconNames, EveryThemeIconNameResolvesInTheIconTheme) {
    uitest::ensureGtk();
    ASSERT_TRUE(BundledIcons::install());
    const auto names = namesInSource();
    for (const auto& [name, file] : names.theme) EXPECT_TRUE(inIconTheme(name)) << name << " (" << file << ")";
}

TEST(IconNames, EveryMaterialIconNameIsAGlyphOfTheIconFont) {
    uitest::ensureGtk();
    ASSERT_EQ(glyphsFor("edit"), 1) << "the bundled icon font is not registered";
    ASSERT_GT(glyphsFor("no_such_icon_name"), 1);
    const auto names = namesInSource();
    for (const auto& [name, file] : names.material) {
        EXPECT_EQ(glyphsFor(name), 1) << name << " (" << file << ")";
        // Cut into the bundled fonts by the build, not left to the whole ones.
        EXPECT_TRUE(BundledFonts::iconCodePoint(name)) << name << " (" << file << ")";
    }
}

namespace {

// `text` in `family` at 24 px, black on white, as an icon is drawn.
std::vector<unsigned char> drawn(const std::string& family, const std::string& text) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 40, 40);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    cr->set_source_rgb(0, 0, 0);
    PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
    PangoFontDescription* font = pango_font_description_from_string((family + " 24px").c_str());
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), -1);
    cr->move_to(8, 8);
    pango_cairo_show_layout(cr->cobj(), layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    surface->flush();
    const unsigned char* data = surface->get_data();
    return {data, data + surface->get_stride() * surface->get_height()};
}

}  // namespace

// The cut fonts draw each icon exactly as the whole font's ligature does, in
// each style; a name they lack is drawn by the whole font all the same.
TEST(IconNames, TheBundledIconsDrawAsTheWholeFontDoes) {
    uitest::ensureGtk();
    for (const char* name : {"favorite", "favorite_border", "close_rounded", "add_comment_outlined", "no_such_icon_name"}) {
        const auto [family, glyph] = MIcon::fontAndGlyph(name);
        const auto [style, whole] = iconFontStyleOf(name);
        ASSERT_TRUE(BundledFonts::registerWholeIconFonts());
        const auto reference = drawn(style.fullFamily, std::string(whole));
        EXPECT_EQ(drawn(family, glyph), reference) << name;
        if (std::string(name) != "no_such_icon_name") {
            EXPECT_EQ(family, style.bundledFamily) << name;
            EXPECT_NE(std::count(reference.begin(), reference.end(), 0xFF), std::ptrdiff_t(reference.size())) << name;
        }
    }
}
