#include "app/views/settings/notifications/notification_settings.h"

#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/api/grpc_remote_flags.h"
#include "app/api/vexo_instance.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/event_loop.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDigestPath = "/api/me/digest-settings";
constexpr const char* kSendFailed = "Could not send the test notification";

// Anything but the boolean false reads as on.
bool digestFlagOf(const Json& body, const char* key) {
    auto it = body.find(key);
    return it == body.end() || !it->is_boolean() || it->get<bool>();
}

// The value of a wire field turned into text.
std::optional<std::string> pushWireText(const Json& element, const char* key) {
    auto it = element.find(key);
    if (it == element.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

DigestSettings digestSettingsOfResponse(const platform::Response& response) {
    const Json* body = response.data.json();
    return DigestSettings::fromJson(body ? *body : Json());
}

void destroyNotificationChildren(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

}  // namespace

DigestSettings DigestSettings::fromJson(const Json& body) {
    if (!body.is_object()) return DigestSettings{};
    return DigestSettings{digestFlagOf(body, "emailEnabled"), digestFlagOf(body, "pushEnabled")};
}

DigestSettings DigestSettings::copyWith(std::optional<bool> e, std::optional<bool> p) const {
    return DigestSettings{e.value_or(email), p.value_or(push)};
}

platform::Future<DigestSettings> DigestSettingsApi::load() {
    auto pending = api_->client()->get(kDigestPath);
    platform::Response response = co_await std::move(pending);
    co_return digestSettingsOfResponse(response);
}

platform::Future<DigestSettings> DigestSettingsApi::update(std::optional<bool> email, std::optional<bool> push) {
    Json body = Json::object();
    if (email) body["emailEnabled"] = *email;
    if (push) body["pushEnabled"] = *push;
    auto pending = api_->client()->patch(kDigestPath, platform::RequestData::json(body));
    platform::Response response = co_await std::move(pending);
    co_return digestSettingsOfResponse(response);
}

PushTestDevice PushTestDevice::fromJson(const Json& element) {
    PushTestDevice device;
    device.platform = pushWireText(element, "platform").value_or("");
    auto ok = element.find("ok");
    device.ok = ok != element.end() && ok->is_boolean() && ok->get<bool>();
    device.error = pushWireText(element, "error");
    return device;
}

platform::Future<PushTestOutcome> PushTestApi::send() {
    auto api = api_;
    std::optional<platform::Response> answer;
    std::optional<int> failedStatus;
    bool failed = false;
    try {
        auto pending = api->client()->post("/push/test");
        answer = co_await std::move(pending);
    } catch (const platform::VexoException& e) {
        failed = true;
        if (e.response) failedStatus = e.response->statusCode;
    }
    if (failed) co_return PushTestFailed{failedStatus};
    PushTestSent sent;
    const Json* body = answer->data.json();
    if (body && body->is_object()) {
        auto devices = body->find("devices");
        if (devices != body->end() && devices->is_array())
            for (const Json& element : *devices)
                if (element.is_object()) sent.devices.push_back(PushTestDevice::fromJson(element));
    }
    co_return sent;
}

std::string pushTestMessage(const PushTestOutcome& outcome) {
    if (const auto* failed = std::get_if<PushTestFailed>(&outcome)) {
        if (failed->statusCode == 403) return "Only Quorvane staff can send a test notification";
        if (failed->statusCode == 429) return "Wait 30 seconds before sending another test";
        return kSendFailed;
    }
    const auto& devices = std::get<PushTestSent>(outcome).devices;
    if (devices.empty()) return "No devices registered on this account";
    const std::string noun = devices.size() == 1 ? "device" : "devices";
    std::size_t ok = 0;
    std::string failures;
    for (const PushTestDevice& d : devices) {
        if (d.ok) {
            ++ok;
            continue;
        }
        if (!failures.empty()) failures += ", ";
        failures += d.platform + " " + d.error.value_or("failed");
    }
    if (ok == devices.size()) return "Sent to " + std::to_string(ok) + " " + noun;
    return "Sent to " + std::to_string(ok) + " of " + std::to_string(devices.size()) + " " + noun +
           ". Failed: " + failures;
}

bool weeklyDigestAllowed(const RemoteFlags& flags) { return flags.switchOn("weekly_digest"); }

const platform::Provider<std::shared_ptr<DigestSettingsApi>> digestSettingsApiProvider(
    "digestSettingsApiProvider",
    [](platform::Ref ref) {
        return std::make_shared<DigestSettingsApi>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    },
    platform::Lifetime::kept);

const platform::FutureProvider<DigestSettings> digestSettingsProvider(
    "digestSettingsProvider", [](platform::Ref ref) { return ref.watch(digestSettingsApiProvider)->load(); });

const platform::Provider<bool> weeklyDigestEnabledProvider(
    "weeklyDigestEnabledProvider",
    [](platform::Ref ref) {
        const auto& flags = ref.watch(grpcRemoteFlagsProvider);
        if (flags.hasError()) return false;
        const RemoteFlags* map = flags.valueOrNull();
        return map != nullptr && weeklyDigestAllowed(*map);
    },
    platform::Lifetime::kept);

const platform::Provider<std::shared_ptr<PushTestApi>> pushTestApiProvider(
    "pushTestApiProvider",
    [](platform::Ref ref) { return std::make_shared<PushTestApi>(ref.notifier(vexoInstanceProvider(std::nullopt))); },
    platform::Lifetime::kept);

// ---------------------------------------------------------------- digest tile

DigestSettingsTile::DigestSettingsTile(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("settings.digest");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, weeklyDigestEnabledProvider, [this, alive](bool) {
        if (alive) render();
    });
    platform::ProviderBinding::watch(*this, container_, digestSettingsProvider,
                                     [this, alive](const platform::AsyncValue<DigestSettings>&) {
                                         if (alive) render();
                                     });
}

DigestSettingsTile::~DigestSettingsTile() { lifetime_.end(); }

std::optional<DigestSettings> DigestSettingsTile::current() const {
    if (local_) return local_;
    const auto& loaded = platform::read(container_, digestSettingsProvider);
    if (loaded.hasError()) return std::nullopt;
    if (const DigestSettings* value = loaded.valueOrNull()) return *value;
    return std::nullopt;
}

void DigestSettingsTile::render() {
    destroyNotificationChildren(*this);
    emailSwitch_ = pushSwitch_ = nullptr;
    const auto shown = current();
    if (!shown) {
        hide();
        return;
    }
    const bool weekly = platform::read(container_, weeklyDigestEnabledProvider);
    auto addRow = [this](const char* key, const char* icon, const std::string& label, const std::string& subtitle,
                         bool on, bool email) -> Gtk::Switch* {
        auto* toggle = Gtk::make_managed<Gtk::Switch>();
        toggle->set_active(on);
        toggle->set_valign(Gtk::ALIGN_CENTER);
        toggle->set_sensitive(!saving_);
        a11y::setName(*toggle, label);
        toggle->property_active().signal_changed().connect([this, toggle, email] {
            const bool to = toggle->get_active();
            // On the next turn: the save draws the rows again, and the
            // switch still works on itself after its change.
            platform::EventLoop::current().post(lifetime_.guard([this, email, to] {
                save(email ? std::optional<bool>(to) : std::nullopt, email ? std::nullopt : std::optional<bool>(to))
                    .ignore();
            }));
        });
        auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
            .icon = icon,
            .label = label,
            .subtitle = subtitle,
            .trailing = toggle,
            .onTap =
                [this, email] {
                    const auto value = current();
                    if (!value || saving_) return;
                    if (email)
                        save(!value->email, std::nullopt).ignore();
                    else
                        save(std::nullopt, !value->push).ignore();
                },
            .tone = MIconTileTone::accent});
        row->set_name(key);
        row->set_sensitive(!saving_);
        pack_start(*row, Gtk::PACK_SHRINK);
        return toggle;
    };
    if (weekly)
        emailSwitch_ = addRow("settings.digest.email", "mail", "Weekly digest email",
                              "Your week in Quorvane on Mondays, and renewal reminders", shown->email, true);
    else
        emailSwitch_ = addRow("settings.digest.email", "mail", "Reminder emails",
                              "License, credential and renewal deadlines", shown->email, true);
    if (weekly)
        pushSwitch_ = addRow("settings.digest.push", "notifications", "Weekly digest push",
                             "A Monday notification when there is news", shown->push, false);
    if (error_) {
        auto* line = Gtk::make_managed<Gtk::Label>("Could not save that. Try again.");
        line->set_halign(Gtk::ALIGN_START);
        line->set_name("settings.digest.error");
        line->get_style_context()->add_class("digest-settings-error");
        pack_start(*line, Gtk::PACK_SHRINK);
    }
    show_all();
}

