#pragma once
// What the member sees of connected apps: the page at
// "/settings/connected-apps" listing the outside apps that hold access, each
// with its Disconnect; the card at its top that gives the assistant
// connector's address (behind the remote switch "mcp_connect"); and the
// settings row that leads there.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/repositories/connected_apps/connected_apps_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

class RemoteFlags;

struct McpConnectFlags {
    bool enabled = false;
    bool operator==(const McpConnectFlags&) const = default;
};

// Enabled exactly when "mcp_connect" is text that, trimmed and in any case, is "on".
McpConnectFlags mcpConnectFlagsFrom(const RemoteFlags& flags);
// Follows the remote flags; off while they load or after they failed.
extern const platform::Provider<McpConnectFlags> mcpConnectFlagsProvider;

// The address a member gives an AI assistant: the API base without one
// trailing "/", then "/mcp".
std::string mcpConnectorUrl();
std::string mcpConnectorUrlFor(const std::string& apiBaseUrl);

// "Connected", or "Connected " and the day in the locale's medium form.
std::string connectedAppConnectedLine(const ConnectedApp& app);
// "Access: " and the scopes joined with ", "; none without scopes.
std::optional<std::string> connectedAppAccessLine(const ConnectedApp& app);

// The list and the client ids whose disconnect is running.
class ConnectedAppsList : public Gtk::Box {
public:
    explicit ConnectedAppsList(platform::ProviderContainer& container);
    ~ConnectedAppsList() override;
    // New data from a reload; the running set stays.
    void setApps(std::vector<ConnectedApp> apps);
    const std::set<std::string>& running() const { return running_; }
    Gtk::Button* disconnectButton(const std::string& clientId);
    platform::Future<void> disconnect(ConnectedApp app);

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    std::vector<ConnectedApp> apps_;
    std::set<std::string> running_;
};

class ConnectAiAssistantCard : public Gtk::Box {
public:
    explicit ConnectAiAssistantCard(platform::ProviderContainer& container);
    ~ConnectAiAssistantCard() override;
    platform::Future<void> copyUrl();

private:
    void render(bool enabled);
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    bool shown_ = false;
};

class ConnectedAppsPage : public Gtk::Box {
public:
    explicit ConnectedAppsPage(platform::ProviderContainer& container);
    ~ConnectedAppsPage() override;
    ConnectedAppsList* list() const { return list_; }

private:
    void show(const platform::AsyncValue<ConnectedAppsResult>& value);
    void clearBody();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    Gtk::Box* body_ = nullptr;
    ConnectedAppsList* list_ = nullptr;
    std::string shownKind_;
};

// The settings row ("settings.connectedApps"); takes no room with the switch
// off unless the member has apps to show.
class ConnectedAppsSettingsTile : public Gtk::Box {
public:
    explicit ConnectedAppsSettingsTile(platform::ProviderContainer& container);
    ~ConnectedAppsSettingsTile() override;
    bool shown() const { return shown_; }
    const std::string& subtitle() const { return subtitle_; }

private:
    void update();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    bool watchingList_ = false;
    bool shown_ = false;
    std::string subtitle_;
};

Gtk::Widget* buildConnectedAppsPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
