#pragma once
// The page behind "/@<handle>", signed in or not: it works out whose handle
// it is and shows in place, under the same address, the member's profile,
// the space, the signed-out preview or a wall. A handle the server knows by
// another spelling is rewritten to "/@" and that handle.
#include <gtkmm/box.h>

#include <exception>
#include <optional>
#include <string>

#include "app/repositories/handle/handle_records.h"
#include "app/views/public_links/link_sign_in_wall.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ProfilePage;

// The outcome of resolving a handle; at most one destination is set, and
// none (without `requiresSignIn`) means no profile is there.
struct HandleResolution {
    std::optional<HandleTarget> target;  // a space
    bool requiresSignIn = false;
    std::optional<PublicProfileRef> profile;
    std::optional<PublicProfilePreview> preview;
    std::optional<std::string> ownUserId;
    bool operator==(const HandleResolution&) const = default;
};

// "/@" and the target's handle when it differs from the typed one once both
// are normalised; none otherwise.
std::optional<std::string> canonicalHandleLocation(const std::string& typedHandle, const HandleTarget& target);

// What a finished resolution shows.
struct HandleProfileDestination {
    enum class Kind { ownProfile, space, profile, preview, wall };
    Kind kind = Kind::wall;
    std::string id;  // the space's or the member's
    std::optional<PublicProfilePreview> preview;
    LinkSignInWall::Params wall;
    bool operator==(const HandleProfileDestination&) const = default;
};

HandleProfileDestination handleProfileDestination(std::exception_ptr error, const std::string& typedHandle, bool signedIn,
                                                  const std::optional<HandleResolution>& resolution);

class HandleProfilePage : public Gtk::Box {
public:
    HandleProfilePage(platform::ProviderContainer& container, std::string handle, bool signedIn);
    ~HandleProfilePage() override;

    const std::string& handle() const { return handle_; }
    bool signedIn() const { return signedIn_; }
    bool loading() const { return !destination_; }
    const std::optional<HandleProfileDestination>& destination() const { return destination_; }
    Gtk::Widget* content() const { return content_; }
    // The profile shown, if it is one.
    ProfilePage* profile() const { return profile_; }

private:
    platform::Future<void> _resolve();
    platform::Future<std::optional<HandleResolution>> _resolveShared(platform::WidgetLifetime::Token alive);
    void _rewriteToCanonical(const std::string& location, platform::WidgetLifetime::Token alive);
    void show(HandleProfileDestination destination);
    void setContent(Gtk::Widget* content);

    platform::ProviderContainer& container_;
    std::string handle_;
    bool signedIn_;
    std::optional<HandleProfileDestination> destination_;
    Gtk::Widget* content_ = nullptr;
    ProfilePage* profile_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
