#include "app/views/profile/view/handle_profile_page.h"

#include "app/core/errors/log_ui_error.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/views/profile/view/profile_page.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/state_views.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

std::string handleFolded(std::string text) {
    text = platform::asciiTrim(text);
    while (!text.empty() && text.front() == '@') text.erase(0, 1);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

HandleProfilePage::HandleProfilePage(platform::ProviderContainer& container, std::string handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), handle_(handleFolded(std::move(handle))) {
    set_name("handle-profile-page");
    const auto viewer = platform::read(container_, currentUserProvider);
    if (viewer && handleFolded(viewer->handle.value_or("")) == handle_ && !handle_.empty()) {
        showProfile(std::nullopt);
        return;
    }
    setContent(Gtk::make_managed<LoadingScreen>(std::string("Loading...")));
    resolve().ignore();
}

HandleProfilePage::~HandleProfilePage() { lifetime_.end(); }

void HandleProfilePage::setContent(Gtk::Widget* content) {
    if (content_) remove(*content_);
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

platform::Future<void> HandleProfilePage::resolve() {
    auto alive = lifetime_.token();
    std::optional<PublicProfileRef> owner;
    try {
        auto repository = platform::read(container_, handleRepositoryProvider);
        auto pending = repository->resolveHandle(handle_);
        owner = co_await std::move(pending);
    } catch (...) {
        logUiError(std::current_exception(), "HandleProfilePage.resolve");
    }
    if (!alive) co_return;
    if (!owner) {
        showUnavailable();
        co_return;
    }
    const auto signedIn = platform::read(container_, currentUserIdProvider);
    if (signedIn && *signedIn == owner->id) showProfile(std::nullopt);
    else showProfile(owner->id);
}

void HandleProfilePage::showProfile(std::optional<std::string> uid) {
    profile_ = Gtk::make_managed<ProfilePage>(container_, std::move(uid));
    setContent(profile_);
}

void HandleProfilePage::showUnavailable() {
    unavailable_ = true;
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_name("profile-error");
    ErrorStateView::Params p;
    p.title = kProfileUnavailableTitle;
    p.icon = "person_off";
    p.onBack = [this] {
        if (!routerGoBack(*this)) DeadEndScreen::goHome(*this);
    };
    page->pack_start(*Gtk::make_managed<ErrorStateView>(p), Gtk::PACK_EXPAND_WIDGET);
    setContent(page);
}

}  // namespace quorvane
