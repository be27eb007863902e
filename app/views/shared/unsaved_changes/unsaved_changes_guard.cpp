#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"

#include <gtkmm/label.h>

#include <algorithm>
#include <vector>

#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

// Every guard alive, in the order they were made.
std::vector<UnsavedChangesGuard*>& activeGuards() {
    static std::vector<UnsavedChangesGuard*> guards;
    return guards;
}

// At most one route-exit question at a time, whichever guard asks it.
bool& routeExitQuestionOpen() {
    static bool open = false;
    return open;
}

using GuardChoice = UnsavedChangesGuard::Choice;

MButton* guardChoiceButton(const std::string& label, MButtonVariant variant, const char* key,
                           std::function<void()> onPressed) {
    auto* b = Gtk::make_managed<MButton>(
        MButton::Params{.label = label, .onPressed = std::move(onPressed), .variant = variant, .key = key});
    a11y::setKey(*b, key);
    return b;
}

}  // namespace

UnsavedChangesGuard::UnsavedChangesGuard(Params params, Gtk::Widget& page)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(params)) {
    set_name(kName);
    pack_start(page, Gtk::PACK_EXPAND_WIDGET);
    activeGuards().push_back(this);
}

UnsavedChangesGuard::~UnsavedChangesGuard() {
    popScope_.close();
    std::erase(activeGuards(), this);
    lifetime_.end();
    if (auto close = std::move(closeQuestion_)) close();
}

std::size_t UnsavedChangesGuard::activeCount() { return activeGuards().size(); }

bool UnsavedChangesGuard::routeQuestionOpen() { return routeExitQuestionOpen(); }

bool UnsavedChangesGuard::needsPrompt() const {
    return get_mapped() && !leave_ && params_.isDirty && params_.isDirty();
}

void UnsavedChangesGuard::on_map() {
    Gtk::Box::on_map();
    if (popScope_.isActive()) return;
    platform::Router* router = platform::routerOf(*this);
    const platform::RouterState* state = platform::routeStateOf(*this);
    if (!router || !state) return;
    auto alive = lifetime_.token();
    popScope_ = router->backDispatcher().addPopScope(
        state->pageKey, [this, alive] { return !alive || !params_.enabled || leave_; },
        [this, alive] {
            if (alive) onBackRefused().ignore();
        });
}

platform::Future<void> UnsavedChangesGuard::onBackRefused() {
    auto alive = lifetime_.token();
    // A question already on screen takes the answer.
    if (asking_ || routeExitQuestionOpen()) co_return;
    if (!(params_.isDirty && params_.isDirty())) {
        leave_ = true;
        closePage();
        co_return;
    }
    auto asking = askLeave();
    const bool leave = co_await std::move(asking);
    if (!alive || !leave) co_return;
    leave_ = true;
    closePage();
}

// Pops the guard's page only while it is the router's top page.
void UnsavedChangesGuard::closePage() {
    platform::Router* router = platform::routerOf(*this);
    const platform::RouterState* state = platform::routeStateOf(*this);
    if (!router || !state || !router->top() || router->top()->state.pageKey != state->pageKey) return;
    if (router->canPop()) router->pop();
}

platform::Future<UnsavedChangesGuard::Choice> UnsavedChangesGuard::ask() {
    if (!params_.keepLabel) {
        CDialog dialog{.title = params_.title,
                       .content = params_.message,
                       .type = DialogType::deleteConfirmation,
                       .confirmLabel = params_.discardLabel,
                       .cancelKey = std::string(kCancelKey),
                       .confirmKey = std::string(kDiscardKey),
                       .closesWithContext = true};
        auto showing = dialog.show(*this);
        const bool discard = co_await std::move(showing);
        co_return discard ? Choice::discard : Choice::cancel;
    }
    const std::string message = params_.message, discard = params_.discardLabel, keep = *params_.keepLabel;
    std::weak_ptr<platform::DialogHandle<Choice>> opened;
    auto showing = platform::showDialog<Choice>(
        *this,
        [message, discard, keep, &opened](std::shared_ptr<platform::DialogHandle<Choice>> handle) -> Gtk::Widget* {
            opened = handle;
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
            auto* text = Gtk::make_managed<Gtk::Label>(message);
            text->set_line_wrap(true);
            text->set_xalign(0);
            column->pack_start(*text, Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->set_halign(Gtk::ALIGN_END);
            std::weak_ptr<platform::DialogHandle<Choice>> weak = handle;
            auto closeWith = [weak](Choice c) {
                return [weak, c] {
                    if (auto h = weak.lock()) h->close(c);
                };
            };
            row->pack_start(*guardChoiceButton("Cancel", MButtonVariant::tertiary, kCancelKey, closeWith(Choice::cancel)),
                            Gtk::PACK_SHRINK);
            row->pack_start(
                *guardChoiceButton(discard, MButtonVariant::destructive, kDiscardKey, closeWith(Choice::discard)),
                Gtk::PACK_SHRINK);
            row->pack_start(*guardChoiceButton(keep, MButtonVariant::primary, kKeepKey, closeWith(Choice::keep)),
                            Gtk::PACK_SHRINK);
            column->pack_start(*row, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{params_.title});
    closeQuestion_ = [opened] {
        if (auto h = opened.lock()) h->dismiss();
    };
    auto choice = co_await std::move(showing);
    co_return choice.value_or(Choice::cancel);
}

platform::Future<bool> UnsavedChangesGuard::askLeave() {
    auto alive = lifetime_.token();
    asking_ = true;
    Choice choice = Choice::cancel;
    std::exception_ptr failure;
    try {
        auto asking = ask();
        choice = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        asking_ = false;
        closeQuestion_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
    // The page went while it asked: nothing of it is touched any more.
    if (!alive) co_return false;
    if (choice == Choice::discard && params_.onDiscard) {
        try {
            auto discarding = params_.onDiscard();
            co_await std::move(discarding);
        } catch (...) {
            platform::noteIgnoredFailure("unsaved changes discard", std::current_exception());
        }
    }
    co_return choice != Choice::cancel;
}

platform::Future<bool> UnsavedChangesGuard::confirmRouteExit(platform::RouterState state) {
    UnsavedChangesGuard* guard = nullptr;
    const auto& guards = activeGuards();
    for (auto it = guards.rbegin(); it != guards.rend(); ++it) {
        if (!(*it)->get_mapped()) continue;
        const platform::RouterState* on = platform::routeStateOf(**it);
        if (on && on->pageKey == state.pageKey) {
            guard = *it;
            break;
        }
    }
    if (!guard || !guard->needsPrompt()) co_return true;
    // A second exit while the question is up keeps the page.
    if (routeExitQuestionOpen() || guard->asking_) co_return false;
    routeExitQuestionOpen() = true;
    auto alive = guard->lifetime_.token();
    bool leave = false;
    try {
        auto asking = guard->askLeave();
        leave = co_await std::move(asking);
    } catch (...) {
        routeExitQuestionOpen() = false;
        throw;
    }
    routeExitQuestionOpen() = false;
    if (leave && alive) guard->leave_ = true;
    co_return leave;
}

}  // namespace quorvane
