#pragma once
// The home feed's cards: the first-week checklist and the people you may
// know. Each shows nothing while its state hides it.
#include <gtkmm/box.h>

#include <optional>
#include <set>
#include <vector>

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

namespace quorvane {

// The for-you strip's layout of the tiles it is given, in order: from 640
// pixels wide one row of equal tiles 80 high; narrower a row that scrolls
// sideways, of tiles 264 wide and 92 high; 8 pixels between tiles.
class ForYouStripLayout : public Gtk::Box {
public:
    static constexpr double kRowMinWidth = 640;
    // Managed tiles.
    explicit ForYouStripLayout(std::vector<Gtk::Widget*> tiles);
    ~ForYouStripLayout() override;
    bool scrolls() const { return scrolls_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void arrange(bool scrolls);

    std::vector<Gtk::Widget*> tiles_;
    bool scrolls_ = false;
    bool arranged_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
