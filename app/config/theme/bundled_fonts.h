#pragma once
// The fonts shipped with the application, registered for this process only
// (never installed for the user), and their licence texts.
#include <optional>
#include <string>

namespace quorvane {

class BundledFonts {
public:
    // The folder that holds the font files and the licence texts
    // ("assets/fonts" of the bundle); QUORVANE_ASSETS_DIR overrides the
    // assets folder.
    static std::string fontDirectory();
    // The bundle's "assets" folder (fonts, licences, icons); empty when
    // there is none.
    static std::string assetsDirectory();
    // Adds every font under fontDirectory() to the process's font set. True
    // when the folder exists and fontconfig took it.
    static bool registerWithFontconfig();
    // The code point of an icon name ("error_outline", "close_rounded") in
    // the bundled icon fonts; nothing for a name they lack.
    static std::optional<char32_t> iconCodePoint(const std::string& name);
    // Adds the whole icon fonts, for a name the bundled ones lack; once.
    static bool registerWholeIconFonts();
    // An asset read as text, e.g. "assets/fonts/OFL-Geist.txt"; cached.
    // Nothing when it cannot be read.
    static std::optional<std::string> readAssetText(const std::string& assetPath);
};

}  // namespace quorvane
