#include "app/views/photo/composer_image_drop_target.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <chrono>

#include "app/views/photo/dropped_files.h"
#include "app/views/photo/photo_drop_scope.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

void composerNotice(Gtk::Widget& context, const std::string& text, const char* role,
                    std::chrono::milliseconds duration) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(context);
    if (!host) return;
    platform::SnackbarOptions o;
    o.message = text;
    o.duration = duration;
    o.colorRole = role;
    host->showSnackbar(std::move(o));
}

}  // namespace

ComposerImageDropTarget::ComposerImageDropTarget(Gtk::Widget& composer, std::function<void(PickedFile)> onImage)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), onImage_(std::move(onImage)) {
    set_name("composer-image-drop-target");
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".composer-drop-target { border: 2px solid transparent; border-radius: 28px;"
        " transition: all 120ms ease-in-out; }"
        ".composer-drop-target.dragging { border-color: @theme_selected_bg_color;"
        " background-color: alpha(@theme_selected_bg_color, 0.06); }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    get_style_context()->add_class("composer-drop-target");
    pack_start(composer, Gtk::PACK_EXPAND_WIDGET);
    platform::FileDropCallbacks callbacks;
    callbacks.onEnter = [this] { setDragging(true); };
    callbacks.onLeave = [this] { setDragging(false); };
    callbacks.onDrop = [this](const std::vector<std::string>& paths) { handleDrop(paths); };
    target_ = std::make_unique<platform::FileDropTarget>(*this, std::move(callbacks));
}

ComposerImageDropTarget::~ComposerImageDropTarget() = default;

void ComposerImageDropTarget::setDragging(bool dragging) {
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    if (dragging)
        get_style_context()->add_class("dragging");
    else
        get_style_context()->remove_class("dragging");
}

void ComposerImageDropTarget::handleDrop(const std::vector<std::string>& paths) {
    setDragging(false);
    if (!platform::widgetRouteIsCurrent(*this)) return;
    const DroppedImages images = collectDroppedImages(droppedItemsFromPaths(paths));
    if (images.staged.empty()) {
        composerNotice(*this, kComposerDropNotPhotoText, "warning", std::chrono::seconds(2));
        return;
    }
    if (images.found > 1) composerNotice(*this, kComposerDropFirstPhotoText, "info", std::chrono::seconds(3));
    if (onImage_) onImage_(images.staged.front());
}

}  // namespace quorvane
