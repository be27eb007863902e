#pragma once
// Runs native plug-ins in the test process: the native messenger, the
// application's messenger over the C boundary, and (when asked) a real
// window holding a view widget.
#include <gtk/gtk.h>

#include <chrono>
#include <memory>

#include "embedding/app/abi_messenger.h"
#include "embedding/native/messenger.h"
#include "embedding/native/plugin_registry.h"
#include "platform/async/glib_event_loop.h"

class PluginHarness {
public:
    explicit PluginHarness(bool withWindow) {
        native->fillAbi(abi);
        app = std::make_unique<embedding::AbiMessenger>(&abi, loop);
        if (withWindow) {
            gtk_init_check(nullptr, nullptr);
            window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
            view = gtk_event_box_new();
            gtk_container_add(GTK_CONTAINER(window), view);
            gtk_widget_show_all(window);
            waitUntil([&] { return gtk_widget_get_mapped(window); });
        }
        registrar = std::make_shared<embedding::PluginRegistrar>("test", native, view);
    }
    ~PluginHarness() {
        native->shutdown();
        if (window) gtk_widget_destroy(window);
        for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    }

    // Runs the main loop until `done()` or the limit; true when done.
    template <class F>
    bool waitUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
        guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
        g_source_remove(wake);
        return done();
    }

    template <class T>
    bool settle(const platform::Future<T>& f, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return waitUntil([&] { return f.isReady(); }, limit);
    }

    platform::GLibEventLoop loop;
    std::shared_ptr<embedding::Messenger> native = embedding::Messenger::create();
    QvEntryArgs abi{};
    std::unique_ptr<embedding::AbiMessenger> app;
    GtkWidget* window = nullptr;
    GtkWidget* view = nullptr;
    std::shared_ptr<embedding::PluginRegistrar> registrar;
};
