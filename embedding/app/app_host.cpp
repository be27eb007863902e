#include "embedding/app/app_host.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "embedding/app/abi_messenger.h"
#include "platform/async/glib_event_loop.h"
#include "platform/ui/frame_clock_binding.h"

namespace embedding {
namespace {

AppHost* gHost = nullptr;

}  // namespace

AppHost& AppHost::instance() {
    if (!gHost) throw std::logic_error("the application entry point has not run");
    return *gHost;
}

AppHost* AppHost::instanceOrNull() { return gHost; }

int runEntryPoint(const QvEntryArgs* args, void (*main)()) {
    if (!args || args->abi_version != QV_ABI_VERSION || gHost) return 2;
    Gtk::Main::init_gtkmm_internals();

    // Everything here lives as long as the process.
    auto* host = new AppHost();
    for (uint32_t i = 0; i < args->argc && args->argv && args->argv[i]; ++i) host->arguments_.emplace_back(args->argv[i]);
    host->view_ = args->view;
    if (host->view_) g_object_add_weak_pointer(G_OBJECT(host->view_), reinterpret_cast<gpointer*>(&host->view_));
    host->dataDir_ = args->data_dir ? args->data_dir : "";
    host->loop_ = new platform::GLibEventLoop();
    if (args->view) new platform::FrameClockBinding(*host->loop_, args->view);
    host->messenger_ = new AbiMessenger(args, *host->loop_);
    BinaryMessenger::setInstance(host->messenger_);
    gHost = host;

    try {
        if (main) main();
    } catch (...) {
        platform::reportUnhandledError(std::current_exception(), "entry point");
        return 1;
    }
    return 0;
}

}  // namespace embedding
