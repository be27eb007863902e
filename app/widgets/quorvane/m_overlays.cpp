#include "app/widgets/quorvane/m_overlays.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

using namespace std::chrono_literals;

MToastController::MToastController(std::shared_ptr<platform::SnackbarController> snackbar, bool persistent,
                                   bool withAction, std::chrono::milliseconds displayTime)
    : snackbar_(std::move(snackbar)), persistent_(persistent), withAction_(withAction), displayTime_(displayTime) {}

void MToastController::close() { snackbar_->close(); }

bool MToastController::showing() const { return snackbar_->showing(); }

Gtk::Widget* MToastController::widget() const { return snackbar_->widget(); }

const std::string& MToastController::message() const { return snackbar_->options().message; }

void MToastController::triggerAction() {
    if (!withAction_) return;
    snackbar_->runAction();
}

std::shared_ptr<MToastController> showMToast(Gtk::Widget& context, const std::string& message, MToastTone tone,
                                             std::optional<std::string> actionLabel, std::function<void()> onAction) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(context);
    if (!host) return nullptr;
    // The toast on screen makes way at once instead of running out its time.
    host->hideCurrentSnackbar();

    const bool withAction = actionLabel && onAction;
    const std::chrono::milliseconds displayTime = (tone == MToastTone::error && onAction) ? 10s : 4s;
    platform::SnackbarOptions options;
    options.message = message;
    options.duration = displayTime;
    options.persistent = withAction;
    if (withAction) {
        options.actionLabel = *actionLabel;
        options.onAction = std::move(onAction);
    }
    // Read out when it shows, also after waiting behind another.
    options.onShown = [](Gtk::Widget& bar) { a11y::setLiveRegion(bar); };
    if (tone != MToastTone::neutral) {
        const char* icon = tone == MToastTone::success ? "check_circle_outline" : "error_outline";
        options.leading = [icon]() -> Gtk::Widget* { return Gtk::make_managed<MIcon>(icon, 20); };
    }
    return std::make_shared<MToastController>(host->showSnackbar(std::move(options)), withAction, withAction,
                                              displayTime);
}

namespace {

// Takes the layer away after the handler that closed it has returned;
// `keep` (what the layer's buttons point at) lives until then.
void removeSoon(std::shared_ptr<void> keep, std::function<void()> remove) {
    Glib::signal_idle().connect_once([keep, remove] {
        if (remove) remove();
    });
}

class Sheet final : public MSheetHandle {
public:
    platform::Promise<std::optional<std::any>> promise;
    std::function<void()> remove;
    std::shared_ptr<Sheet> self;  // alive while open

    void close(std::any value) override { finish(std::optional<std::any>(std::move(value))); }
    void dismiss() override { finish(std::nullopt); }
    void finish(std::optional<std::any> v) {
        if (promise.isCompleted()) return;
        auto keep = self;
        self.reset();
        promise.setValue(std::move(v));
        removeSoon(keep, std::move(keep->remove));
    }
};

}  // namespace

