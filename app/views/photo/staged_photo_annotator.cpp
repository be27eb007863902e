#include "app/views/photo/staged_photo_annotator.h"

#include <gtkmm/widget.h>

#include <any>
#include <memory>
#include <string>

#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/semantic_labels.h"
#include "app/views/annotation/image_annotation_view.h"
#include "app/views/photo/uploader_controller.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

// From the moment an editor is being opened until the frame after it.
bool g_openingAnnotator = false;

constexpr const char* kAnnotatorPageName = "annotate-staged-photo";

struct OpenEditor {
    ImageAnnotationView* view = nullptr;
    platform::WidgetLifetime::Token alive;
};

platform::Future<void> saveStagedDrawing(platform::ProviderContainer* container, platform::Router* router,
                                         std::shared_ptr<OpenEditor> editor, std::string path,
                                         AnnotationDrawing drawing) {
    SentryService::instance().captureUIEvent("AnnotateImageButtonPressed");
    // Found again by path: photos may have moved or gone while drawing.
    const int at = platform::read(*container, uploaderControllerProvider).indexOfPath(path);
    bool replaced = false;
    if (at >= 0) {
        auto controller = platform::notifier(*container, uploaderControllerProvider);
        auto saveF = controller->saveAnnotatedImage(std::move(drawing), at);
        replaced = co_await std::move(saveF);
    }
    if (!editor->alive) co_return;
    if (replaced) {
        const platform::PageEntry* top = router->top();
        // At most one editor exists, so the annotator page on top is this one.
        if (top && top->page && top->page->name == kAnnotatorPageName) router->pop();
        co_return;
    }
    if (auto* host = platform::SnackbarHost::of(*editor->view)) {
        platform::SnackbarOptions o;
        o.message = kAnnotationSaveFailedText;
        o.duration = std::chrono::seconds(4);
        host->showSnackbar(std::move(o));
    }
}

}  // namespace

std::string stagedAnnotatorLabel(int index, int stagedCount, std::optional<int> existingPhotoCount,
                                 const std::optional<std::string>& caption) {
    if (!existingPhotoCount)
        return "Photo " + std::to_string(index + 1) + " of " + std::to_string(stagedCount);
    return casePhotoSemanticLabel(caption, *existingPhotoCount + index, *existingPhotoCount + stagedCount);
}

platform::Future<void> openStagedPhotoAnnotator(Gtk::Widget& context, platform::ProviderContainer& container,
                                                int index, std::optional<int> existingPhotoCount) {
    if (g_openingAnnotator || ImageAnnotationView::mountedCount() > 0) co_return;
    const UploaderState state = platform::read(container, uploaderControllerProvider);
    if (index < 0 || index >= static_cast<int>(state.files.size())) co_return;
    platform::Router* router = platform::routerOf(context);
    if (!router) co_return;
    const StagedFile file = state.files[static_cast<std::size_t>(index)];
    SentryService::instance().captureUIEvent("AnnotateStagedPhotoOpened");
    g_openingAnnotator = true;
    platform::EventLoop::current().addPostFrameCallback([] { g_openingAnnotator = false; });

    std::optional<std::string> caption;
    if (auto it = state.photoDrafts.find(file->path); it != state.photoDrafts.end()) caption = it->second.caption;
    const std::string label =
        stagedAnnotatorLabel(index, static_cast<int>(state.files.size()), existingPhotoCount, caption);

    auto editor = std::make_shared<OpenEditor>();
    platform::PageRoute page;
    page.name = kAnnotatorPageName;
    page.fullscreenDialog = true;
    platform::ProviderContainer* c = &container;
    page.builder = [c, router, editor, file, label](platform::RouteContext&) -> Gtk::Widget* {
        auto* view = Gtk::make_managed<ImageAnnotationView>(
            *file, label, [c, router, editor, path = file->path](AnnotationDrawing drawing) {
                return saveStagedDrawing(c, router, editor, path, std::move(drawing));
            });
        editor->view = view;
        editor->alive = view->lifetimeToken();
        return view;
    };
    auto pushed = router->pushPage(std::move(page));
    co_await std::move(pushed);
}

}  // namespace quorvane
