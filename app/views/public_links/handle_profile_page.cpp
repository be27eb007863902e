#include "app/views/public_links/handle_profile_page.h"

#include "app/providers/user/user_lookups.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/utils/handle_validation.h"
#include "app/views/profile/view/profile_page.h"
#include "app/views/public_links/public_profile_preview_view.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/widgets/shared/shared_screens.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {
namespace {

using Kind = HandleProfileDestination::Kind;

HandleProfileDestination handleWall(std::string title, std::string message, std::string icon,
                                    std::optional<std::string> returnRoute) {
    HandleProfileDestination d;
    d.kind = Kind::wall;
    const bool offer = returnRoute.has_value();
    d.wall = LinkSignInWall::Params{std::move(title), std::move(message), std::move(returnRoute), std::move(icon), offer};
    return d;
}

HandleProfileDestination profileNotFound(const std::string& at) {
    return handleWall("Profile not found", "There is no Quorvane profile at " + at + ".", "person_off", std::nullopt);
}

}  // namespace

std::optional<std::string> canonicalHandleLocation(const std::string& typedHandle, const HandleTarget& target) {
    const std::string typed = HandleValidation::normalize(typedHandle);
    const std::string canonical = HandleValidation::normalize(target.handle);
    if (canonical.empty() || canonical == typed) return std::nullopt;
    return "/@" + canonical;
}

HandleProfileDestination handleProfileDestination(std::exception_ptr error, const std::string& typedHandle, bool signedIn,
                                                  const std::optional<HandleResolution>& resolution) {
    const std::string at = "@" + HandleValidation::normalize(typedHandle);
    if (error) {
        if (const auto* e = platform::errorAs<HandleException>(error)) {
            if (e->requiresSignIn())
                return handleWall(at, "Sign in to Quorvane to see this profile.", "lock", "/" + at);
            if (e->isForbidden())
                return handleWall("No access", "You don't have access to this profile.", "lock_person", std::nullopt);
            if (e->isMalformedIdentifier()) return profileNotFound(at);
        }
        return handleWall("Something went wrong",
                          "We could not open " + at + " just now. Check your connection and try again.", "cloud_off",
                          "/" + at);
    }
    const HandleResolution r = resolution.value_or(HandleResolution{});
    HandleProfileDestination d;
    if (r.ownUserId) {
        d.kind = Kind::ownProfile;
        d.id = *r.ownUserId;
        return d;
    }
    const bool space = r.target && r.target->type == HandleOwnerType::space;
    if (space && signedIn) {
        d.kind = Kind::space;
        d.id = r.target->id;
        return d;
    }
    if (space || r.requiresSignIn)
        return handleWall(at, "Sign in to Quorvane to open this space.", "groups", "/" + at);
    if (r.preview && !signedIn) {
        d.kind = Kind::preview;
        d.id = r.preview->userId;
        d.preview = r.preview;
        return d;
    }
    if (!r.profile) return profileNotFound(at);
    if (signedIn) {
        d.kind = Kind::profile;
        d.id = r.profile->id;
        return d;
    }
    return handleWall(r.profile->displayName.value_or(at), "Sign in to Quorvane to see this profile.", "lock",
                      "/public-profile/" + platform::encodeComponent(r.profile->id));
}

HandleProfilePage::HandleProfilePage(platform::ProviderContainer& container, std::string handle, bool signedIn)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), handle_(std::move(handle)), signedIn_(signedIn) {
    set_name("handle-profile-page");
    setContent(Gtk::make_managed<LoadingScreen>());
    _resolve().ignore();
}

HandleProfilePage::~HandleProfilePage() { lifetime_.end(); }

void HandleProfilePage::setContent(Gtk::Widget* content) {
    if (content_) remove(*content_);
    content_ = content;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
}

platform::Future<void> HandleProfilePage::_resolve() {
    auto alive = lifetime_.token();
    const std::string typed = handle_;
    const std::string normalized = HandleValidation::normalize(typed);
    std::optional<HandleResolution> resolution;
    std::exception_ptr error;
    try {
        auto repository = platform::read(container_, handleRepositoryProvider);
        if (signedIn_) {
            const auto viewer = platform::read(container_, currentUserProvider);
            // The member's own handle, in any spelling: nothing is asked.
            if (viewer && viewer->id && !viewer->id->empty() && !normalized.empty() &&
                HandleValidation::normalize(viewer->handle.value_or("")) == normalized)
                resolution = HandleResolution{.ownUserId = *viewer->id};
        } else {
            std::optional<PublicProfilePreview> preview;
            try {
                auto loading = repository->loadPreview(typed);
                preview = co_await std::move(loading);
            } catch (...) {
                // No preview: the resolve routes answer instead.
                platform::noteIgnoredFailure("handle preview", std::current_exception());
            }
            if (!alive) co_return;
            if (preview) resolution = HandleResolution{.preview = std::move(preview)};
        }
        if (!resolution) {
            auto sharing = _resolveShared(alive);
            resolution = co_await std::move(sharing);
            if (!alive) co_return;
        }
        if (!resolution) {
            auto resolving = repository->resolveHandle(typed);
            auto profile = co_await std::move(resolving);
            resolution = HandleResolution{.profile = std::move(profile)};
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    show(handleProfileDestination(error, typed, signedIn_, resolution));
}

platform::Future<std::optional<HandleResolution>> HandleProfilePage::_resolveShared(platform::WidgetLifetime::Token alive) {
    const std::string typed = handle_;
    std::optional<HandleTarget> target;
    try {
        auto repository = platform::read(container_, handleRepositoryProvider);
        auto resolving = repository->resolveTarget(typed);
        target = co_await std::move(resolving);
    } catch (const HandleException& e) {
        if (e.requiresSignIn()) co_return HandleResolution{.requiresSignIn = true};
        co_return std::nullopt;
    } catch (...) {
        // No resolve route, or it failed: the older reference route decides.
        co_return std::nullopt;
    }
    if (!target) co_return HandleResolution{};
    if (auto location = canonicalHandleLocation(typed, *target)) _rewriteToCanonical(*location, alive);
    if (target->type == HandleOwnerType::space) co_return HandleResolution{.target = target};
    co_return HandleResolution{.profile = PublicProfileRef{target->id, target->handle, target->displayName, std::nullopt}};
}

void HandleProfilePage::_rewriteToCanonical(const std::string& location, platform::WidgetLifetime::Token alive) {
    platform::addPostFrameCallback([this, location, alive] {
        if (!alive || !get_mapped()) return;
        if (platform::Router* router = platform::routerOf(*this)) router->pushReplacement(location).ignore();
    });
}

void HandleProfilePage::show(HandleProfileDestination destination) {
    destination_ = destination;
    profile_ = nullptr;
    switch (destination.kind) {
    case Kind::ownProfile:
        profile_ = Gtk::make_managed<ProfilePage>(container_, std::nullopt);
        return setContent(profile_);
    case Kind::profile:
        profile_ = Gtk::make_managed<ProfilePage>(container_, destination.id);
        return setContent(profile_);
    case Kind::space:
        return setContent(Gtk::make_managed<SpaceDetailView>(container_, destination.id));
    case Kind::preview:
        return setContent(Gtk::make_managed<PublicProfilePreviewView>(container_, *destination.preview));
    case Kind::wall:
        return setContent(Gtk::make_managed<LinkSignInWall>(container_, destination.wall));
    }
}

}  // namespace quorvane