platform::Future<std::optional<std::any>> showMSheet(Gtk::Widget& context,
                                                     std::function<Gtk::Widget*(MSheetHandle&)> builder,
                                                     const std::string& title) {
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host)
        return platform::Future<std::optional<std::any>>::failed(
            std::make_exception_ptr(std::logic_error("showMSheet: no overlay host above the context")));
    auto sheet = std::make_shared<Sheet>();
    sheet->self = sheet;

    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    panel->get_style_context()->add_class("m-sheet");
    panel->set_valign(Gtk::ALIGN_END);
    panel->set_halign(Gtk::ALIGN_FILL);
    auto* handle = Gtk::make_managed<Gtk::Box>();
    handle->get_style_context()->add_class("drag-handle");
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_margin_top(12);
    handle->set_margin_bottom(12);
    a11y::exclude(*handle);
    panel->pack_start(*handle, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_bottom(16);  // no on-screen keyboard to add on the desktop
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->get_style_context()->add_class("text-title-large");
    heading->set_xalign(0);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    a11y::setName(*heading, title);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_size_request(-1, 16);
    column->pack_start(*spacer, Gtk::PACK_SHRINK);
    if (Gtk::Widget* body = builder ? builder(*sheet) : nullptr) column->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    panel->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    a11y::setRole(*panel, ATK_ROLE_DIALOG);
    a11y::setName(*panel, title);
    panel->set_can_focus(false);
    platform::Future<std::optional<std::any>> result = sheet->promise.future();
    std::weak_ptr<Sheet> weak = sheet;
    platform::LayerOptions options;
    options.placement = platform::LayerPlacement::bottom;
    options.onDismiss = [weak] {
        if (auto s = weak.lock()) s->dismiss();
    };
    // A body that closed the sheet while it was built leaves nothing to show.
    if (sheet->promise.isCompleted()) {
        delete panel;
        return result;
    }
    sheet->remove = host->pushLayer(*panel, std::move(options));
    return result;
}

namespace {

struct Confirm {
    platform::Promise<bool> promise;
    std::function<void()> remove;
    std::shared_ptr<Confirm> self;
    void finish(bool v) {
        if (promise.isCompleted()) return;
        auto keep = self;
        self.reset();
        promise.setValue(v);
        removeSoon(keep, std::move(keep->remove));
    }
};

}  // namespace

platform::Future<bool> showMConfirmDialog(Gtk::Widget& context) {
    platform::OverlayHost* host = platform::OverlayHost::nearest(context);
    if (!host) return platform::Future<bool>::ready(false);
    auto c = std::make_shared<Confirm>();
    c->self = c;
    std::weak_ptr<Confirm> answer = c;

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    card->get_style_context()->add_class("m-dialog");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_size_request(320, -1);
    auto* title = Gtk::make_managed<Gtk::Label>("Delete this case?");
    title->get_style_context()->add_class("dialog-title");
    title->set_xalign(0);
    title->set_margin_start(24);
    title->set_margin_end(24);
    title->set_margin_top(24);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    a11y::setName(*title, "Delete this case?");
    auto* content = Gtk::make_managed<Gtk::Label>("It will be removed from every space it was shared to.");
    content->get_style_context()->add_class("dialog-content");
    content->set_xalign(0);
    content->set_line_wrap(true);
    content->set_max_width_chars(40);
    content->set_margin_start(24);
    content->set_margin_end(24);
    content->set_margin_top(16);
    content->set_margin_bottom(24);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    actions->set_margin_start(24);
    actions->set_margin_end(24);
    actions->set_margin_bottom(16);
    auto* cancel = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                              .onPressed =
                                                                  [answer] {
                                                                      if (auto a = answer.lock()) a->finish(false);
                                                                  },
                                                              .variant = MButtonVariant::tertiary});
    auto* confirm = Gtk::make_managed<MButton>(MButton::Params{.label = "Delete case",
                                                               .onPressed =
                                                                   [answer] {
                                                                       if (auto a = answer.lock()) a->finish(true);
                                                                   },
                                                               .variant = MButtonVariant::destructive});
    cancel->set_name("confirm-cancel");
    confirm->set_name("confirm-delete");
    actions->pack_start(*cancel, Gtk::PACK_SHRINK);
    actions->pack_start(*confirm, Gtk::PACK_SHRINK);
    card->pack_start(*title, Gtk::PACK_SHRINK);
    card->pack_start(*content, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);
    a11y::setRole(*card, ATK_ROLE_DIALOG);
    a11y::setName(*card, "Delete this case?");
    platform::Future<bool> result = c->promise.future();
    std::weak_ptr<Confirm> weak = c;
    platform::LayerOptions options;
    options.onDismiss = [weak] {
        if (auto confirm = weak.lock()) confirm->finish(false);
    };
    c->remove = host->pushLayer(*card, std::move(options));
    return result;
}

}  // namespace quorvane
