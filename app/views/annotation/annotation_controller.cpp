#include "app/views/annotation/annotation_controller.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <stdexcept>

#include "app/core/errors/developer_log.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/annotation/image_annotation_view.h"
#include "platform/sentry/stack_trace.h"
#include "platform/ui/capture.h"

namespace quorvane {

namespace {

GtkWidget* shownNamedIn(GtkWidget* widget, const char* name) {
    if (!gtk_widget_get_mapped(widget)) return nullptr;
    if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* it = children; it && !found; it = it->next) found = shownNamedIn(GTK_WIDGET(it->data), name);
    g_list_free(children);
    return found;
}

}  // namespace

Gtk::Widget* findShownWidgetNamed(const char* name) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* it = windows; it && !found; it = it->next) found = shownNamedIn(GTK_WIDGET(it->data), name);
    g_list_free(windows);
    return found ? Glib::wrap(found) : nullptr;
}

platform::Future<AnnotatedImage> AnnotationController::build() {
    return platform::makeReadyFuture(AnnotatedImage());
}

platform::Future<void> AnnotationController::annotate() {
    try {
        AnnotatedImage png;
        if (Gtk::Widget* canvas = findShownWidgetNamed(kAnnotatedImageKey)) {
            if (auto captured = platform::captureWidget(*canvas); captured && !captured->png.empty())
                png = std::vector<std::uint8_t>(captured->png.begin(), captured->png.end());
        }
        setValue(std::move(png));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        DeveloperLog::write(LogLevel::error, "[AnnotationController] annotate failed: " + runtimeTypeNameOf(failure));
        SentryService::instance().captureException(failure, reportHint("AnnotationController", "annotate()"),
                                                   platform::sentry::captureStackTrace(1));
    }
    return platform::makeReadyFuture();
}

const platform::AsyncNotifierProvider<AnnotationController> annotationControllerProvider(
    "annotationControllerProvider");

}  // namespace quorvane
