#pragma once
// A window showing a page under an overlay host (dialogs, sheets) and a
// snackbar host, in a container's scope: how the app's shell holds a page;
// and what page tests ask of it: the one control of a key, pressing it,
// whether a text is shown.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/views/view_test_support.h"

#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane::viewtest {

struct HostedWindow {
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
};

inline HostedWindow hostedWindow(platform::ProviderContainer& container, Gtk::Widget& content, int width, int height) {
    HostedWindow out;
    out.window = std::make_unique<Gtk::Window>();
    out.window->set_default_size(width, height);
    auto* overlays = Gtk::make_managed<platform::OverlayHost>();
    out.snacks = Gtk::make_managed<platform::SnackbarHost>();
    out.snacks->add(content);
    overlays->add(*out.snacks);
    out.window->add(*overlays);
    platform::ProviderScope::attach(*out.window, container);
    out.window->show_all();
    return out;
}

// The one shown widget of that key under `root`; a failure when there is
// none or more than one.
inline Gtk::Widget* onlyOne(Gtk::Widget* root, const std::string& key) {
    auto found = findAll(root, key);
    EXPECT_EQ(found.size(), 1u) << key;
    return found.empty() ? nullptr : found.front();
}

// Presses the one button of that key, then lets the loop settle.
inline void pressOnly(Gtk::Widget* root, platform::TestEventLoop& loop, const std::string& key) {
    if (auto* b = dynamic_cast<Gtk::Button*>(onlyOne(root, key))) b->clicked();
    settle(loop);
}

// The texts of the shown labels under `w`, the visible page of each stack only.
inline void shownTexts(Gtk::Widget* w, std::vector<std::string>& out) {
    if (!w || !w->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(w); l && !l->get_text().empty()) out.push_back(l->get_text());
    if (auto* stack = dynamic_cast<Gtk::Stack*>(w)) {
        shownTexts(stack->get_visible_child(), out);
        return;
    }
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (auto* child : c->get_children()) shownTexts(child, out);
}

inline bool showsText(Gtk::Widget* w, const std::string& text) {
    std::vector<std::string> texts;
    shownTexts(w, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace quorvane::viewtest
