#pragma once
// The page behind "/@<handle>" for a signed-in member: the own profile for
// the member's own handle (nothing is asked), otherwise the profile of the
// member who holds the handle, or "This profile isn't available".
#include <gtkmm/box.h>

#include <string>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ProfilePage;

class HandleProfilePage : public Gtk::Box {
public:
    HandleProfilePage(platform::ProviderContainer& container, std::string handle);
    ~HandleProfilePage() override;
    ProfilePage* profile() const { return profile_; }
    bool unavailable() const { return unavailable_; }

private:
    platform::Future<void> resolve();
    void showProfile(std::optional<std::string> uid);
    void showUnavailable();
    void setContent(Gtk::Widget* content);

    platform::ProviderContainer& container_;
    std::string handle_;
    ProfilePage* profile_ = nullptr;
    bool unavailable_ = false;
    Gtk::Widget* content_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
