#include "app/startup/desktop_update_gate.h"

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/root/app_version.h"
#include "app/config/theme/theme_provider.h"
#include "app/core/buses/app_buses.h"
#include "app/utils/platform_shims.h"
#include "app/views/shared/widgets/c_button.h"
#include "embedding/app/clients/url_launcher_client.h"
#include "platform/async/combinators.h"
#include "platform/http/url.h"
#include "platform/http/vexo.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"

#ifndef QUORVANE_DESKTOP_UPDATE_CHECK
#define QUORVANE_DESKTOP_UPDATE_CHECK 0
#endif
#ifndef QUORVANE_DESKTOP_UPDATE_MANIFEST_URL
#define QUORVANE_DESKTOP_UPDATE_MANIFEST_URL ""
#endif
#ifndef QUORVANE_DESKTOP_DOWNLOAD_HOST
#define QUORVANE_DESKTOP_DOWNLOAD_HOST ""
#endif

namespace quorvane {

using platform::Future;

DesktopUpdateSettings DesktopUpdateSettings::fromBuild() {
    return {QUORVANE_DESKTOP_UPDATE_CHECK != 0, QUORVANE_DESKTOP_UPDATE_MANIFEST_URL, QUORVANE_DESKTOP_DOWNLOAD_HOST};
}

bool desktopUpdateCheckEnabled(const DesktopUpdateSettings& settings) {
    return isDesktopPlatform() && settings.enabled && desktopManifestUrlAllowed(settings.manifestUrl);
}

namespace {

Future<std::optional<std::string>> applicationVersion() {
    auto loading = AppVersion::load();
    co_await std::move(loading);
    co_return AppVersion::text();
}

Future<DesktopUpdateDecision> runCheck(std::string manifestUrl, std::string downloadHost,
                                       std::shared_ptr<platform::Vexo> http, DesktopUpdateChecker::VersionLoader load) {
    try {
        auto loading = load ? load() : applicationVersion();
        std::optional<std::string> running = co_await std::move(loading);
        if (!running) co_return DesktopUpdateDecision{};
        // Checked here too: the manifest's answer can lock the application.
        if (!desktopManifestUrlAllowed(manifestUrl)) co_return DesktopUpdateDecision{};
        platform::Options options;
        options.headers.set("Cache-Control", "no-cache");
        options.responseType = platform::ResponseType::text;
        options.connectTimeout = DesktopUpdateChecker::kRequestTimeout;
        options.validateStatus = [](int) { return true; };
        // The manifest may move within its own https origin, nowhere else.
        options.followRedirects = true;
        options.redirectRule = [origin = platform::uriOrigin(manifestUrl)](const std::string& uri) {
            auto hop = platform::uriOrigin(uri);
            return origin && hop && *hop == *origin && hop->scheme == "https";
        };
        auto request = http->get(manifestUrl, {}, options);
        auto bounded = platform::timeout(std::move(request), DesktopUpdateChecker::kRequestTimeout);
        platform::Response response = co_await std::move(bounded);
        if (response.statusCode != 200) co_return DesktopUpdateDecision{};
        const std::string* body = response.data.text();
        if (!body) co_return DesktopUpdateDecision{};
        auto manifest = DesktopUpdateManifest::tryParse(*body, downloadHost);
        if (!manifest) co_return DesktopUpdateDecision{};
        co_return decideDesktopUpdate(*running, *manifest, desktopPlatformKey);
    } catch (...) {
        co_return DesktopUpdateDecision{};
    }
}

Gtk::Label* centredText(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(60);
    label->get_style_context()->add_class(styleClass);
    return label;
}

}  // namespace

DesktopUpdateChecker::DesktopUpdateChecker(std::string manifestUrl, std::string downloadHost,
                                           std::shared_ptr<platform::Vexo> http, VersionLoader loadVersion)
    : manifestUrl_(std::move(manifestUrl)),
      downloadHost_(std::move(downloadHost)),
      // Not the API's client: no API headers and no token go to the manifest's host.
      http_(http ? std::move(http) : platform::Vexo::create()),
      loadVersion_(std::move(loadVersion)) {}

Future<DesktopUpdateDecision> DesktopUpdateChecker::check() const {
    return runCheck(manifestUrl_, downloadHost_, http_, loadVersion_);
}

DesktopUpdateGate::DesktopUpdateGate(Options options) : options_(std::move(options)) {
    set_name("desktop-update-gate");
    set_hexpand(true);
    set_vexpand(true);
    if (!options_.checker) {
        showReady();
        return;
    }
    // Until the start-up check answers (3 s at most) the window stays blank.
    startupCheck().ignore();
    recheck_ = platform::EventLoop::current().postPeriodic(options_.recheckInterval,
                                                           [this] { periodicCheck().ignore(); });
}

DesktopUpdateGate::~DesktopUpdateGate() {
    lifetime_.end();
    recheck_.cancel();
}

Future<void> DesktopUpdateGate::startupCheck() {
    auto alive = lifetime_.token();
    auto checking = options_.checker->check();
    auto bounded = platform::timeoutOr(std::move(checking), options_.startupWait, [] {
        return platform::makeReadyFuture(DesktopUpdateDecision{});
    });
    DesktopUpdateDecision decision = co_await std::move(bounded);
    if (!alive || ready_) co_return;
    if (decision.status == DesktopUpdateStatus::required) {
        required_ = decision;
        showBlocked();
        co_return;
    }
    showReady();
    if (decision.status == DesktopUpdateStatus::available) showBanner(decision, 0);
}

Future<void> DesktopUpdateGate::periodicCheck() {
    if (!ready_ || required_) co_return;
    auto alive = lifetime_.token();
    auto checking = options_.checker->check();
    DesktopUpdateDecision decision = co_await std::move(checking);
    if (!alive) co_return;
    if (decision.status == DesktopUpdateStatus::required)
        showRequiredBanner(decision, 0);
    else if (decision.status == DesktopUpdateStatus::available)
        showBanner(decision, 0);
}

void DesktopUpdateGate::showReady() {
    ready_ = true;
    if (Gtk::Widget* old = get_child()) platform::discardChild(*this, *old);
    Gtk::Widget* app = options_.child ? options_.child() : nullptr;
    if (!app) return;
    add(*app);
    app->show();
}

void DesktopUpdateGate::showBlocked() {
    ready_ = true;
    recheck_.cancel();
    if (Gtk::Widget* old = get_child()) platform::discardChild(*this, *old);
    // A shell of its own: the application is never built in this run.
    if (options_.container) theme_ = std::make_unique<RootThemeBinding>(*options_.container);
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->set_title("Quorvane");

    auto* screen = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    screen->set_name("desktop-update-required");
    screen->set_halign(Gtk::ALIGN_CENTER);
    screen->set_valign(Gtk::ALIGN_CENTER);
    screen->set_margin_start(24);
    screen->set_margin_end(24);
    auto* title = centredText("Update required", "text-headline-small");
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(title->gobj())), ATK_ROLE_HEADING);
    screen->pack_start(*title, Gtk::PACK_SHRINK);
    screen->pack_start(*centredText("This version of Quorvane is no longer supported. Download Quorvane " +
                                        desktopDisplayVersion(*required_) + " to keep using it.",
                                    "text-body-medium"),
                       Gtk::PACK_SHRINK);
    const std::string url = required_->url.value_or("");
    auto* download = Gtk::make_managed<CButton>(
        "Download update",
        [this, url] {
            if (options_.openUrl) options_.openUrl(url);
        },
        CButton::Type::filled, "desktop-update-download");
    download->set_halign(Gtk::ALIGN_CENTER);
    screen->pack_start(*download, Gtk::PACK_SHRINK);
    add(*screen);
    screen->show_all();
    download->grab_focus();
}

