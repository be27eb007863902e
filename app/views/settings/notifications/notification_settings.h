#pragma once
// The "Notifications" group of the settings: which digests the backend
// sends (kept on the backend only), the test push platform administrators
// send themselves, and the row to the in-app notification list.
#include <gtkmm/box.h>
#include <gtkmm/switch.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class RemoteFlags;
class VexoInstance;

struct DigestSettings {
    bool email = true;
    bool push = true;
    // Only the boolean false turns a digest off; a body that is not an
    // object reads as both on.
    static DigestSettings fromJson(const nlohmann::ordered_json& body);
    DigestSettings copyWith(std::optional<bool> email, std::optional<bool> push) const;
    bool operator==(const DigestSettings&) const = default;
};

class DigestSettingsApi {
public:
    explicit DigestSettingsApi(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}
    platform::Future<DigestSettings> load();
    // Sends only the given keys; the answer is the new state.
    platform::Future<DigestSettings> update(std::optional<bool> email, std::optional<bool> push);

private:
    std::shared_ptr<VexoInstance> api_;
};

struct PushTestDevice {
    std::string platform;
    bool ok = false;
    std::optional<std::string> error;
    static PushTestDevice fromJson(const nlohmann::ordered_json& element);
    bool operator==(const PushTestDevice&) const = default;
};

struct PushTestSent {
    std::vector<PushTestDevice> devices;
    bool operator==(const PushTestSent&) const = default;
};
struct PushTestFailed {
    std::optional<int> statusCode;
    bool operator==(const PushTestFailed&) const = default;
};
using PushTestOutcome = std::variant<PushTestSent, PushTestFailed>;

class PushTestApi {
public:
    explicit PushTestApi(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}
    // A failed request is an outcome; other errors propagate.
    platform::Future<PushTestOutcome> send();

private:
    std::shared_ptr<VexoInstance> api_;
};

// The text shown after a test.
std::string pushTestMessage(const PushTestOutcome& outcome);

// "weekly_digest" is text that, trimmed and lower-cased, is "on".
bool weeklyDigestAllowed(const RemoteFlags& flags);

extern const platform::Provider<std::shared_ptr<DigestSettingsApi>> digestSettingsApiProvider;
extern const platform::FutureProvider<DigestSettings> digestSettingsProvider;
extern const platform::Provider<bool> weeklyDigestEnabledProvider;
extern const platform::Provider<std::shared_ptr<PushTestApi>> pushTestApiProvider;

class DigestSettingsTile : public Gtk::Box {
public:
    explicit DigestSettingsTile(platform::ProviderContainer& container);
    ~DigestSettingsTile() override;
    platform::Future<void> save(std::optional<bool> email, std::optional<bool> push);
    bool saving() const { return saving_; }
    bool failed() const { return error_; }
    Gtk::Switch* emailSwitch() const { return emailSwitch_; }
    Gtk::Switch* pushSwitch() const { return pushSwitch_; }

private:
    std::optional<DigestSettings> current() const;
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    std::optional<DigestSettings> local_;
    bool saving_ = false;
    bool error_ = false;
    Gtk::Switch* emailSwitch_ = nullptr;
    Gtk::Switch* pushSwitch_ = nullptr;
};

// Browser permission has no meaning on the desktop: the row shows nothing.
class BrowserNotificationsRow : public Gtk::Box {
public:
    BrowserNotificationsRow();
};

class PushTestSettingsTile : public Gtk::Box {
public:
    explicit PushTestSettingsTile(platform::ProviderContainer& container);
    ~PushTestSettingsTile() override;
    platform::Future<void> sendTest();
    bool sending() const { return sending_; }
    bool shown() const { return shown_; }

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    bool shown_ = false;
    bool sending_ = false;
};

class NotificationSettingsSection : public Gtk::Box {
public:
    explicit NotificationSettingsSection(platform::ProviderContainer& container);
};

}  // namespace quorvane
