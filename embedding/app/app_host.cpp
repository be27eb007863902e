#include "embedding/app/app_host.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "embedding/app/abi_messenger.h"
#include "platform/async/developer_lines.h"
#include "platform/async/glib_event_loop.h"
#include "platform/ui/frame_clock_binding.h"

namespace embedding {
namespace {

AppHost* gHost = nullptr;

struct NamedStep {
    std::string name;
    AppHost::ShutdownStep step;
};
std::vector<NamedStep>& shutdownSteps() {
    static auto* steps = new std::vector<NamedStep>();
    return *steps;
}

}  // namespace

void AppHost::addShutdownStep(std::string name, ShutdownStep step) {
    shutdownSteps().push_back(NamedStep{std::move(name), std::move(step)});
}

void runShutdown(uint32_t budgetMs) {
    static bool ran = false;
    if (ran || !gHost) return;
    ran = true;
    platform::GLibEventLoop& loop = *gHost->loop_;
    GMainContext* context = g_main_context_ref(loop.context());
    const gint64 deadline = g_get_monotonic_time() + gint64(budgetMs) * 1000;
    // Wakes the context when the budget is spent, so a step that never
    // answers cannot hold the program open.
    bool late = false;
    GSource* timer = g_timeout_source_new(budgetMs);
    g_source_set_callback(
        timer, [](gpointer p) -> gboolean { *static_cast<bool*>(p) = true; return G_SOURCE_REMOVE; }, &late, nullptr);
    g_source_attach(timer, context);
    auto steps = std::move(shutdownSteps());
    shutdownSteps().clear();
    for (auto& s : steps) {
        platform::Future<void> done;
        try {
            done = s.step();
        } catch (...) {
            platform::reportUnhandledError(std::current_exception(), "shutdown step");
            continue;
        }
        // Through the loop: started from one of its tasks (a quit after
        // signing out), the steps' own tasks still run meanwhile.
        while (done.valid() && !done.isReady() && !late && g_get_monotonic_time() < deadline) loop.iterate();
        if (!done.valid()) continue;
        if (!done.isReady()) {
            platform::DeveloperLines::write("[embedding] shutdown step \"" + s.name + "\" did not finish in time");
            done.ignore();
            continue;
        }
        if (done.hasError()) platform::reportUnhandledError(done.error(), "shutdown step");
    }
    g_source_destroy(timer);
    g_source_unref(timer);
    g_main_context_unref(context);
}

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
