#pragma once
// Looking into built widget trees: by name, as a structural dump, and the
// accessible names and link counts a screen reader would get.
#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "tests/app/views/view_test_support.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::testing {

inline void widgetsNamed(Gtk::Widget* w, const std::string& name, std::vector<Gtk::Widget*>& out) {
    if (!w) return;
    if (w->get_name() == name) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) widgetsNamed(child, name, out);
}

inline std::vector<Gtk::Widget*> widgetsNamed(Gtk::Widget* root, const std::string& name) {
    std::vector<Gtk::Widget*> out;
    widgetsNamed(root, name, out);
    return out;
}

inline std::vector<Gtk::Label*> labelsUnder(Gtk::Widget* root) {
    std::vector<Gtk::Label*> out;
    std::vector<Gtk::Widget*> stack{root};
    while (!stack.empty()) {
        Gtk::Widget* w = stack.back();
        stack.pop_back();
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l);
        if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
            auto children = c->get_children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
    return out;
}

// Type, name and label markup of every widget, depth first.
inline void dumpTree(Gtk::Widget* w, int depth, std::string& out) {
    out += std::string(depth * 2, ' ') + G_OBJECT_TYPE_NAME(w->gobj()) + " " + w->get_name();
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out += " [" + l->get_label() + "]";
    out += "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) dumpTree(child, depth + 1, out);
}

inline std::string dumpTree(Gtk::Widget* w) {
    std::string out;
    dumpTree(w, 0, out);
    return out;
}

inline std::string accessibleName(Gtk::Widget& w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
    return n ? n : "";
}

inline AtkRole accessibleRole(Gtk::Widget& w) { return atk_object_get_role(gtk_widget_get_accessible(w.gobj())); }

inline int linkCount(Gtk::Label& label) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(label.gobj()));
    return ATK_IS_HYPERTEXT(a) ? atk_hypertext_get_n_links(ATK_HYPERTEXT(a)) : 0;
}

// Writes <name>_light.png and <name>_dark.png when screenshots are asked for.
inline void screenshotsLightAndDark(Gtk::Window& window, platform::TestEventLoop& loop, const std::string& name,
                                    const std::function<void()>& pump) {
    GtkSettings* settings = gtk_settings_get_default();
    for (bool dark : {false, true}) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
        pump();
        quorvane::viewtest::settle(loop);
        quorvane::viewtest::screenshotIfAsked(window, name + (dark ? "_dark" : "_light"));
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

}  // namespace quorvane::testing
