#pragma once
// "Credentials & CE": the catalog's loading, failure and unavailable states
// under a bare bar, then the Overview, Credentials and CE tabs.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/settings/credentials/vault_page_slots.h"
#include "app/views/settings/credentials/widgets/ce_tab.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Stack;
}

namespace quorvane {

class CTabBar;
class CeProgressCard;
class ReadinessCard;

struct CredentialsVaultHooks {
    std::function<bool()> canPop;
    // Opens the CE entry form (a new entry by mode, or the given entry).
    std::function<void(CeFormMode, std::optional<CeEntry>, std::optional<CeExtraction>)> openCeForm;
    // Starts the single CE capture with its source name.
    std::function<void(const std::string& source)> startCeCapture;
    std::function<int()> currentYear;
    // A tapped gap's shortcut; its form over the page's router when unset.
    std::function<void(const ReadinessItem&)> openGap;
    VaultPageSlots slots;
};

// The overview: the hand-off card, the readiness, and the rule facts and
// sharing cards; pulled or F5 reloads the readiness, rules and sharing.
class VaultOverviewTab : public Gtk::Box {
public:
    VaultOverviewTab(platform::ProviderContainer& container, bool openAddCe, CredentialsVaultHooks hooks);
    ~VaultOverviewTab() override;
    bool autoStarted() const { return autoStarted_; }
    // "loading", "error", "unavailable" or "data".
    const std::string& readinessState() const { return readinessState_; }
    ReadinessCard* readinessCard() const { return readinessCard_; }
    CeProgressCard* progressCard() const { return progressCard_; }

private:
    void maybeAutoStart();
    void render();

    platform::ProviderContainer& container_;
    bool openAddCe_;
    CredentialsVaultHooks hooks_;
    platform::WidgetLifetime lifetime_;
    bool autoStarted_ = false;
    std::string readinessState_;
    platform::ProviderSubscription readinessWatch_;
    platform::ProviderSubscription frontDoorWatch_;
    platform::ProviderSubscription catalogWatch_;
    Gtk::Box* readinessSlot_ = nullptr;
    ReadinessCard* readinessCard_ = nullptr;
    CeProgressCard* progressCard_ = nullptr;
    std::optional<CredentialReadiness> lastReadiness_;
};

class CredentialsVaultPage : public Gtk::Box {
public:
    static constexpr int kNarrowFrom = 550;
    static constexpr int kWideFrom = 840;

    CredentialsVaultPage(platform::ProviderContainer& container, bool openAddCe, CredentialsVaultHooks hooks);
    ~CredentialsVaultPage() override;

    // "loading", "error" or "tabs".
    const std::string& shownState() const { return state_; }
    bool showsBack() const { return back_ != nullptr; }
    Gtk::Widget* backControl() const { return back_; }
    CTabBar* tabBar() const { return tabs_; }
    void selectTab(std::size_t index);
    CeTab* ceTab() const { return ceTab_; }
    VaultOverviewTab* overviewTab() const { return overview_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void render();
    void renderBar();

    platform::ProviderContainer& container_;
    bool openAddCe_;
    CredentialsVaultHooks hooks_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription catalogWatch_;
    std::string state_;
    int width_ = 0;
    std::optional<bool> barWithBack_;
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* back_ = nullptr;
    CTabBar* tabs_ = nullptr;
    Gtk::Stack* stack_ = nullptr;
    CeTab* ceTab_ = nullptr;
    VaultOverviewTab* overview_ = nullptr;
};

}  // namespace quorvane
