#pragma once
// What the assistant's cards share: their style sheet, the success colour
// of the theme's tokens (with the card's own fallback when the theme has
// none), and small label makers.
#include <gtkmm/label.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "app/config/theme/color.h"

namespace quorvane {

void installVeskaCardStyles();
// The theme's success text colour, `fallback` when it carries no tokens.
Color veskaSuccessColour(const Gtk::Widget& widget, Color fallback);
// Paints the widget's text (and an icon's glyph) in `colour`, again
// whenever the theme changes.
void veskaPaintWith(Gtk::Widget& widget, Color fallback, bool successToken);
// The first of the theme's named colours that it defines, `fallback` when
// none is.
Color veskaThemeColour(Gtk::Widget& widget, std::initializer_list<const char*> names, Color fallback);
// A small rounded label of an icon and a text, in `colour` (the success
// token's when `successToken`) or, without one, in the muted colour.
Gtk::Widget* veskaCardChip(const std::string& icon, const std::string& text, const std::string& key,
                           std::optional<Color> colour = std::nullopt, bool successToken = false);
Gtk::Label* veskaCardLabel(const std::string& text, const char* cssClass = nullptr, const std::string& name = "");
// An error line in the error colour, a live region, hidden until set.
void veskaErrorLabel(Gtk::Label& label, const std::string& key);
// Shows the message (told once per new sentence) or hides the line.
void veskaShowError(Gtk::Label& label, const std::optional<std::string>& message);

}  // namespace quorvane
