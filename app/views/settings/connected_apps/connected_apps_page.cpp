#include "app/views/settings/connected_apps/connected_apps_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include "app/api/api_config.h"
#include "app/api/grpc_remote_flags.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kLoadFailed = "Couldn't load your connected apps.";

// Plain text, never markup: names and scopes are the server's words.
Gtk::Label* connectedAppsLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_use_markup(false);
    l->set_text(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

void destroyChildren(Gtk::Container& box) {
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
}

}  // namespace

McpConnectFlags mcpConnectFlagsFrom(const RemoteFlags& flags) { return McpConnectFlags{flags.switchOn("mcp_connect")}; }

const platform::Provider<McpConnectFlags> mcpConnectFlagsProvider(
    "mcpConnectFlagsProvider",
    [](platform::Ref ref) {
        const auto& flags = ref.watch(grpcRemoteFlagsProvider);
        if (flags.hasError()) return McpConnectFlags{};
        if (const RemoteFlags* map = flags.valueOrNull()) return mcpConnectFlagsFrom(*map);
        return McpConnectFlags{};
    },
    platform::Lifetime::kept);

std::string mcpConnectorUrlFor(const std::string& apiBaseUrl) {
    std::string base = apiBaseUrl;
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/mcp";
}

std::string mcpConnectorUrl() { return mcpConnectorUrlFor(apiConfig().apiBaseUrl); }

std::string connectedAppConnectedLine(const ConnectedApp& app) {
    if (app.connectedAt.millisecondsSinceEpoch() == 0) return "Connected";
    return "Connected " + platform::formatDateSkeleton(app.connectedAt, "yMMMd");
}

std::optional<std::string> connectedAppAccessLine(const ConnectedApp& app) {
    if (app.scopes.empty()) return std::nullopt;
    std::string line = "Access: ";
    for (std::size_t i = 0; i < app.scopes.size(); ++i) line += (i ? ", " : "") + app.scopes[i];
    return line;
}

// ---------------------------------------------------------------- the list

ConnectedAppsList::ConnectedAppsList(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    a11y::setKey(*this, "connectedApps.list");
}

ConnectedAppsList::~ConnectedAppsList() { lifetime_.end(); }

void ConnectedAppsList::setApps(std::vector<ConnectedApp> apps) {
    apps_ = std::move(apps);
    render();
}

Gtk::Button* ConnectedAppsList::disconnectButton(const std::string& clientId) {
    for (Gtk::Widget* row : get_children()) {
        if (row->get_name() != "connectedApps.row." + clientId) continue;
        if (auto* box = dynamic_cast<Gtk::Box*>(row))
            for (Gtk::Widget* w : box->get_children())
                if (auto* b = dynamic_cast<Gtk::Button*>(w)) return b;
    }
    return nullptr;
}

void ConnectedAppsList::render() {
    destroyChildren(*this);
    bool first = true;
    for (const ConnectedApp& app : apps_) {
        if (!first) pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
        first = false;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("connectedApps.row." + app.clientId);
        row->set_margin_top(8);
        row->set_margin_bottom(8);
        row->pack_start(*Gtk::make_managed<MIcon>("extension", 24), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*connectedAppsLabel(app.name, "connected-apps-name"), Gtk::PACK_SHRINK);
        texts->pack_start(*connectedAppsLabel(connectedAppConnectedLine(app), "muted"), Gtk::PACK_SHRINK);
        if (auto access = connectedAppAccessLine(app)) {
            auto* line = connectedAppsLabel(*access, "muted");
            line->get_style_context()->add_class("connected-apps-access");
            texts->pack_start(*line, Gtk::PACK_SHRINK);
        }
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (running_.count(app.clientId)) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            a11y::setName(*spinner, "Disconnecting " + app.name);
            row->pack_start(*spinner, Gtk::PACK_SHRINK);
        } else {
            auto* button = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Disconnect",
                .onPressed = [this, app] { disconnect(app).ignore(); },
                .variant = MButtonVariant::tertiary,
                .key = "connectedApps.disconnect." + app.clientId});
            a11y::setName(*button, "Disconnect " + app.name);
            button->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*button, Gtk::PACK_SHRINK);
        }
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    show_all();
}

