#include "app/views/articles/unsaved_changes_guard.h"

#include <gtkmm/label.h>

#include <algorithm>
#include <vector>

#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

// Only one question at a time across the guards.
bool& guardQuestionOpen() {
    static bool open = false;
    return open;
}

// Every guard alive with its page, in the order they were made.
struct GuardPageKey {
    UnsavedChangesGuard* guard;
    std::string pageKey;
};

std::vector<GuardPageKey>& guardPageKeys() {
    static std::vector<GuardPageKey> keys;
    return keys;
}

enum class GuardChoice { cancel, discard, keep };

platform::Future<std::optional<GuardChoice>> askWithKeep(Gtk::Widget& context, const UnsavedChangesGuard::Params& p) {
    const std::string message = p.message, discard = p.discardLabel, keep = p.keepLabel.value_or("");
    return platform::showDialog<GuardChoice>(
        context,
        [message, discard, keep](std::shared_ptr<platform::DialogHandle<GuardChoice>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
            auto* text = Gtk::make_managed<Gtk::Label>(message);
            text->set_line_wrap(true);
            text->set_xalign(0);
            column->pack_start(*text, Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_halign(Gtk::ALIGN_END);
            std::weak_ptr<platform::DialogHandle<GuardChoice>> weak = handle;
            auto closeWith = [weak](GuardChoice c) {
                return [weak, c] {
                    if (auto h = weak.lock()) h->close(c);
                };
            };
            row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                        .onPressed = closeWith(GuardChoice::cancel),
                                                                        .variant = MButtonVariant::tertiary,
                                                                        .key = UnsavedChangesGuard::kCancelKey}),
                            Gtk::PACK_SHRINK);
            row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = discard,
                                                                        .onPressed = closeWith(GuardChoice::discard),
                                                                        .variant = MButtonVariant::destructive,
                                                                        .key = UnsavedChangesGuard::kDiscardKey}),
                            Gtk::PACK_SHRINK);
            row->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = keep,
                                                                        .onPressed = closeWith(GuardChoice::keep),
                                                                        .variant = MButtonVariant::primary,
                                                                        .key = UnsavedChangesGuard::kKeepKey}),
                            Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{p.title});
}

}  // namespace

UnsavedChangesGuard::UnsavedChangesGuard(Params params, Gtk::Widget& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(params)) {
    set_name("unsaved-changes-guard");
    pack_start(page, Gtk::PACK_EXPAND_WIDGET);
    guardPageKeys().push_back(GuardPageKey{this, params_.pageKey});
}

UnsavedChangesGuard::~UnsavedChangesGuard() {
    popScope_.close();
    std::erase_if(guardPageKeys(), [this](const GuardPageKey& k) { return k.guard == this; });
    lifetime_.end();
}

std::size_t UnsavedChangesGuard::registeredCount() { return guardPageKeys().size(); }

void UnsavedChangesGuard::on_map() {
    Gtk::Box::on_map();
    platform::Router* router = platform::routerOf(*this);
    if (!router || popScope_.isActive()) return;
    std::string key = params_.pageKey;
    if (key.empty() && router->top()) key = router->top()->state.pageKey;
    params_.pageKey = key;
    for (auto& k : guardPageKeys())
        if (k.guard == this) k.pageKey = key;
    auto alive = lifetime_.token();
    popScope_ = router->backDispatcher().addPopScope(
        key,
        [this, alive] { return !alive || approved_ || !(params_.isDirty && params_.isDirty()); },
        [this, alive] {
            if (alive) onBackRefused().ignore();
        });
}

void UnsavedChangesGuard::on_unmap() { Gtk::Box::on_unmap(); }

platform::Future<void> UnsavedChangesGuard::onBackRefused() {
    auto alive = lifetime_.token();
    if (guardQuestionOpen()) co_return;
    auto asking = askLeave();
    const bool leave = co_await std::move(asking);
    if (!alive || !leave) co_return;
    approved_ = true;
    platform::Router* router = platform::routerOf(*this);
    if (router && router->canPop()) router->pop();
}

platform::Future<bool> UnsavedChangesGuard::askLeave() {
    auto alive = lifetime_.token();
    asking_ = true;
    guardQuestionOpen() = true;
    bool leave = false;
    if (!params_.keepLabel) {
        CDialog dialog{.title = params_.title,
                       .content = params_.message,
                       .type = DialogType::deleteConfirmation,
                       .confirmLabel = params_.discardLabel};
        auto showing = dialog.show(*this);
        leave = co_await std::move(showing);
    } else {
        auto showing = askWithKeep(*this, params_);
        auto choice = co_await std::move(showing);
        leave = choice && *choice != GuardChoice::cancel;
        if (leave && *choice == GuardChoice::keep) {
            guardQuestionOpen() = false;
            if (alive) asking_ = false;
            co_return true;
        }
    }
    guardQuestionOpen() = false;
    if (!alive) co_return leave;
    asking_ = false;
    if (leave && params_.onDiscard) {
        try {
            auto discarding = params_.onDiscard();
            co_await std::move(discarding);
        } catch (...) {
            platform::noteIgnoredFailure("unsaved changes discard", std::current_exception());
        }
    }
    co_return leave;
}

platform::Future<bool> UnsavedChangesGuard::confirmRouteExit(platform::RouterState state) {
    UnsavedChangesGuard* guard = nullptr;
    for (auto it = guardPageKeys().rbegin(); it != guardPageKeys().rend(); ++it)
        if (!it->pageKey.empty() && it->pageKey == state.pageKey) {
            guard = it->guard;
            break;
        }
    if (!guard || !guard->get_mapped() || guard->approved_ || !(guard->params_.isDirty && guard->params_.isDirty()))
        co_return true;
    if (guardQuestionOpen()) co_return false;
    auto alive = guard->lifetime_.token();
    auto asking = guard->askLeave();
    const bool leave = co_await std::move(asking);
    if (leave && alive) guard->approved_ = true;
    co_return leave;
}

}  // namespace quorvane
