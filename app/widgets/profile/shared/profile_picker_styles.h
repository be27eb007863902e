#pragma once
// The look the profile pickers share: bordered headers and lists, the
// required and optional marks, chosen rows and the interest chips; and the
// small builders of those pieces.
#include <string>

namespace Gtk {
class Box;
class Label;
class Widget;
}  // namespace Gtk

namespace quorvane {

void ensureProfilePickerStyles();

// `text` followed by " *" in the error colour when `required`, by
// " (optional)" in a small muted style when `optionalMark`.
Gtk::Box* profilePickerHeading(const std::string& text, bool required, bool optionalMark = false);
Gtk::Label* profilePickerLine(const std::string& text, const char* cssClass);

}  // namespace quorvane