platform::Future<void> ConnectedAppsList::disconnect(ConnectedApp app) {
    SentryService::instance().captureUIEvent("ConnectedAppDisconnectPressed");
    auto alive = lifetime_.token();
    platform::ConfirmationOptions ask;
    ask.title = "Disconnect " + app.name + "?";
    ask.message = app.name +
                  " will lose access to your Quorvane account right away. You can connect it again from that app "
                  "whenever you want.";
    ask.confirmLabel = "Disconnect";
    ask.cancelLabel = "Cancel";
    ask.destructive = true;
    auto asking = platform::showConfirmationDialog(*this, std::move(ask));
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    // Another press of the same app while its dialog was open.
    if (running_.count(app.clientId)) co_return;
    running_.insert(app.clientId);
    render();
    auto repository = platform::read(container_, connectedAppsRepositoryProvider);
    auto revoking = repository->disconnect(app.clientId);
    const bool done = co_await std::move(revoking);
    if (!alive) co_return;
    running_.erase(app.clientId);
    render();
    WidgetSnackBarContext context(*this);
    if (done) {
        SnackBarMessenger::showSuccess(context, app.name + " was disconnected.");
        container_.invalidate(connectedAppsProvider.def());
    } else {
        SnackBarMessenger::showError(context, "Couldn't disconnect " + app.name + ". Please try again.");
    }
}

// ---------------------------------------------------------------- connector card

ConnectAiAssistantCard::ConnectAiAssistantCard(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("connectedApps.connectAi.slot");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, mcpConnectFlagsProvider,
                                     [this, alive](const McpConnectFlags& flags) {
                                         if (alive) render(flags.enabled);
                                     });
}

ConnectAiAssistantCard::~ConnectAiAssistantCard() { lifetime_.end(); }

void ConnectAiAssistantCard::render(bool enabled) {
    if (enabled == shown_ && !get_children().empty() == enabled) return;
    shown_ = enabled;
    destroyChildren(*this);
    if (!enabled) {
        hide();
        return;
    }
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("connectedApps.connectAi");
    card->get_style_context()->add_class("connected-apps-card");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->pack_start(*Gtk::make_managed<MIcon>("auto_awesome", 20), Gtk::PACK_SHRINK);
    head->pack_start(*connectedAppsLabel("Connect an AI assistant", "connected-apps-card-title"), Gtk::PACK_SHRINK);
    card->pack_start(*head, Gtk::PACK_SHRINK);
    card->pack_start(*connectedAppsLabel("Ask Claude, ChatGPT or another assistant about your own licenses, credentials "
                                         "and CE. It can only read, and you can disconnect it here at any time."),
                     Gtk::PACK_SHRINK);
    card->pack_start(*connectedAppsLabel("Connector URL", "muted"), Gtk::PACK_SHRINK);
    auto* urlRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* url = connectedAppsLabel(mcpConnectorUrl(), "connected-apps-url");
    url->set_selectable(true);
    url->set_name("connectedApps.connectorUrl");
    urlRow->pack_start(*url, Gtk::PACK_EXPAND_WIDGET);
    auto* copy = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "content_copy", .tooltip = "Copy connector URL", .onPressed = [this] { copyUrl().ignore(); }});
    copy->set_name("connectedApps.copyUrl");
    a11y::setName(*copy, "Copy connector URL");
    urlRow->pack_start(*copy, Gtk::PACK_SHRINK);
    card->pack_start(*urlRow, Gtk::PACK_SHRINK);
    Gtk::Widget* self = this;
    auto* how = Gtk::make_managed<MButton>(MButton::Params{
        .label = "How to connect",
        .onPressed = [self] {
            if (auto* r = platform::routerOf(*self)) r->push("/help/guide?section=connect-an-ai-assistant").ignore();
        },
        .variant = MButtonVariant::tertiary,
        .key = "connectedApps.howToConnect"});
    how->set_halign(Gtk::ALIGN_START);
    card->pack_start(*how, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

platform::Future<void> ConnectAiAssistantCard::copyUrl() {
    SentryService::instance().captureUIEvent("McpConnectorUrlCopied");
    auto alive = lifetime_.token();
    auto copying = copyToClipboard(*this, mcpConnectorUrl());
    const bool copied = co_await std::move(copying);
    if (!copied || !alive) co_return;
    WidgetSnackBarContext context(*this);
    SnackBarMessenger::showSuccess(context, "Connector URL copied.");
}

// ---------------------------------------------------------------- the page

ConnectedAppsPage::ConnectedAppsPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("connectedApps.page");
    pack_start(*Gtk::make_managed<PageBar>("Connected apps", PageBar::backOr(*this, "/settings")), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(8);
    column->set_margin_bottom(24);
    column->pack_start(*Gtk::make_managed<ConnectAiAssistantCard>(container_), Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    scroller->add(*column);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, connectedAppsProvider,
                                     [this, alive](const platform::AsyncValue<ConnectedAppsResult>& v) {
                                         if (alive) show(v);
                                     });
}

ConnectedAppsPage::~ConnectedAppsPage() { lifetime_.end(); }

void ConnectedAppsPage::clearBody() {
    destroyChildren(*body_);
    list_ = nullptr;
}

void ConnectedAppsPage::show(const platform::AsyncValue<ConnectedAppsResult>& value) {
    const ConnectedAppsResult* result = value.valueOrNull();
    // A reload keeps what is shown until its result arrives.
    if (value.isLoading() && !shownKind_.empty()) return;
    auto retry = [this] { container_.invalidate(connectedAppsProvider.def()); };
    std::string kind;
    if (value.hasError() || (result && result->status == ConnectedAppsStatus::failed))
        kind = "error";
    else if (!result)
        kind = value.isLoading() ? "loading" : "error";
    else if (result->hasAnythingToShow())
        kind = "list";
    else
        kind = "empty";
    if (kind == "list" && list_) {
        list_->setApps(result->apps);
        shownKind_ = kind;
        return;
    }
    clearBody();
    shownKind_ = kind == "loading" ? std::string() : kind;
    if (kind == "loading") {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_margin_top(48);
        spinner->start();
        a11y::setName(*spinner, "Loading");
        body_->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else if (kind == "error") {
        auto* error = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{.title = kLoadFailed, .onRetry = retry});
        error->set_name("connectedApps.error");
        body_->pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
    } else if (kind == "empty") {
        auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{
            .title = "You haven't connected any apps.",
            .message = std::string("When you allow another app to use your Quorvane account, it will show up here and "
                                   "you can disconnect it at any time."),
            .icon = std::string("link_off")});
        empty->set_name("connectedApps.empty");
        body_->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
    } else {
        list_ = Gtk::make_managed<ConnectedAppsList>(container_);
        list_->setApps(result->apps);
        body_->pack_start(*list_, Gtk::PACK_SHRINK);
    }
    body_->show_all();
}

