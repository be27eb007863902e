#pragma once
// The design-system gallery for the product's administrators: tokens and
// component samples in the light and the dark theme, side by side from 900
// px wide and as two tabs below, with the text colours' contrast against the
// surfaces checked. Behind the "isQuorvaneAdmin" gate.
#include <gtkmm/box.h>

#include <string>

#include "app/config/theme/color.h"
#include "app/config/theme/color_scheme.h"

namespace quorvane {

// (L1 + 0.05) / (L2 + 0.05) of the two relative luminances (WCAG 2), the
// larger over the smaller: 1 to 21. Alpha is not considered.
double contrastRatio(Color a, Color b);

// A theme's style sheet made to apply only inside widgets with the style
// class `scope`: its named colours written out, each selector prefixed.
std::string scopedThemeCss(const std::string& css, const std::string& scope);

class DesignSystemGalleryPage : public Gtk::Box {
public:
    static constexpr const char* kRouteName = "design-system";
    static constexpr int kSideBySideWidth = 900;
    static constexpr const char* kDeniedMessage = "The design system gallery is for Quorvane admins.";
    DesignSystemGalleryPage();
};

// The gallery's content without the gate (what an administrator sees).
Gtk::Widget* makeDesignSystemGalleryScaffold();

}  // namespace quorvane
