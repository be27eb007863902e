#pragma once
// Gates that put the member's permissions in front of what they guard: a
// whole page (loading, granted, denied and failed pages) or a part of one
// (the view when granted, the fallback otherwise). Permissions are named
// "createSpace", "manageSpace", "inviteMembers", "removeMembers",
// "assignAdmins", "isQuorvaneAdmin" and "isSpaceMember" (routes only).
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/state/future_provider.h"
#include "platform/async/lifetime.h"

namespace quorvane {

// The provider a permission name watches. Throws std::invalid_argument for
// an unknown name ("Unknown permission type: …") and for a space permission
// without a space id ("spaceId is required for … permission").
platform::FutureProvider<bool> permissionProvider(const std::string& permission,
                                                  const std::optional<std::string>& spaceId, bool forRoute);

class PermissionLoadingScreen : public Gtk::Box {
public:
    PermissionLoadingScreen();
};

class PermissionDeniedScreen : public Gtk::Box {
public:
    explicit PermissionDeniedScreen(const std::string& message);
};

class PermissionErrorScreen : public Gtk::Box {
public:
    PermissionErrorScreen();
};

class PermissionAwareRoute : public Gtk::Box {
public:
    struct Params {
        std::optional<std::string> spaceId{};
        std::string permission{};
        std::function<Gtk::Widget*()> page{};  // a managed widget, built once granted
        std::string deniedMessage{};
        std::function<void(Gtk::Widget&)> onDenied{};  // given the gate
    };
    // Needs a provider scope above it once it is in a window; `container`
    // may be given directly instead.
    explicit PermissionAwareRoute(Params params, platform::ProviderContainer* container = nullptr);
    ~PermissionAwareRoute() override;
    // Builds again from the current answer (as a parent rebuilding it).
    void rebuild();
    Gtk::Widget* shown() const { return shown_; }

private:
    void attach();
    void show(const platform::AsyncValue<bool>& value);
    Params params_;
    platform::FutureProvider<bool> provider_;
    platform::ProviderContainer* container_ = nullptr;
    platform::AsyncValue<bool> current_ = platform::AsyncValue<bool>::loading();
    Gtk::Widget* page_ = nullptr;
    Gtk::Widget* shown_ = nullptr;
    bool attached_ = false;
    platform::WidgetLifetime lifetime_;
};

class PermissionAwareWidget : public Gtk::Box {
public:
    struct Params {
        std::string spaceId{};
        std::string permission{};
        Gtk::Widget* child = nullptr;     // managed
        Gtk::Widget* fallback = nullptr;  // managed
    };
    explicit PermissionAwareWidget(Params params, platform::ProviderContainer* container = nullptr);
    ~PermissionAwareWidget() override;
    bool granted() const { return granted_; }

private:
    void attach();
    void show(const platform::AsyncValue<bool>& value);
    Params params_;
    platform::FutureProvider<bool> provider_;
    platform::ProviderContainer* container_ = nullptr;
    bool granted_ = false;
    bool attached_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
