#pragma once
// The network views in a real window over the two-member harness: a
// loopback backend, the session's real REST client and the member's store.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/views/visible_labels.h"

namespace quorvane::two_member {

class NetworkWindowTest : public TwoMemberTest {
protected:
    void SetUp() override {
        viewtest::startGtk();
        TwoMemberTest::SetUp();
    }
    void TearDown() override {
        window.reset();
        TwoMemberTest::TearDown();
    }
    // Puts `content` in the window, in place of what it showed.
    void showInWindow(Gtk::Widget& content, int width, int height) {
        if (!window) {
            window = std::make_unique<Gtk::Window>();
            window->set_default_size(width, height);
            auto* host = Gtk::make_managed<platform::OverlayHost>();
            snackbars = Gtk::make_managed<platform::SnackbarHost>();
            host->add(*snackbars);
            window->add(*host);
            platform::ProviderScope::attach(*host, *container);
            window->show_all();
        } else {
            snackbars->remove();
        }
        snackbars->add(content);
        content.show_all();
        pumpGtk();
    }
    void pumpGtk() {
        for (int i = 0; i < 40 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    bool until(const std::function<bool()>& done) {
        return settleOpen([&] {
            pumpGtk();
            return done();
        });
    }
    static bool shown(Gtk::Widget* root, const std::string& text) {
        const auto all = viewtest::visibleLabels(root);
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
};

}  // namespace quorvane::two_member
