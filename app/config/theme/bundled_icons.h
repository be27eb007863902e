#pragma once
// Icons the program ships itself, as symbolic PNGs in the bundle's
// "assets/icons". The theme's busy spinner is an SVG, and drawing one SVG
// loads librsvg and libxml2 for the life of the process (about 7 MB
// resident); the bundled ring takes its place, coloured by the widget's CSS
// colour as the theme's was.
#include <string>

namespace quorvane {

class BundledIcons {
public:
    // "assets/icons" of the bundle; empty when there is no assets folder.
    static std::string iconDirectory();
    // Makes the bundled icons findable and points every spinner at the
    // bundled ring. False, and the theme's spinner kept, when the ring is
    // missing or there is no display. Once per process; later calls answer
    // the first one's result.
    static bool install();
};

}  // namespace quorvane
