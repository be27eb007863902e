#include "app/config/theme/bundled_fonts.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "app/config/theme/icon_fonts.h"
#include "app/config/theme/text_theme.h"

namespace quorvane {

namespace {

std::string moduleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || !info.dli_fname) return {};
    gchar* dir = g_path_get_dirname(info.dli_fname);
    std::string out = dir;
    g_free(dir);
    return out;
}

bool isDir(const std::string& p) { return !p.empty() && g_file_test(p.c_str(), G_FILE_TEST_IS_DIR); }

// The bundle's "data" folder holds "assets"; the library lives in "lib" beside it.
std::string assetsRoot() {
    if (const char* env = g_getenv("QUORVANE_ASSETS_DIR"); env && *env) return env;
    const std::string mod = moduleDirectory();
    if (!mod.empty()) {
        const std::string beside = mod + "/../data/assets";
        if (isDir(beside)) return beside;
    }
#ifdef QUORVANE_DEV_ASSETS_DIR
    return QUORVANE_DEV_ASSETS_DIR;
#else
    return {};
#endif
}

std::mutex g_assetMutex;
std::map<std::string, std::optional<std::string>> g_assetCache;

// What the icon fonts lack (capitals, punctuation) comes from the text
// font rather than the system's. Pango measures every font it lays out by
// a sample sentence in that font alone, and that sentence is mostly not in
// an icon font: the system's sans-serif was loaded for it, half a megabyte
// resident, while the text font is loaded anyway.
void fallBackFromIconsToText() {
    std::string rules = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const IconFontStyle& style : kIconFontStyles)
        for (const char* icons : {style.bundledFamily, style.fullFamily})
            rules += std::string("<match target=\"pattern\"><test name=\"family\"><string>") + icons +
                     "</string></test><edit name=\"family\" mode=\"append\" binding=\"strong\"><string>" +
                     kSansFamily + "</string></edit></match>\n";
    rules += "</fontconfig>\n";
    FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse);
}

}  // namespace

std::string BundledFonts::assetsDirectory() { return assetsRoot(); }

std::string BundledFonts::fontDirectory() {
    const std::string root = assetsRoot();
    return root.empty() ? std::string() : root + "/fonts";
}

namespace {

// Adds the fonts under `dir` to the process's font set; `before` runs once
// they are in, ahead of the font map learning of them (a font map made
// before would not see them).
bool addFontFolder(const std::string& dir, void (*before)() = nullptr) {
    if (!isDir(dir) || !FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir.c_str()))) return false;
    if (before) before();
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    return true;
}

}  // namespace

bool BundledFonts::registerWithFontconfig() { return addFontFolder(fontDirectory(), fallBackFromIconsToText); }

bool BundledFonts::registerWholeIconFonts() {
    static const bool registered = [] {
        const std::string root = assetsRoot();
        return !root.empty() && addFontFolder(root + "/" + kFullIconFolder);
    }();
    return registered;
}

std::optional<char32_t> BundledFonts::iconCodePoint(const std::string& name) {
    static const std::unordered_map<std::string, char32_t> points = [] {
        std::unordered_map<std::string, char32_t> out;
        const auto text = readAssetText(std::string("assets/fonts/") + kBundledIconFolder + "/" + kBundledIconTable);
        if (!text) return out;
        std::size_t at = 0;
        while (at < text->size()) {
            std::size_t end = text->find('\n', at);
            if (end == std::string::npos) end = text->size();
            const std::size_t tab = text->find('\t', at);
            if (tab != std::string::npos && tab < end)
                out.emplace(text->substr(at, tab - at),
                            static_cast<char32_t>(std::strtoul(text->substr(tab + 1, end - tab - 1).c_str(), nullptr, 16)));
            at = end + 1;
        }
        return out;
    }();
    const auto it = points.find(name);
    if (it == points.end() || it->second == 0) return std::nullopt;
    return it->second;
}

std::optional<std::string> BundledFonts::readAssetText(const std::string& assetPath) {
    std::lock_guard lock(g_assetMutex);
    if (auto it = g_assetCache.find(assetPath); it != g_assetCache.end()) return it->second;
    std::optional<std::string> result;
    // Asset names are ours ("assets/..."); nothing that climbs out is read.
    if (assetPath.rfind("assets/", 0) == 0 && assetPath.find("..") == std::string::npos) {
        const std::string root = assetsRoot();
        if (!root.empty()) {
            const std::string path = root + "/" + assetPath.substr(7);
            gchar* contents = nullptr;
            gsize length = 0;
            if (g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
                result = std::string(contents, length);
                g_free(contents);
            }
        }
    }
    g_assetCache[assetPath] = result;
    return result;
}

}  // namespace quorvane
