#pragma once
// Finding the application wizard and its keyed controls in a window, for
// the wizard's window tests and its journey.
#include <gtkmm/widget.h>

#include <string>

#include "app/views/registration/application_wizard/application_wizard_page.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::wizardtest {

// The shown control under `root` with that key, else none.
inline Gtk::Widget* keyedIn(Gtk::Widget* root, const std::string& key) {
    for (Gtk::Widget* w : viewtest::findAll(root, key))
        if (w->get_mapped()) return w;
    return nullptr;
}

// The wizard page shown under `root`, else none.
inline ApplicationWizardPage* shownWizard(Gtk::Widget* root) {
    for (Gtk::Widget* w : viewtest::findAll(root, "applicationWizard.scaffold"))
        if (auto* p = dynamic_cast<ApplicationWizardPage*>(w); p && p->get_mapped()) return p;
    return nullptr;
}

}  // namespace quorvane::wizardtest