void DesktopUpdateGate::retryAfterFrame(int attempt, std::function<void(int)> again) {
    if (attempt >= kBannerAttempts) return;
    auto alive = lifetime_.token();
    platform::addPostFrameCallback([alive, attempt, again = std::move(again)] {
        if (alive) again(attempt + 1);
    });
    platform::requestFrame();
}

void DesktopUpdateGate::showBanner(const DesktopUpdateDecision& decision, int attempt) {
    if (lastBannerVersion_ && lastBannerVersion_ == decision.version) return;
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (!messenger) {
        retryAfterFrame(attempt, [this, decision](int next) { showBanner(decision, next); });
        return;
    }
    lastBannerVersion_ = decision.version;
    const std::string url = decision.url.value_or("");
    MessengerBanner banner;
    banner.text = "Quorvane " + desktopDisplayVersion(decision) + " is available.";
    banner.actions.push_back({"Later", false, "desktop-update-later", [] {
                                  if (auto* m = rootScaffoldMessengerKey.currentState()) m->hideCurrentMaterialBanner();
                              }});
    std::function<void(const std::string&)> open = options_.openUrl;
    banner.actions.push_back({"Download", true, "desktop-update-banner-download", [open, url] {
                                  if (auto* m = rootScaffoldMessengerKey.currentState()) m->hideCurrentMaterialBanner();
                                  if (open) open(url);
                              }});
    messenger->showMaterialBanner(std::move(banner));
}

void DesktopUpdateGate::showRequiredBanner(const DesktopUpdateDecision& decision, int attempt) {
    if (requiredBannerShown_) return;
    ScaffoldMessengerState* messenger = rootScaffoldMessengerKey.currentState();
    if (!messenger) {
        retryAfterFrame(attempt, [this, decision](int next) { showRequiredBanner(decision, next); });
        return;
    }
    requiredBannerShown_ = true;
    messenger->hideCurrentMaterialBanner();
    const std::string url = decision.url.value_or("");
    std::function<void(const std::string&)> open = options_.openUrl;
    MessengerBanner banner;
    banner.text = "This version of Quorvane is no longer supported. Save your work and install Quorvane " +
                  desktopDisplayVersion(decision) + "; it will be required the next time Quorvane starts.";
    // Stays up: the member is to save their work first.
    banner.actions.push_back({"Download update", true, "desktop-update-required-banner-download", [open, url] {
                                  if (open) open(url);
                              }});
    messenger->showMaterialBanner(std::move(banner));
}

DesktopUpdateGate* DesktopUpdateGate::fromEnvironment(platform::ProviderContainer& container,
                                                      std::function<Gtk::Widget*()> child) {
    Options options;
    options.child = std::move(child);
    options.container = &container;
    const DesktopUpdateSettings settings = DesktopUpdateSettings::fromBuild();
    if (desktopUpdateCheckEnabled(settings)) options.checker.emplace(settings.manifestUrl, settings.downloadHost);
    options.openUrl = [](const std::string& url) { embedding::UrlLauncherClient().launch(url).ignore(); };
    return Gtk::make_managed<DesktopUpdateGate>(std::move(options));
}

DesktopUpdateGate* mountDesktopUpdateGate(Gtk::Widget& view, platform::ProviderContainer& container) {
    auto* host = dynamic_cast<Gtk::Container*>(&view);
    if (!host) return nullptr;
    for (Gtk::Widget* child : host->get_children()) platform::discardChild(*host, *child);
    platform::ProviderContainer* root = &container;
    DesktopUpdateGate* gate =
        DesktopUpdateGate::fromEnvironment(container, [root] { return Gtk::make_managed<QuorvaneApp>(*root); });
    host->add(*gate);
    gate->show();
    return gate;
}

}  // namespace quorvane
