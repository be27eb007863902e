#pragma once
// The looks of the classic shared controls and small views that the theme's
// sheet does not carry, in the theme's colours. Installed once per screen.
#include <string>

namespace Gtk {
class Widget;
}

namespace quorvane {

void ensureSharedWidgetStyles();
// Styles one widget of its own (a colour it is given), above every sheet.
void addWidgetCss(Gtk::Widget& widget, const std::string& css);

}  // namespace quorvane
