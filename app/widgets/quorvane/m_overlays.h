#pragma once
// Toasts, the bottom sheet and the delete confirmation, drawn inside the
// window over its content. A screen reaches them through the nearest
// MOverlayHost above it.
#include <gtkmm/overlay.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

enum class MToastTone { neutral, success, error };

class MToastController;

// The host of in-window overlays; the application's root view is one.
class MOverlayHost : public Gtk::Overlay {
public:
    MOverlayHost();
    ~MOverlayHost() override;
    // The host above `widget`, or none.
    static MOverlayHost* of(const Gtk::Widget& widget);

    std::shared_ptr<MToastController> currentToast() const { return toast_; }
    void clearToast() { toast_.reset(); }
    int openModals() const { return modals_; }

private:
    friend std::shared_ptr<MToastController> showMToast(Gtk::Widget&, const std::string&, MToastTone,
                                                        std::optional<std::string>, std::function<void()>);
    friend class ModalSurface;
    std::shared_ptr<MToastController> toast_;
    int modals_ = 0;
};

class MToastController {
    friend class MOverlayHost;

public:
    ~MToastController();
    void close();
    bool showing() const { return showing_; }
    bool persistent() const { return persistent_; }
    bool hasAction() const { return static_cast<bool>(action_); }
    std::chrono::milliseconds displayTime() const { return displayTime_; }
    Gtk::Widget* widget() const { return widget_; }
    const std::string& message() const { return message_; }
    // Runs the action (as the action button does) and closes.
    void triggerAction();

private:
    friend std::shared_ptr<MToastController> showMToast(Gtk::Widget&, const std::string&, MToastTone,
                                                        std::optional<std::string>, std::function<void()>);
    MOverlayHost* host_ = nullptr;
    Gtk::Widget* widget_ = nullptr;
    std::string message_;
    bool showing_ = false;
    bool persistent_ = false;
    std::chrono::milliseconds displayTime_{4000};
    std::function<void()> action_{};
    platform::TimerHandle timer_;
    sigc::connection hostGone_;
};

// Shows a toast from the host above `context`; nothing when there is none.
std::shared_ptr<MToastController> showMToast(Gtk::Widget& context, const std::string& message,
                                             MToastTone tone = MToastTone::neutral,
                                             std::optional<std::string> actionLabel = std::nullopt,
                                             std::function<void()> onAction = nullptr);

// What a sheet's body uses to close it with a value.
class MSheetHandle {
public:
    virtual ~MSheetHandle() = default;
    virtual void close(std::any value) = 0;
    virtual void dismiss() = 0;
};

// A modal bottom sheet with a drag handle, `title` as its heading and the
// body `builder` makes. Completes with the value it was closed with, or
// nothing when dismissed (Escape, a click outside). Fails with
// std::logic_error when `context` has no host.
platform::Future<std::optional<std::any>> showMSheet(Gtk::Widget& context,
                                                     std::function<Gtk::Widget*(MSheetHandle&)> builder,
                                                     const std::string& title);

// The delete confirmation: true only when the member confirms.
platform::Future<bool> showMConfirmDialog(Gtk::Widget& context);

}  // namespace quorvane
