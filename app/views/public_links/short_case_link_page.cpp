#include "app/views/public_links/short_case_link_page.h"

#include "app/repositories/handle/handle_repository.h"
#include "app/views/public_links/share_landing_page.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/async/errors.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {
namespace {

LinkSignInWall::Params caseWall(std::string title, std::string message, std::string icon,
                                std::optional<std::string> returnRoute) {
    const bool offer = returnRoute.has_value();
    return LinkSignInWall::Params{std::move(title), std::move(message), std::move(returnRoute), std::move(icon), offer};
}

LinkSignInWall::Params caseNotFound() {
    return caseWall("Case not found", "That case link is no longer available.", "link_off", std::nullopt);
}

}  // namespace

std::optional<LinkSignInWall::Params> shortCaseWall(std::exception_ptr error, const std::string& shortId, bool signedIn,
                                                    const std::optional<std::string>& postId) {
    const std::string again = "/c/" + shortId;
    if (error) {
        if (const auto* e = platform::errorAs<HandleException>(error)) {
            if (e->requiresSignIn())
                return caseWall("A case on Quorvane", "Sign in to Quorvane to open this case.", "lock", again);
            if (e->isForbidden())
                return caseWall("No access", "You don't have access to this case.", "lock_person", std::nullopt);
            if (e->isMalformedIdentifier()) return caseNotFound();
        }
        return caseWall("Something went wrong",
                        "We could not open that case link just now. Check your connection and try again.", "cloud_off",
                        again);
    }
    if (!postId) return caseNotFound();
    if (!signedIn)
        return caseWall("A case on Quorvane", "Sign in to Quorvane to open this case.", "lock",
                        "/case/" + platform::encodeComponent(*postId));
    return std::nullopt;
}

ShortCaseLinkPage::ShortCaseLinkPage(platform::ProviderContainer& container, std::string shortId, bool signedIn,
                                     std::optional<std::string> referralCode)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      shortId_(std::move(shortId)),
      signedIn_(signedIn),
      referralCode_(std::move(referralCode)) {
    set_name("short-case-link-page");
    setContent(Gtk::make_managed<LoadingScreen>(), Shown::loading);
    // Both start together; the landing decides first.
    _resolveShortCase().ignore();
    _loadLanding().ignore();
}

ShortCaseLinkPage::~ShortCaseLinkPage() { lifetime_.end(); }

void ShortCaseLinkPage::setContent(Gtk::Widget* content, Shown shown) {
    if (content_) remove(*content_);
    content_ = content;
    shown_ = shown;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

platform::Future<void> ShortCaseLinkPage::_resolveShortCase() {
    auto alive = lifetime_.token();
    try {
        auto repository = platform::read(container_, handleRepositoryProvider);
        auto resolving = repository->resolveShortCase(shortId_);
        auto postId = co_await std::move(resolving);
        if (!alive) co_return;
        postId_ = std::move(postId);
    } catch (...) {
        // Held for the page, which shows it as a wall.
        if (!alive) co_return;
        error_ = std::current_exception();
    }
    resolutionDone_ = true;
    if (landingDone_ && !landing_) _resolved();
}

platform::Future<void> ShortCaseLinkPage::_loadLanding() {
    auto alive = lifetime_.token();
    auto api = platform::read(container_, shareReferralApiProvider);
    if (signedIn_) {
        // A member's visit still counts for the referral; its answer is not used.
        if (referralCode_ && ShareReferralStore::normalize(*referralCode_)) api->landing(shortId_, referralCode_).ignore();
    } else {
        auto loading = api->landing(shortId_, referralCode_);
        auto landing = co_await std::move(loading);
        if (!alive) co_return;
        landing_ = std::move(landing);
    }
    landingDone_ = true;
    if (landing_) {
        setContent(Gtk::make_managed<ShareLandingPage>(container_, shortId_, *landing_), Shown::landing);
        co_return;
    }
    if (resolutionDone_) _resolved();
}

void ShortCaseLinkPage::_resolved() {
    wall_ = shortCaseWall(error_, shortId_, signedIn_, postId_);
    if (wall_) {
        setContent(Gtk::make_managed<LinkSignInWall>(container_, *wall_), Shown::wall);
        return;
    }
    if (navigated_) return;
    navigated_ = true;
    const std::string location = "/case/" + platform::encodeComponent(*postId_);
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([this, location, alive] {
        if (!alive) return;
        if (platform::Router* router = platform::routerOf(*this)) router->go(location);
    });
}

}  // namespace quorvane
