#pragma once
// The look of the profile's About, Career and facts sections, installed
// once on the screen.
#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace quorvane {

void ensureProfileSectionStyles();
void profileAddClass(Gtk::Widget& widget, const std::string& cssClass);
// A left-aligned wrapping label with the given style classes.
Gtk::Label* profileLabel(const std::string& text, const std::string& classes = "");
// A semibold title announced as a heading.
Gtk::Label* profileHeading(const std::string& text, const std::string& classes = "title-medium");

}  // namespace quorvane
