#include "app/views/settings/credentials/credentials_vault_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "app/providers/credentials/vault_providers.h"
#include "app/views/roadmap/widgets/launcher_room.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/views/settings/credentials/widgets/ce_progress_card.h"
#include "app/views/settings/credentials/widgets/readiness_card.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

constexpr const char* kTitle = "Credentials & CE";
constexpr const char* kFallback = "/?tab=feed";

void placeSlot(Gtk::Box& column, const VaultPageSlots::Build& build, platform::ProviderContainer& container) {
    if (!build) return;
    if (Gtk::Widget* card = build(container)) column.pack_start(*card, Gtk::PACK_SHRINK);
}

}  // namespace

VaultOverviewTab::VaultOverviewTab(platform::ProviderContainer& container, bool openAddCe, CredentialsVaultHooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), openAddCe_(openAddCe), hooks_(std::move(hooks)) {
    set_name("credentialVault.overview");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_valign(Gtk::ALIGN_START);
    placeSlot(*column, hooks_.slots.practiceHandoff, container_);
    readinessSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->pack_start(*readinessSlot_, Gtk::PACK_SHRINK);
    placeSlot(*column, hooks_.slots.ruleFacts, container_);
    placeSlot(*column, hooks_.slots.sharing, container_);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scrolled->set_vexpand(true);
    scrolled->add(*column);
    // The last card's switches stay clear of the floating launcher.
    keepLauncherRoom(*scrolled, *column, 16);
    auto alive = lifetime_.token();
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive]() -> platform::Future<void> {
        if (!alive) return platform::makeReadyFuture();
        platform::invalidate(container_, vaultReadinessProvider);
        platform::invalidate(container_, credentialRuleProfileProvider);
        platform::invalidate(container_, credentialSharingProvider);
        auto reload = platform::readFuture(container_, vaultReadinessProvider);
        // Ends with the load, whether it failed or not.
        return std::move(reload).then([](const CredentialReadiness&) {}).catchError([](std::exception_ptr) {});
    });
    pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
    readinessWatch_ = platform::listen(container_, vaultReadinessProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    frontDoorWatch_ = platform::listen(container_, ceFrontDoorEnabledProvider, [this, alive](const auto*, const auto&) {
        if (!alive) return;
        maybeAutoStart();
        render();
    });
    // The progress card's category labels come with the catalog.
    catalogWatch_ = platform::listen(container_, vaultCatalogProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    show_all();
    render();
    maybeAutoStart();
}

VaultOverviewTab::~VaultOverviewTab() {
    readinessWatch_.close();
    frontDoorWatch_.close();
    catalogWatch_.close();
    lifetime_.end();
}

void VaultOverviewTab::maybeAutoStart() {
    if (!openAddCe_ || autoStarted_ || !platform::read(container_, ceFrontDoorEnabledProvider)) return;
    autoStarted_ = true;
    auto alive = lifetime_.token();
    // After the frame that shows the tab, and only while it is still shown.
    add_tick_callback([this, alive](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (alive && get_mapped() && hooks_.startCeCapture) hooks_.startCeCapture("digest");
        return false;
    });
}

void VaultOverviewTab::render() {
    for (Gtk::Widget* child : readinessSlot_->get_children()) platform::discardChild(*readinessSlot_, *child);
    readinessCard_ = nullptr;
    progressCard_ = nullptr;
    const auto readiness = platform::read(container_, vaultReadinessProvider);
    if (readiness.isLoading()) {
        readinessState_ = "loading";
        readinessSlot_->pack_start(*vaultLoadingSpinner(), Gtk::PACK_SHRINK);
    } else if (readiness.hasError() && isVaultUnavailable(readiness.error())) {
        readinessState_ = "unavailable";
        readinessSlot_->pack_start(*Gtk::make_managed<VaultUnavailableState>(), Gtk::PACK_SHRINK);
    } else if (readiness.hasError()) {
        readinessState_ = "error";
        auto* card = Gtk::make_managed<Gtk::Label>(vaultErrorText(readiness.error()));
        card->set_name("credentialVault.readinessError");
        card->set_line_wrap(true);
        card->set_xalign(0);
        card->get_style_context()->add_class("vault-readiness-error");
        readinessSlot_->pack_start(*card, Gtk::PACK_SHRINK);
    } else if (const CredentialReadiness* value = readiness.valueOrNull()) {
        readinessState_ = "data";
        lastReadiness_ = *value;
        auto alive = lifetime_.token();
        readinessCard_ = Gtk::make_managed<ReadinessCard>(*value, [this, alive](const ReadinessItem& gap) {
            if (!alive) return;
            if (hooks_.openGap)
                hooks_.openGap(gap);
            else
                openGapAdd(*this, gap);
        });
        readinessSlot_->pack_start(*readinessCard_, Gtk::PACK_SHRINK);
    }
    // The last readiness that loaded stays under the slot through a reload
    // and after a failed one.
    if (lastReadiness_) {
        if (hooks_.slots.ceDropZone && platform::read(container_, ceFrontDoorEnabledProvider))
            if (Gtk::Widget* zone = hooks_.slots.ceDropZone(container_, "vault_overview")) {
                zone->set_name("credentialVault.overviewAddCe");
                readinessSlot_->pack_start(*zone, Gtk::PACK_SHRINK);
            }
        const auto catalog = platform::read(container_, vaultCatalogProvider);
        CeProgressCard::CategoryLabel label;
        if (const VaultCatalog* c = catalog.valueOrNull())
            label = [labels = *c](const std::string& key) { return labels.categoryLabel(key); };
        progressCard_ = Gtk::make_managed<CeProgressCard>(*lastReadiness_, std::move(label));
        readinessSlot_->pack_start(*progressCard_, Gtk::PACK_SHRINK);
    }
    readinessSlot_->show_all();
}

CredentialsVaultPage::CredentialsVaultPage(platform::ProviderContainer& container, bool openAddCe,
                                           CredentialsVaultHooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), openAddCe_(openAddCe), hooks_(std::move(hooks)) {
    set_name("credentialVault.page");
    bar_.set_name("credentialVault.appBar");
    bar_.get_style_context()->add_class("vault-app-bar");
    pack_start(bar_, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    catalogWatch_ = platform::listen(container_, vaultCatalogProvider, [this, alive](const auto*, const auto&) {
        if (alive) render();
    });
    show_all();
    render();
}

CredentialsVaultPage::~CredentialsVaultPage() {
    catalogWatch_.close();
    lifetime_.end();
}

void CredentialsVaultPage::selectTab(std::size_t index) {
    if (tabs_) tabs_->select(index);
}

void CredentialsVaultPage::renderBar() {
    const bool canPop = hooks_.canPop ? hooks_.canPop() : routerCanGoBack(*this);
    const bool withBack = canPop || (width_ >= kNarrowFrom && width_ < kWideFrom);
    if (barWithBack_ == withBack) return;
    barWithBack_ = withBack;
    for (Gtk::Widget* child : bar_.get_children()) platform::discardChild(bar_, *child);
    back_ = nullptr;
    if (withBack) {
        back_ = Gtk::make_managed<AppBackLeading>(kFallback, "arrow_back", "Back");
        bar_.pack_start(*back_, Gtk::PACK_SHRINK);
    }
    auto* title = Gtk::make_managed<Gtk::Label>(kTitle);
    title->set_name("credentialVault.title");
    title->get_style_context()->add_class("vault-app-bar-title");
    title->set_margin_start(withBack ? 0 : 16);
    bar_.pack_start(*title, Gtk::PACK_SHRINK);
    bar_.show_all();
}

void CredentialsVaultPage::render() {
    const auto catalog = platform::read(container_, vaultCatalogProvider);
    const std::string next = catalog.hasValue() ? "tabs" : catalog.hasError() ? "error" : "loading";
    renderBar();
    if (next == state_ && next == "tabs") return;
    state_ = next;
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    tabs_ = nullptr;
    stack_ = nullptr;
    ceTab_ = nullptr;
    overview_ = nullptr;
    auto alive = lifetime_.token();
    if (state_ == "loading") {
        body_.pack_start(*vaultLoadingSpinner(), Gtk::PACK_EXPAND_WIDGET);
    } else if (state_ == "error") {
        auto* error = Gtk::make_managed<VaultErrorState>(catalog.error(), [this, alive] {
            if (alive) platform::invalidate(container_, vaultCatalogProvider);
        });
        error->set_valign(Gtk::ALIGN_CENTER);
        body_.pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
    } else {
        stack_ = Gtk::make_managed<Gtk::Stack>();
        stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
        overview_ = Gtk::make_managed<VaultOverviewTab>(container_, openAddCe_, hooks_);
        stack_->add(*overview_, "overview");
        Gtk::Widget* credentials = hooks_.slots.credentialsTab ? hooks_.slots.credentialsTab(container_) : nullptr;
        if (!credentials) credentials = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        stack_->add(*credentials, "credentials");
        CeTab::Hooks ce{hooks_.openCeForm, hooks_.currentYear, hooks_.startCeCapture, {}};
        if (hooks_.slots.ceDropZone)
            ce.dropZone = [this, build = hooks_.slots.ceDropZone](const std::string& source) {
                return build(container_, source);
            };
        ceTab_ = Gtk::make_managed<CeTab>(container_, std::move(ce));
        stack_->add(*ceTab_, "ce");
        CTabBar::Params params;
        params.tabs = {CTab{"Overview", {}, nullptr, {}, "credentialVault.tab.overview"},
                       CTab{"Credentials", {}, nullptr, {}, "credentialVault.tab.credentials"},
                       CTab{"CE", {}, nullptr, {}, "credentialVault.tab.ce"}};
        params.isScrollable = false;
        params.onSelected = [this, alive](std::size_t index) {
            static const char* names[] = {"overview", "credentials", "ce"};
            if (alive && stack_ && index < 3) stack_->set_visible_child(names[index]);
        };
        tabs_ = Gtk::make_managed<CTabBar>(std::move(params));
        body_.pack_start(*tabs_, Gtk::PACK_SHRINK);
        stack_->set_vexpand(true);
        auto* width = Gtk::make_managed<MPageWidth>(840, stack_);
        width->set_valign(Gtk::ALIGN_FILL);
        width->set_vexpand(true);
        body_.pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    }
    body_.show_all();
    if (stack_) stack_->set_visible_child("overview");
}

void CredentialsVaultPage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    // The window's width decides, as it decides the navigation shell's rail.
    Gtk::Widget* window = get_toplevel();
    const int width = window && window->get_is_toplevel() ? window->get_allocated_width() : allocation.get_width();
    if (width == width_) return;
    width_ = width;
    // Not while GTK lays out: the bar's children change.
    platform::EventLoop::current().post(lifetime_.guard([this] { renderBar(); }));
}

}  // namespace quorvane