platform::Future<void> DigestSettingsTile::save(std::optional<bool> email, std::optional<bool> push) {
    const auto before = current();
    if (!before || saving_) co_return;
    SentryService::instance().captureUIEvent(email ? "DigestEmailToggled" : "DigestPushToggled");
    auto alive = lifetime_.token();
    saving_ = true;
    error_ = false;
    local_ = before->copyWith(email, push);
    render();
    auto api = platform::read(container_, digestSettingsApiProvider);
    std::optional<DigestSettings> answer;
    try {
        auto pending = api->update(email, push);
        answer = co_await std::move(pending);
    } catch (...) {
        answer.reset();
    }
    if (!alive) co_return;
    saving_ = false;
    if (answer) {
        local_ = *answer;
    } else {
        local_ = *before;
        error_ = true;
    }
    render();
}

// ---------------------------------------------------------------- the other rows

BrowserNotificationsRow::BrowserNotificationsRow() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_no_show_all(true);
    hide();
}

PushTestSettingsTile::PushTestSettingsTile(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("settings.pushTest.slot");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, isQuorvaneAdminProvider,
                                     [this, alive](const platform::AsyncValue<bool>& admin) {
                                         if (!alive) return;
                                         const bool* value = admin.hasError() ? nullptr : admin.valueOrNull();
                                         shown_ = value != nullptr && *value;
                                         render();
                                     });
}

