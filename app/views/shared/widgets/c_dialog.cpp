#include "app/views/shared/widgets/c_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <memory>

#include "app/views/shared/widgets/shared_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/overlay_host.h"

namespace quorvane {

namespace {

// One open dialog: its result and the way to take it off the screen.
struct OpenDialog {
    platform::Promise<bool> promise;
    std::function<void()> close;
    std::function<void()> onConfirm;

    void cancel() {
        if (promise.isCompleted()) return;
        if (auto c = std::move(close)) c();
        promise.setValue(false);
    }
    void confirm() {
        if (promise.isCompleted()) return;
        if (auto c = std::move(close)) c();
        // The dialog is gone before the action runs: the action may open the next one.
        if (auto action = std::move(onConfirm)) action();
        promise.setValue(true);
    }
};

Gtk::Label* dialogText(const std::string& text, const char* name, const char* styleClass, int spaceBelow) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->get_style_context()->add_class(styleClass);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(40);
    label->set_margin_bottom(spaceBelow);
    return label;
}

Gtk::Button* textButton(const std::string& label, const std::string& key, const char* extraClass) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    a11y::setKey(*button, key);
    auto style = button->get_style_context();
    style->add_class("m-button");
    style->add_class("tertiary");
    if (extraClass) style->add_class(extraClass);
    a11y::setRole(*button, ATK_ROLE_PUSH_BUTTON);
    a11y::setName(*button, label);
    return button;
}

}  // namespace

platform::Future<bool> CDialog::show(Gtk::Widget& context) const {
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) return platform::Future<bool>::ready(false);
    ensureSharedWidgetStyles();
    auto open = std::make_shared<OpenDialog>();
    open->onConfirm = onConfirm;

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    card->set_name(kName);
    card->get_style_context()->add_class("m-dialog");
    card->get_style_context()->add_class("c-dialog");
    card->set_size_request(320, -1);
    auto* heading = dialogText(title, "c-dialog-title", "dialog-title", 12);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    auto* message = dialogText(content, "c-dialog-content", "dialog-content", 24);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    if (type != DialogType::alert) {
        auto* cancel = textButton(cancelLabel.value_or("Cancel"), cancelKey.value_or(kCancelName), "c-dialog-cancel");
        cancel->signal_clicked().connect([open] { open->cancel(); });
        actions->pack_start(*cancel, Gtk::PACK_SHRINK);
    }
    auto* confirm = textButton(confirmLabel.value_or("OK"), confirmKey.value_or(kConfirmName),
                               type == DialogType::deleteConfirmation ? "c-dialog-danger" : nullptr);
    confirm->signal_clicked().connect([open] {
        auto keep = open;  // the button goes with the dialog
        keep->confirm();
    });
    actions->pack_start(*confirm, Gtk::PACK_SHRINK);
    card->pack_start(*heading, Gtk::PACK_SHRINK);
    card->pack_start(*message, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);
    a11y::setRole(*card, ATK_ROLE_ALERT);
    a11y::setName(*card, title);
    a11y::setDescription(*card, content);

    platform::LayerOptions options;
    options.placement = platform::LayerPlacement::center;
    options.onDismiss = [open] { open->cancel(); };
    open->close = host->pushLayer(*card, std::move(options));
    if (closesWithContext) {
        // Held by the context's signal; the dialog may have closed already.
        auto* weak = new std::weak_ptr<OpenDialog>(open);
        g_signal_connect_data(
            context.gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                if (auto o = static_cast<std::weak_ptr<OpenDialog>*>(data)->lock()) o->cancel();
            }),
            weak, +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<OpenDialog>*>(data); },
            GConnectFlags(0));
    }
    return open->promise.future();
}

}  // namespace quorvane
