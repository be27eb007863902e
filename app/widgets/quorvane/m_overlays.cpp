#include "app/widgets/quorvane/m_overlays.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

using namespace std::chrono_literals;

MOverlayHost::MOverlayHost() : Glib::ObjectBase("QuorvaneMOverlayHost") {
    get_style_context()->add_class("m-overlay-host");
}

MOverlayHost::~MOverlayHost() {
    if (toast_) toast_->host_ = nullptr;
}

MOverlayHost* MOverlayHost::of(const Gtk::Widget& widget) {
    for (const Gtk::Widget* w = &widget; w; w = w->get_parent())
        if (auto* h = dynamic_cast<const MOverlayHost*>(w)) return const_cast<MOverlayHost*>(h);
    return nullptr;
}

MToastController::~MToastController() { timer_.cancel(); }

void MToastController::close() {
    if (!showing_) return;
    showing_ = false;
    timer_.cancel();
    if (host_ && widget_) {
        static_cast<Gtk::Container&>(*host_).remove(*widget_);
        delete widget_;
    }
    widget_ = nullptr;
    if (host_ && host_->currentToast().get() == this) host_->clearToast();
}

void MToastController::triggerAction() {
    auto action = action_;
    close();
    if (action) action();
}

std::shared_ptr<MToastController> showMToast(Gtk::Widget& context, const std::string& message, MToastTone tone,
                                             std::optional<std::string> actionLabel, std::function<void()> onAction) {
    MOverlayHost* host = MOverlayHost::of(context);
    if (!host) return nullptr;
    // The toast on screen makes way at once.
    if (auto old = host->toast_) old->close();

    auto controller = std::make_shared<MToastController>();
    controller->host_ = host;
    controller->message_ = message;
    const bool withAction = actionLabel && onAction;
    if (withAction) controller->action_ = onAction;
    controller->persistent_ = withAction;
    controller->displayTime_ = (tone == MToastTone::error && onAction) ? 10s : 4s;

    auto* box = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->get_style_context()->add_class("m-toast");
    if (tone == MToastTone::success) box->pack_start(*Gtk::manage(new MIcon("check_circle_outline", 20)), Gtk::PACK_SHRINK);
    if (tone == MToastTone::error) box->pack_start(*Gtk::manage(new MIcon("error_outline", 20)), Gtk::PACK_SHRINK);
    auto* label = Gtk::manage(new Gtk::Label(message));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    label->set_hexpand(true);
    box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    if (withAction) {
        std::weak_ptr<MToastController> weak = controller;
        auto* action = Gtk::manage(new MButton({.label = *actionLabel,
                                                .onPressed = [weak] {
                                                    if (auto c = weak.lock()) c->triggerAction();
                                                },
                                                .variant = MButtonVariant::tertiary}));
        action->set_valign(Gtk::ALIGN_CENTER);
        box->pack_start(*action, Gtk::PACK_SHRINK);
    }
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_END);
    box->set_margin_bottom(16);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->show_all();
    a11y::setRole(*box, ATK_ROLE_NOTIFICATION);
    a11y::setName(*box, message);
    a11y::setLiveRegion(*box);
    host->add_overlay(*box);
    controller->widget_ = box;
    controller->showing_ = true;
    host->toast_ = controller;
    if (!controller->persistent_) {
        std::weak_ptr<MToastController> weak = controller;
        controller->timer_ = platform::EventLoop::current().postDelayed(controller->displayTime_, [weak] {
            if (auto c = weak.lock()) c->close();
        });
    }
    return controller;
}

// A scrim over the host's content and a surface on it; Escape and a click
// on the scrim dismiss; keyboard focus stays inside while it is open.
class ModalSurface {
public:
    ModalSurface(MOverlayHost& host, Gtk::Widget* surface, std::function<void()> onDismiss)
        : host_(host), surface_(surface), onDismiss_(std::move(onDismiss)) {
        scrim_ = new Gtk::EventBox();
        scrim_->get_style_context()->add_class("m-scrim");
        scrim_->set_visible_window(true);
        scrim_->signal_button_press_event().connect([this](GdkEventButton*) {
            dismiss();
            return true;
        });
        a11y::exclude(*scrim_);
        host_.add_overlay(*scrim_);
        host_.add_overlay(*surface_);
        scrim_->show();
        surface_->show_all();
        ++host_.modals_;
        keys_ = surface_->signal_key_press_event().connect(
            [this](GdkEventKey* e) {
                if (e->keyval == GDK_KEY_Escape) {
                    dismiss();
                    return true;
                }
                return false;
            },
            false);
        if (auto* top = dynamic_cast<Gtk::Window*>(host_.get_toplevel())) {
            focus_ = top->signal_set_focus().connect([this](Gtk::Widget* w) {
                if (w && !w->is_ancestor(*surface_) && w != surface_) Glib::signal_idle().connect_once([this] {
                        if (!closed_) surface_->child_focus(Gtk::DIR_TAB_FORWARD);
                    });
            });
        }
        surface_->child_focus(Gtk::DIR_TAB_FORWARD);
    }
    void dismiss() {
        if (!closed_ && onDismiss_) onDismiss_();
    }
    void close() {
        if (closed_) return;
        closed_ = true;
        keys_.disconnect();
        focus_.disconnect();
        static_cast<Gtk::Container&>(host_).remove(*surface_);
        static_cast<Gtk::Container&>(host_).remove(*scrim_);
        delete surface_;
        delete scrim_;
        --host_.modals_;
    }
    ~ModalSurface() { close(); }
    Gtk::Widget* surface() const { return surface_; }

private:
    MOverlayHost& host_;
    Gtk::Widget* surface_;
    Gtk::EventBox* scrim_ = nullptr;
    std::function<void()> onDismiss_;
    sigc::connection keys_, focus_;
    bool closed_ = false;
};

