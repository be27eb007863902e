#pragma once
// The roster of the members who share one school, residency, specialty,
// city or organization: paged rows with year headers, each with the action
// the viewer can take with that member, and the opt-in to being listed.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/config/router/records/network.h"
#include "app/providers/network/network_roster.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Button;
class Stack;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

// The year heading before `person` in a roster of `query`: "YEAR NOT
// LISTED", "CLASS OF <year>", with " (SAME CLASS)" for the query's year.
std::string networkYearHeaderText(const NetworkPerson& person, const NetworkQuery& query);
// "1 discoverable member" or "<n> discoverable members", with the class of
// the query's year when it has one.
std::string networkRosterCountLine(int total, const NetworkQuery& query);
// The keys of the roster's rows in order: "header", "optin", "year:<i>"
// before person <i> when its year differs, "person:<i>", "footer", "empty",
// "unavailable".
std::vector<std::string> networkRosterRowKeys(const NetworkRosterState& state, const NetworkQuery& query);

class NetworkRosterPage : public Gtk::Box {
public:
    NetworkRosterPage(platform::ProviderContainer& container, std::optional<NetworkQuery> query);
    ~NetworkRosterPage() override;

    // What the body shows: "no-query", "loading", "error" or "roster".
    const std::string& shownPart() const { return shown_; }
    platform::VirtualList* list() const { return list_; }
    // Asks for the next page when the state allows it; what nearing the end does.
    void maybeLoadMore();

private:
    void render(const platform::AsyncValue<NetworkRosterState>& value);
    void showRoster(const NetworkRosterState& state);
    void bindRow(Gtk::Widget& row, const std::string& key);
    platform::Future<void> refresh();
    platform::Future<void> optIn(Gtk::Button* button);
    Gtk::Widget* optInButton();

    platform::ProviderContainer& container_;
    std::optional<NetworkQuery> query_;
    NetworkRosterState state_;
    Gtk::Stack* stack_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    std::string shown_;
    bool optInBusy_ = false;
    std::optional<std::string> viewerId_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
