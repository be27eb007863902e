#pragma once
// Dialogs, confirmation dialogs and bottom sheets drawn inside the window
// (on the nearest OverlayHost). Each returns a future of its result that
// completes when it closes: the value given to close(), or none when it was
// dismissed (Escape, the scrim, the host going away).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace platform {

enum class LayerPlacement;

namespace detail {
// Presents `content` modally; returns the closer. `onDismiss` runs when it
// is dismissed rather than closed.
std::function<void()> presentModal(Gtk::Widget& context, Gtk::Widget& content, bool sheet,
                                   std::function<void()> onDismiss, const std::string& scrimLabel = {});
// Holds `object` for as long as `widget` exists.
void keepWhileAlive(Gtk::Widget& widget, std::shared_ptr<void> object);
// Wraps the builder's content in a dialog or sheet frame with a title.
Gtk::Widget& frameContent(Gtk::Widget& content, const std::string& title, bool sheet);
}  // namespace detail

template <class T>
class DialogHandle {
public:
    DialogHandle() = default;
    DialogHandle(const DialogHandle&) = delete;
    DialogHandle& operator=(const DialogHandle&) = delete;
    // Gone without a result (its host went away): dismissed.
    ~DialogHandle() {
        if (!done_) promise.setValue(std::nullopt);
    }
    void close(T value) { finish(std::optional<T>(std::move(value))); }
    void dismiss() { finish(std::nullopt); }
    bool isOpen() const { return !done_; }

    // Internal.
    Promise<std::optional<T>> promise;
    std::function<void()> closer;
    void finish(std::optional<T> value) {
        if (done_) return;
        done_ = true;
        promise.setValue(std::move(value));
        if (auto c = std::move(closer)) c();
    }

private:
    bool done_ = false;
};

struct DialogOptions {
    std::string title;
    // The accessible name of the scrim behind it; none when empty.
    std::string scrimLabel;
};

template <class T>
using DialogBuilder = std::function<Gtk::Widget*(std::shared_ptr<DialogHandle<T>>)>;

template <class T>
Future<std::optional<T>> showDialogOrSheet(Gtk::Widget& context, DialogBuilder<T> build, DialogOptions options,
                                           bool sheet) {
    auto handle = std::make_shared<DialogHandle<T>>();
    Future<std::optional<T>> result = handle->promise.future();
    Gtk::Widget* content = build(handle);
    if (!content) {
        handle->dismiss();
        return result;
    }
    std::weak_ptr<DialogHandle<T>> weak = handle;
    Gtk::Widget& framed = detail::frameContent(*content, options.title, sheet);
    // The open layer keeps the handle alive.
    detail::keepWhileAlive(framed, handle);
    handle->closer = detail::presentModal(
        context, framed, sheet,
        [weak]() {
            if (auto h = weak.lock()) h->dismiss();
        },
        options.scrimLabel);
    return result;
}

// `build` makes the content (a managed widget) and keeps the handle to
// close the dialog with a value.
template <class T>
Future<std::optional<T>> showDialog(Gtk::Widget& context, DialogBuilder<T> build, DialogOptions options = {}) {
    return showDialogOrSheet<T>(context, std::move(build), std::move(options), false);
}

template <class T>
Future<std::optional<T>> showBottomSheet(Gtk::Widget& context, DialogBuilder<T> build, DialogOptions options = {}) {
    return showDialogOrSheet<T>(context, std::move(build), std::move(options), true);
}

struct ConfirmationOptions {
    std::string title;
    std::string message;
    std::string confirmLabel = "Confirm";
    std::string cancelLabel = "Cancel";
    // The confirm button is styled as destructive.
    bool destructive = false;
};

// True when confirmed; false when cancelled or dismissed.
Future<bool> showConfirmationDialog(Gtk::Widget& context, ConfirmationOptions options);

}  // namespace platform
