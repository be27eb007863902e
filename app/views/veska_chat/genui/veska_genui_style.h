#pragma once
// What the assistant's cards share: their style sheet, the success colour
// of the theme's tokens (with the card's own fallback when the theme has
// none), and small label makers.
#include <gtkmm/label.h>

#include <string>

#include "app/config/theme/color.h"

namespace quorvane {

void installVeskaCardStyles();
// The theme's success text colour, `fallback` when it carries no tokens.
Color veskaSuccessColour(const Gtk::Widget& widget, Color fallback);
// Paints the widget's text (and an icon's glyph) in `colour`, again
// whenever the theme changes.
void veskaPaintWith(Gtk::Widget& widget, Color fallback, bool successToken);
Gtk::Label* veskaCardLabel(const std::string& text, const char* cssClass = nullptr, const std::string& name = "");

}  // namespace quorvane
