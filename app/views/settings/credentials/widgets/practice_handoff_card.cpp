#include "app/views/settings/credentials/widgets/practice_handoff_card.h"

#include <gtkmm/label.h>

#include "app/api/grpc_remote_flags.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/prefs/preferences.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

// The signed-in member's id, or none.
std::optional<std::string> memberOf(const std::optional<std::string>& id) {
    if (!id || id->empty()) return std::nullopt;
    return id;
}

}  // namespace

std::string practiceHandoffUrlFrom(const RemoteFlags& flags) {
    const std::optional<std::string> text = flags.text("pms_practice_setup_url");
    if (!text) return "";
    const std::string url = platform::asciiTrim(*text);
    const auto origin = platform::uriOrigin(url);
    if (!origin || origin->scheme != "https" || origin->host.empty()) return "";
    return url;
}

bool isPracticeAdminSpace(const SpaceModel& space) {
    if (space.parentSpaceId) return false;
    const bool practice = space.type == SpaceType::Value::privatePractice ||
                          space.templateId == std::optional<std::string>("private_practice") ||
                          space.templateId == std::optional<std::string>("dso");
    if (!practice || !space.currentUserRole) return false;
    return *space.currentUserRole == SpaceRole::Value::owner || *space.currentUserRole == SpaceRole::Value::admin;
}

std::string practiceHandoffKey(const std::string& memberId) { return kPracticeHandoffKeyPrefix + memberId; }

const platform::Provider<std::string> practiceHandoffUrlProvider("practiceHandoffUrlProvider", [](platform::Ref ref) {
    const auto flags = ref.watch(grpcRemoteFlagsProvider);
    if (flags.isLoading() || flags.hasError() || !flags.valueOrNull()) return std::string();
    return practiceHandoffUrlFrom(*flags.valueOrNull());
});

const platform::FutureProvider<bool> isPracticeAdminProvider(
    "isPracticeAdminProvider", [](platform::Ref ref) -> platform::Future<bool> {
        const std::optional<std::string> member = memberOf(ref.watch(currentUserIdProvider));
        if (!member) co_return false;
        auto pending = ref.watchFuture(userSpacesProvider(*member));
        const std::vector<SpaceModel> spaces = co_await std::move(pending);
        for (const SpaceModel& space : spaces)
            if (isPracticeAdminSpace(space)) co_return true;
        co_return false;
    });

bool PracticeHandoffDismissed::build() {
    memberId_ = memberOf(ref().watch(currentUserIdProvider));
    // Without a member nothing is read: hidden.
    if (!memberId_) return true;
    std::shared_ptr<platform::Preferences> prefs = ref().watch(sharedPreferencesProvider);
    // The store answers from memory; a failure to read shows the card.
    try {
        return prefs && prefs->getBool(practiceHandoffKey(*memberId_)).value_or(false);
    } catch (...) {
        return false;
    }
}

void PracticeHandoffDismissed::dismiss() {
    setState(true);
    if (!memberId_) return;
    const auto prefs = ref().read(sharedPreferencesProvider);
    // A failure to store hides the card for this run only.
    if (prefs) prefs->setBool(practiceHandoffKey(*memberId_), true).ignore();
}

// Kept for the session: a dismissal that could not be stored still hides
// the card for the rest of the run; the session's end drops it.
const platform::NotifierProvider<PracticeHandoffDismissed> practiceHandoffDismissedProvider(
    "practiceHandoffDismissedProvider", platform::Lifetime::kept);

PracticeHandoffCard::PracticeHandoffCard(platform::ProviderContainer& container, std::optional<SpaceModel> space)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), space_(std::move(space)) {
    auto alive = lifetime_.token();
    auto again = [this, alive](const auto*, const auto&) {
        if (alive) platform::EventLoop::current().post(lifetime_.guard([this] { render(); }));
    };
    urlWatch_ = platform::listen(container_, practiceHandoffUrlProvider, again);
    dismissedWatch_ = platform::listen(container_, practiceHandoffDismissedProvider, again);
    if (!space_) adminWatch_ = platform::listen(container_, isPracticeAdminProvider, again);
    render();
}

PracticeHandoffCard::~PracticeHandoffCard() {
    urlWatch_.close();
    dismissedWatch_.close();
    adminWatch_.close();
    lifetime_.end();
}

void PracticeHandoffCard::render() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    const std::string url = platform::read(container_, practiceHandoffUrlProvider);
    bool show = !url.empty() && !platform::read(container_, practiceHandoffDismissedProvider);
    if (show && space_) {
        show = isPracticeAdminSpace(*space_);
    } else if (show) {
        const auto admin = platform::read(container_, isPracticeAdminProvider);
        show = admin.hasValue() && !admin.hasError() && *admin.valueOrNull();
    }
    shown_ = show;
    set_name(show ? "credentialVault.practiceHandoff" : "credentialVault.practiceHandoffHidden");
    if (!show) {
        get_style_context()->remove_class("vault-handoff-card");
        hide();
        return;
    }
    get_style_context()->add_class("vault-handoff-card");
    auto alive = lifetime_.token();
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = vaultLine("Running a practice?", "vault-section-title-text");
    title->set_hexpand(true);
    a11y::setRole(*title, ATK_ROLE_HEADING);
    top->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<MIconButton>(MIconButton::Params{"close", "Dismiss", [this, alive] {
                                                                         if (alive) dismiss();
                                                                     }});
    close->set_name("credentialVault.practiceHandoffDismiss");
    a11y::setName(*close, "Dismiss");
    close->set_valign(Gtk::ALIGN_START);
    top->pack_end(*close, Gtk::PACK_SHRINK);
    pack_start(*top, Gtk::PACK_SHRINK);
    pack_start(*vaultLine("Set up OSHA, infection control and HIPAA training for your team in the practice compliance "
                          "app. Your own certificates stay here in Quorvane.",
                          "vault-handoff-text"),
               Gtk::PACK_SHRINK);
    auto* go = Gtk::make_managed<MButton>(MButton::Params{.label = "Set up practice compliance",
                                                          .onPressed = [this, alive] {
                                                              if (alive) open();
                                                          },
                                                          .variant = MButtonVariant::secondary,
                                                          .icon = std::string("open_in_new"),
                                                          .key = "credentialVault.practiceHandoffOpen"});
    go->set_halign(Gtk::ALIGN_START);
    go->set_margin_top(8);
    pack_start(*go, Gtk::PACK_SHRINK);
    show_all();
}

void PracticeHandoffCard::dismiss() { platform::notifier(container_, practiceHandoffDismissedProvider)->dismiss(); }

void PracticeHandoffCard::open() {
    const std::string url = platform::read(container_, practiceHandoffUrlProvider);
    const ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
    [](PracticeHandoffCard* self, platform::WidgetLifetime::Token alive, std::string url,
       ExternalUrlLauncher launcher) -> platform::Future<void> {
        bool opened = false;
        const auto origin = platform::uriOrigin(url);
        if (origin && launcher.launch) {
            try {
                auto launching = launcher.launch(url);
                opened = co_await std::move(launching);
            } catch (...) {
                opened = false;
            }
        }
        if (opened || !alive) co_return;
        self->lastNotice_ = "Could not open the link.";
        showVaultSnack(*self, self->lastNotice_);
    }(this, lifetime_.token(), url, launcher)
                                                .ignore();
}

}  // namespace quorvane
