#pragma once
// The results over the page: a dimmed layer (a tap on it clears the
// results, the typed text stays) under a list of the posts, then the
// members, then the spaces. Nothing while there are no results.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>

#include "app/views/search/search.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// How a space entry is drawn; the spaces tab's tile fills it. A managed
// widget, or none to leave the space out.
using SearchSpaceTileBuilder = std::function<Gtk::Widget*(const SpaceModel& space)>;

class SearchResultView : public Gtk::EventBox {
public:
    explicit SearchResultView(platform::ProviderContainer* container = nullptr, SearchSpaceTileBuilder spaceTile = {});
    ~SearchResultView() override;

    // Called with true when results appear and false when they go.
    void onShownChanged(std::function<void(bool)> f) { shownChanged_ = std::move(f); }
    bool resultsShown() const { return shown_; }
    Gtk::Box& list() { return list_; }

protected:
    void on_map() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void start(platform::ProviderContainer& container);
    void render(const SearchResults& results);
    Gtk::Widget* postEntry(const PostablePtr& post);

    platform::ProviderContainer* container_ = nullptr;
    SearchSpaceTileBuilder spaceTile_;
    std::function<void(bool)> shownChanged_;
    Gtk::Box list_;
    std::string uid_;
    bool shown_ = false;
    platform::WidgetLifetime lifetime_;
};

// Fills `host`, an overlay's layer, with a results view the first time the
// search holds results (at once without a container) and keeps it; `host`
// shows while results are shown.
void fillSearchResultsHost(Gtk::Box& host, platform::ProviderContainer* container,
                           SearchSpaceTileBuilder spaceTile = {});

}  // namespace quorvane
