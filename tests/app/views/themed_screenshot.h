#pragma once
// Screenshots in both themes and the texts a person would read, for the
// case photo tests.
#include <atk/atk.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config/theme/theme_style.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::viewtest {

// Light, then dark ("<name>-dark"), for a person to look at; light again after.
inline void shotLightAndDark(Gtk::Window& window, platform::TestEventLoop& loop, const std::string& name) {
    ThemeStyle::instance().apply(Brightness::light, false);
    paintFrames(window, loop, 2);
    screenshotIfAsked(window, name);
    if (!std::getenv("QUORVANE_SCREENSHOT_DIR")) return;
    ThemeStyle::instance().apply(Brightness::dark, false);
    paintFrames(window, loop, 2);
    screenshotIfAsked(window, name + "-dark");
    ThemeStyle::instance().apply(Brightness::light, false);
    paintFrames(window, loop, 1);
}

inline std::string accessibleName(Gtk::Widget& w) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}

// Every shown label text under `root`, in tree order.
inline void labelsUnder(Gtk::Widget* root, std::vector<std::string>& out) {
    if (!root || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) labelsUnder(child, out);
}

inline bool hasLabel(Gtk::Widget* root, const std::string& text) {
    std::vector<std::string> all;
    labelsUnder(root, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace quorvane::viewtest