// ---------------------------------------------------------------- settings row

ConnectedAppsSettingsTile::ConnectedAppsSettingsTile(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container) {
    set_name("settings.connectedApps.slot");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, mcpConnectFlagsProvider, [this, alive](const McpConnectFlags& f) {
        if (!alive) return;
        // With the switch off the row shows only for a member with apps.
        if (!f.enabled && !watchingList_) {
            watchingList_ = true;
            platform::ProviderBinding::watch(*this, container_, connectedAppsProvider,
                                             [this, alive](const platform::AsyncValue<ConnectedAppsResult>&) {
                                                 if (alive) update();
                                             });
        }
        update();
    });
}

ConnectedAppsSettingsTile::~ConnectedAppsSettingsTile() { lifetime_.end(); }

void ConnectedAppsSettingsTile::update() {
    const bool enabled = platform::read(container_, mcpConnectFlagsProvider).enabled;
    bool show = enabled;
    if (!enabled && watchingList_) {
        const auto& apps = platform::read(container_, connectedAppsProvider);
        const ConnectedAppsResult* r = apps.hasError() ? nullptr : apps.valueOrNull();
        show = r && r->hasAnythingToShow();
    }
    const std::string subtitle =
        enabled ? "Connect Claude, ChatGPT and other AI assistants" : "Apps that can use your Quorvane account";
    if (show == shown_ && subtitle == subtitle_ && (!show || !get_children().empty())) return;
    shown_ = show;
    subtitle_ = subtitle;
    destroyChildren(*this);
    if (!show) {
        hide();
        return;
    }
    Gtk::Widget* self = this;
    auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "extension",
        .label = "Connected apps",
        .subtitle = subtitle_,
        .onTap =
            [self] {
                SentryService::instance().captureUIEvent("ConnectedAppsSettingsPressed");
                if (auto* r = platform::routerOf(*self)) r->push("/settings/connected-apps").ignore();
            },
        .tone = MIconTileTone::accent,
        .showChevron = true});
    row->set_name("settings.connectedApps");
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Widget* buildConnectedAppsPage(platform::RouteContext& ctx, const platform::RouterState&) {
    return Gtk::make_managed<ConnectedAppsPage>(ctx.container());
}

}  // namespace quorvane
