#pragma once
// The home feed's cards: the first-week checklist and the people you may
// know. Each shows nothing while its state hides it.
#include <gtkmm/box.h>

#include <optional>
#include <set>

#include "app/views/feed/home/home_cards.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class FirstWeekChecklistCard : public Gtk::Box {
public:
    explicit FirstWeekChecklistCard(platform::ProviderContainer* container = nullptr);
    ~FirstWeekChecklistCard() override;
    bool cardShown() const { return state_.has_value(); }
    // Opens an open item's page after recording the tap.
    void tapItem(FirstWeekItem item);
    void dismiss();

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void showState(const std::optional<std::set<FirstWeekItem>>& state);

    platform::ProviderContainer* container_ = nullptr;
    std::optional<std::set<FirstWeekItem>> state_;
    bool shownReported_ = false;
    platform::WidgetLifetime lifetime_;
};

class PeopleSuggestionsCard : public Gtk::Box {
public:
    explicit PeopleSuggestionsCard(bool inSideColumn = false, platform::ProviderContainer* container = nullptr);
    ~PeopleSuggestionsCard() override;
    std::size_t shownCount() const { return shown_; }
    void dismiss();

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void render();

    bool inSideColumn_ = false;
    platform::ProviderContainer* container_ = nullptr;
    std::size_t shown_ = 0;
    bool shownReported_ = false;
    bool rendering_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
