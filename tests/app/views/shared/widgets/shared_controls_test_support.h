#pragma once
// A window on the test display for the shared controls, found by name.
#include <gtkmm/box.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <initializer_list>
#include <memory>

#include "app/config/theme/theme_style.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::sharedcontrolstest {

inline std::string accessibleName(Gtk::Widget& w) {
    const char* n = atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())));
    return n ? n : "";
}

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
    }
    void show(Gtk::Widget& content, int width = 480, int height = 600) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(content);
        window->show_all();
        settle();
    }
    void showColumn(std::initializer_list<Gtk::Widget*> widgets, int width = 480) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        for (auto* w : widgets) box->pack_start(*w, Gtk::PACK_SHRINK);
        show(*box, width);
    }
    void settle(int rounds = 6) { viewtest::settle(loop, rounds); }
    Gtk::Widget* find(const std::string& name, bool visibleOnly = true) {
        auto all = viewtest::findAll(window.get(), name, visibleOnly);
        return all.empty() ? nullptr : all.front();
    }
    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace quorvane::sharedcontrolstest
