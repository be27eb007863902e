#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane::uitest {

void forEachDescendant(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& f) {
    f(root);
    if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
        std::vector<Gtk::Widget*> children;
        gtk_container_forall(
            c->gobj(), [](GtkWidget* w, gpointer data) { static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(w)); },
            &children);
        for (auto* child : children)
            if (child) forEachDescendant(*child, f);
    }
}

std::vector<std::string> labelTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    forEachDescendant(root, [&](Gtk::Widget& w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(&w); l && l->get_visible()) out.push_back(l->get_text());
    });
    return out;
}

}  // namespace quorvane::uitest
