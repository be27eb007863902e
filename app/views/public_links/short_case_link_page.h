#pragma once
// The page behind "/c/<short id>": a visitor sees the shared case's landing
// when there is one, a member is taken to the case (replacing the short
// link), and anyone else ends on a wall.
#include <gtkmm/box.h>

#include <exception>
#include <optional>
#include <string>

#include "app/repositories/invite/share_referral.h"
#include "app/views/public_links/link_sign_in_wall.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The wall for a finished lookup, or none when a signed-in member is taken
// to the case ("/case/" and the post id).
std::optional<LinkSignInWall::Params> shortCaseWall(std::exception_ptr error, const std::string& shortId, bool signedIn,
                                                    const std::optional<std::string>& postId);

class ShortCaseLinkPage : public Gtk::Box {
public:
    enum class Shown { loading, landing, wall };
    ShortCaseLinkPage(platform::ProviderContainer& container, std::string shortId, bool signedIn,
                      std::optional<std::string> referralCode);
    ~ShortCaseLinkPage() override;

    Shown shown() const { return shown_; }
    const std::optional<LinkSignInWall::Params>& wall() const { return wall_; }
    bool navigated() const { return navigated_; }
    Gtk::Widget* content() const { return content_; }

private:
    platform::Future<void> _resolveShortCase();
    platform::Future<void> _loadLanding();
    void _resolved();
    void setContent(Gtk::Widget* content, Shown shown);

    platform::ProviderContainer& container_;
    std::string shortId_;
    bool signedIn_;
    std::optional<std::string> referralCode_;
    bool resolutionDone_ = false;
    std::optional<std::string> postId_;
    std::exception_ptr error_;
    bool landingDone_ = false;
    std::optional<ShareLanding> landing_;
    bool navigated_ = false;
    Shown shown_ = Shown::loading;
    std::optional<LinkSignInWall::Params> wall_;
    Gtk::Widget* content_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
