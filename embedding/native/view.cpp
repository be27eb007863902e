#include "embedding/native/view.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <thread>

#include "embedding/native/messenger.h"
#include "embedding/native/project.h"
#include "embedding/native/loader_tables.h"

namespace embedding {
namespace {
constexpr const char* kViewKey = "quorvane-view";
// The window is not painted until the application gives the view its
// content: its first frame is then the application's first page, not an
// empty window drawn just before it (on the way to that page a whole-window
// frame costs the X server tens of milliseconds). A start that takes longer
// paints the empty window after this long.
constexpr guint kHoldFirstPaintMs = 500;

// Whether a library loaded ahead of the others (a preloaded one, a
// sanitizer's runtime) may stand in for functions of the libraries the
// application library needs.
bool somethingInterposes() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && *preload) return true;
    if (g_file_test("/etc/ld.so.preload", G_FILE_TEST_EXISTS)) return true;
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!libc) return true;
    const bool ownAllocator = dlsym(libc, "malloc") == dlsym(RTLD_DEFAULT, "malloc");
    dlclose(libc);
    return !ownAllocator;
}

// The application library's dependencies (gtkmm, protobuf, libcurl...) bind
// their symbols among themselves first: each lookup then skips the hundred
// libraries of the program loaded before them, which define none of those
// symbols. Where something interposes, symbols bind in the usual order so
// that it still stands in.
int appLibraryFlags() {
    return RTLD_NOW | RTLD_LOCAL | (somethingInterposes() ? 0 : RTLD_DEEPBIND);
}
}  // namespace

View::View(const std::shared_ptr<Project>& project)
    : appLibraryPath_(project->appLibraryPath()),
      dataPath_(project->dataPath()),
      arguments_(project->entryPointArguments()),
      messenger_(Messenger::create()) {
    widget_ = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(widget_), FALSE);
    // The view holds the keyboard focus only until the application gives it
    // content: a focusable container keeps Tab for itself and never lets the
    // focus move on to the controls inside it.
    gtk_widget_set_can_focus(widget_, TRUE);
    g_signal_connect(widget_, "add", G_CALLBACK(+[](GtkContainer* view, GtkWidget*, gpointer) {
                         GtkWidget* w = GTK_WIDGET(view);
                         if (View* self = fromWidget(w)) self->releaseFirstPaint();
                         if (!gtk_widget_get_can_focus(w)) return;
                         gtk_widget_set_can_focus(w, FALSE);
                         GtkWidget* top = gtk_widget_get_toplevel(w);
                         if (GTK_IS_WINDOW(top) && gtk_window_get_focus(GTK_WINDOW(top)) == w)
                             gtk_window_set_focus(GTK_WINDOW(top), nullptr);
                     }),
                     nullptr);
    gtk_widget_set_hexpand(widget_, TRUE);
    gtk_widget_set_vexpand(widget_, TRUE);
    g_object_set_data_full(G_OBJECT(widget_), kViewKey, this, [](gpointer p) { delete static_cast<View*>(p); });
    g_signal_connect(widget_, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<View*>(self)->scheduleStart();
                     }),
                     this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* view = static_cast<View*>(self);
                         view->releaseFirstPaint();
                         view->shutdown();
                         view->messenger_->shutdown();
                     }),
                     this);
}

View::~View() = default;

void View::shutdown(uint32_t budgetMs) {
    if (shutDown_) return;
    shutDown_ = true;
    if (started_ && shutdown_) shutdown_(budgetMs);
}

View* View::create(const std::shared_ptr<Project>& project) { return new View(project); }

View* View::fromWidget(GtkWidget* widget) {
    return static_cast<View*>(g_object_get_data(G_OBJECT(widget), kViewKey));
}

std::shared_ptr<PluginRegistrar> View::registrarForPlugin(const std::string& name) {
    pluginNames_.push_back(name);
    return std::make_shared<PluginRegistrar>(name, messenger_, widget_);
}

void View::holdFirstPaint() {
    GtkWidget* top = gtk_widget_get_toplevel(widget_);
    GdkWindow* window = GTK_IS_WINDOW(top) ? gtk_widget_get_window(top) : nullptr;
    if (!window || gtk_bin_get_child(GTK_BIN(widget_))) return;
    heldWindow_ = GDK_WINDOW(g_object_ref(window));
    gdk_window_freeze_updates(heldWindow_);
    g_object_ref(widget_);
    holdTimer_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kHoldFirstPaintMs,
        [](gpointer p) -> gboolean {
            if (View* view = fromWidget(static_cast<GtkWidget*>(p))) {
                view->holdTimer_ = 0;
                view->releaseFirstPaint();
            }
            return G_SOURCE_REMOVE;
        },
        widget_, g_object_unref);
}

void View::releaseFirstPaint() {
    if (holdTimer_) {
        g_source_remove(holdTimer_);
        holdTimer_ = 0;
    }
    if (!heldWindow_) return;
    gdk_window_thaw_updates(heldWindow_);
    g_object_unref(heldWindow_);
    heldWindow_ = nullptr;
}

void View::scheduleStart() {
    if (startScheduled_) return;
    startScheduled_ = true;
    holdFirstPaint();
    // After the shell finished activation (plug-ins registered), before the
    // first layout and paint.
    g_object_ref(widget_);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer p) -> gboolean {
            auto* widget = static_cast<GtkWidget*>(p);
            if (View* view = fromWidget(widget)) view->start();
            return G_SOURCE_REMOVE;
        },
        widget_, g_object_unref);
}

void View::start() {
    void* library = dlopen(appLibraryPath_.c_str(), appLibraryFlags());
    if (!library) {
        g_warning("[embedding] cannot load the application library: %s", dlerror());
        releaseFirstPaint();
        return;
    }
    // The application library and the libraries it brought in are
    // relocated now, all of them: the loader is done with its tables. Giving
    // them back takes some milliseconds, off the way to the first page.
    std::thread(releaseLoaderTables).detach();
    // The library stays loaded for the life of the process: its code may
    // still be referenced by callbacks after the view goes.
    auto entry = reinterpret_cast<QvEntryPointFn>(dlsym(library, QV_ENTRY_POINT_SYMBOL));
    if (!entry) {
        g_warning("[embedding] the application library has no entry point %s", QV_ENTRY_POINT_SYMBOL);
        releaseFirstPaint();
        return;
    }
    for (const auto& a : arguments_) argv_.push_back(a.c_str());
    argv_.push_back(nullptr);

    // The application may keep calling through these for as long as the
    // process lives, so they are never freed.
    auto* keepMessenger = new std::shared_ptr<Messenger>(messenger_);
    (void)keepMessenger;
    abi_ = new QvEntryArgs{};
    abi_->abi_version = QV_ABI_VERSION;
    abi_->argc = static_cast<uint32_t>(arguments_.size());
    abi_->argv = g_strdupv(const_cast<gchar**>(argv_.data()));
    abi_->view = widget_;
    abi_->data_dir = g_strdup(dataPath_.c_str());
    messenger_->fillAbi(*abi_);

    shutdown_ = reinterpret_cast<QvShutdownFn>(dlsym(library, QV_SHUTDOWN_SYMBOL));
    int status = entry(abi_);
    if (status != 0) {
        g_warning("[embedding] the application entry point failed with status %d", status);
        releaseFirstPaint();
        return;
    }
    started_ = true;
}

}  // namespace embedding
