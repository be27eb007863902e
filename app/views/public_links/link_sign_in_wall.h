#pragma once
// The wall a public link shows instead of its page: a title, a message and
// one way on, either signing in and coming back to `returnRoute`, or home.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class MButton;

class LinkSignInWall : public Gtk::Box {
public:
    struct Params {
        std::string title;
        std::string message;
        std::optional<std::string> returnRoute;
        std::string icon;  // a Material icon name
        bool offerSignIn = false;
        bool operator==(const Params&) const = default;
    };
    LinkSignInWall(platform::ProviderContainer& container, Params params);
    ~LinkSignInWall() override;

    const Params& params() const { return params_; }
    // Exactly one of the two is there.
    MButton* signInButton() const { return signIn_; }
    MButton* homeButton() const { return home_; }

    platform::Future<void> _goToSignIn();

private:
    platform::ProviderContainer& container_;
    Params params_;
    MButton* signIn_ = nullptr;
    MButton* home_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