namespace {

class Sheet final : public MSheetHandle {
public:
    platform::Promise<std::optional<std::any>> promise;
    std::unique_ptr<ModalSurface> modal;
    std::shared_ptr<Sheet> self;  // alive while open

    void close(std::any value) override { finish(std::optional<std::any>(std::move(value))); }
    void dismiss() override { finish(std::nullopt); }
    void finish(std::optional<std::any> v) {
        if (promise.isCompleted()) return;
        auto keep = self;
        promise.setValue(std::move(v));
        // Removed after the handler that closed it has returned.
        Glib::signal_idle().connect_once([keep] {
            keep->modal.reset();
            keep->self.reset();
        });
    }
};

}  // namespace

platform::Future<std::optional<std::any>> showMSheet(Gtk::Widget& context,
                                                     std::function<Gtk::Widget*(MSheetHandle&)> builder,
                                                     const std::string& title) {
    MOverlayHost* host = MOverlayHost::of(context);
    if (!host)
        return platform::Future<std::optional<std::any>>::failed(
            std::make_exception_ptr(std::logic_error("showMSheet: no overlay host above the context")));
    auto sheet = std::make_shared<Sheet>();
    sheet->self = sheet;

    auto* panel = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    panel->get_style_context()->add_class("m-sheet");
    panel->set_valign(Gtk::ALIGN_END);
    panel->set_halign(Gtk::ALIGN_FILL);
    auto* handle = Gtk::manage(new Gtk::Box());
    handle->get_style_context()->add_class("drag-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_margin_top(12);
    handle->set_margin_bottom(12);
    a11y::exclude(*handle);
    panel->pack_start(*handle, Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_bottom(16);  // no on-screen keyboard to add on the desktop
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->get_style_context()->add_class("text-title-large");
    heading->set_xalign(0);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    a11y::setName(*heading, title);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* spacer = Gtk::manage(new Gtk::Box());
    spacer->set_size_request(-1, 16);
    column->pack_start(*spacer, Gtk::PACK_SHRINK);
    if (Gtk::Widget* body = builder ? builder(*sheet) : nullptr) column->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    panel->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    a11y::setRole(*panel, ATK_ROLE_DIALOG);
    a11y::setName(*panel, title);
    panel->set_can_focus(false);
    Sheet* raw = sheet.get();
    sheet->modal = std::make_unique<ModalSurface>(*host, panel, [raw] { raw->dismiss(); });
    return sheet->promise.future();
}

namespace {

struct Confirm {
    platform::Promise<bool> promise;
    std::unique_ptr<ModalSurface> modal;
    std::shared_ptr<Confirm> self;
    void finish(bool v) {
        if (promise.isCompleted()) return;
        promise.setValue(v);
        auto keep = self;
        Glib::signal_idle().connect_once([keep] {
            keep->modal.reset();
            keep->self.reset();
        });
    }
};

}  // namespace

platform::Future<bool> showMConfirmDialog(Gtk::Widget& context) {
    MOverlayHost* host = MOverlayHost::of(context);
    if (!host) return platform::Future<bool>::ready(false);
    auto c = std::make_shared<Confirm>();
    c->self = c;
    Confirm* raw = c.get();

    auto* card = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    card->get_style_context()->add_class("m-dialog");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_size_request(320, -1);
    auto* title = Gtk::manage(new Gtk::Label("Delete this case?"));
    title->get_style_context()->add_class("dialog-title");
    title->set_xalign(0);
    title->set_margin_start(24);
    title->set_margin_end(24);
    title->set_margin_top(24);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    a11y::setName(*title, "Delete this case?");
    auto* content = Gtk::manage(new Gtk::Label("It will be removed from every space it was shared to."));
    content->get_style_context()->add_class("dialog-content");
    content->set_xalign(0);
    content->set_line_wrap(true);
    content->set_max_width_chars(40);
    content->set_margin_start(24);
    content->set_margin_end(24);
    content->set_margin_top(16);
    content->set_margin_bottom(24);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_start(24);
    actions->set_margin_end(24);
    actions->set_margin_bottom(16);
    auto* cancel = Gtk::manage(new MButton({.label = "Cancel", .onPressed = [raw] { raw->finish(false); }, .variant = MButtonVariant::tertiary}));
    auto* confirm = Gtk::manage(new MButton(
        {.label = "Delete case", .onPressed = [raw] { raw->finish(true); }, .variant = MButtonVariant::destructive}));
    cancel->set_name("confirm-cancel");
    confirm->set_name("confirm-delete");
    actions->pack_start(*cancel, Gtk::PACK_SHRINK);
    actions->pack_start(*confirm, Gtk::PACK_SHRINK);
    card->pack_start(*title, Gtk::PACK_SHRINK);
    card->pack_start(*content, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);
    a11y::setRole(*card, ATK_ROLE_DIALOG);
    a11y::setName(*card, "Delete this case?");
    c->modal = std::make_unique<ModalSurface>(*host, card, [raw] { raw->finish(false); });
    return c->promise.future();
}

}  // namespace quorvane
