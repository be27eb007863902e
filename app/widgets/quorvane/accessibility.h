#pragma once
// What each design-system component tells assistive technology, through
// ATK: its role, its name, extra states (selectable, selected), whether it
// is a live region, and whether it is left out (a child whose parent already
// says everything).
#include <functional>
#include <string>

#include <atk/atk.h>

namespace Gtk {
class Widget;
}

namespace quorvane::a11y {

void setRole(Gtk::Widget& widget, AtkRole role);
void setName(Gtk::Widget& widget, const std::string& name);
void setDescription(Gtk::Widget& widget, const std::string& description);
// Names a drop-down and the button inside it that Tab lands on.
void nameDropDown(Gtk::Widget& dropDown, const std::string& name);
// The stable key of a control: its widget name and its accessible id, so
// tests and assistive tools find it by the same text.
void setKey(Gtk::Widget& widget, const std::string& key);
// Left out of what is announced: no role of its own, no name.
void exclude(Gtk::Widget& widget);
// A label that draws an icon font's glyph: left out, and a control around
// it that would be named by its text is named by its tooltip instead.
void markIconGlyph(Gtk::Widget& widget);
// The name of an entry's primary icon (set there first), which the toolkit
// reads out by its icon name otherwise.
void nameEntryIcon(Gtk::Widget& entry, const std::string& name);
// Nodes whose widget is gone, still asked about by assistive technology
// that keeps them, answer as defunct rather than failing inside the
// toolkit. Once, before such widgets are made.
void guardReleasedNodes();
// One node for assistive technology: `widget` is read as `name`, and its
// children are only the controls inside it (buttons, progress bars), so
// the labels, icons and pictures inside are not read on their own.
void merge(Gtk::Widget& widget, const std::string& name);
// What assistive technology's "click" of a control that is no button does
// (none: no action); a button's own click needs nothing.
void setClickAction(Gtk::Widget& widget, std::function<void()> click);
// Reports selectable/selected; `selectable` false removes both states.
void setSelection(Gtk::Widget& widget, bool selectable, bool selected);
// Reports an expandable control and whether what it opens is open.
void setExpanded(Gtk::Widget& widget, bool expanded);
// Reports a check box (a control whose state its owner keeps) and whether
// it is checked.
void setChecked(Gtk::Widget& widget, bool checked);
// Marks a live region: its content is announced when it appears or changes.
void setLiveRegion(Gtk::Widget& widget, bool live = true);
// Names the region `text` and tells assistive technology it changed (a
// live region does the telling itself when shown).
void announce(Gtk::Widget& widget, const std::string& text);

}  // namespace quorvane::a11y