PushTestSettingsTile::~PushTestSettingsTile() { lifetime_.end(); }

void PushTestSettingsTile::render() {
    destroyNotificationChildren(*this);
    if (!shown_) {
        hide();
        return;
    }
    Gtk::Widget* trailing = nullptr;
    if (sending_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        a11y::setName(*spinner, "Sending test notification");
        trailing = spinner;
    }
    auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "notification_add",
        .label = "Send test notification",
        .subtitle = std::string("Sends a push to your registered devices"),
        .trailing = trailing,
        .onTap = [this] { sendTest().ignore(); },
        .tone = MIconTileTone::accent,
        .showChevron = !sending_});
    row->set_name("settings.pushTest");
    row->set_sensitive(!sending_);
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

platform::Future<void> PushTestSettingsTile::sendTest() {
    if (sending_) co_return;
    SentryService::instance().captureUIEvent("PushTestPressed");
    auto alive = lifetime_.token();
    sending_ = true;
    render();
    auto api = platform::read(container_, pushTestApiProvider);
    std::string message;
    try {
        auto pending = api->send();
        PushTestOutcome outcome = co_await std::move(pending);
        message = pushTestMessage(outcome);
    } catch (...) {
        message = kSendFailed;
    }
    if (!alive) co_return;
    sending_ = false;
    render();
    WidgetSnackBarContext context(*this);
    if (SnackBarHost* host = context.nearestSnackBarMessenger()) host->showSnackBar(SnackBarRequest{.message = message});
}

// ---------------------------------------------------------------- the section

NotificationSettingsSection::NotificationSettingsSection(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("settings-section-notifications");
    Gtk::Widget* self = this;
    auto* inbox = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "inbox",
        .label = "Notification inbox",
        .subtitle = std::string("Everything also lands under the bell"),
        .onTap =
            [self] {
                SentryService::instance().captureUIEvent("NotificationInboxSettings");
                if (auto* r = platform::routerOf(*self)) r->push("/notifications").ignore();
            },
        .tone = MIconTileTone::neutral,
        .showChevron = true});
    inbox->set_name("settings.notificationInbox");
    auto* group = Gtk::make_managed<MGroupedSection>(
        std::string("Notifications"),
        std::vector<Gtk::Widget*>{Gtk::make_managed<DigestSettingsTile>(container),
                                  Gtk::make_managed<BrowserNotificationsRow>(),
                                  Gtk::make_managed<PushTestSettingsTile>(container), inbox});
    pack_start(*group, Gtk::PACK_SHRINK);
}

}  // namespace quorvane
