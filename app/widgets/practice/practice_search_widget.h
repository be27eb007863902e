#pragma once
// The practice picker: the member types a practice name or a place, the
// backend's practices and its place suggestions come back merged, without
// duplicates and grouped by name and state, and the practices he already
// belongs to are marked. Picking a row hands one practice to the host (a
// place suggestion as a practice with an empty id, still to be created);
// his own practices open a summary instead, and a chain group can widen an
// existing position to the chain's other locations.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/widgets/practice/practice_search_rows.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class PracticeSearchWidget : public Gtk::Box {
public:
    struct Params {
        std::function<void(const PracticeModel&)> onPracticeSelected;
    };
    PracticeSearchWidget(platform::ProviderContainer& container, Params params);
    ~PracticeSearchWidget() override;

    Gtk::Entry& field() { return field_; }
    bool searching() const { return searching_; }
    // What a tap on a row does.
    void tapRow(const UnifiedPracticeItem& row);
    // Asks, then widens the membership to the chain's other locations.
    void applyToAll(const PracticeRowGroup& group);
    void addAll(const PracticeModel& chain);

private:
    void onTextChanged();
    void performSearch(const std::string& text);
    void clearField();
    void showResults();
    Gtk::Widget* practiceTile(const UnifiedPracticeItem& row);
    Gtk::Widget* multiLocationGroup(const PracticeRowGroup& group);
    Gtk::Widget* locationTile(const UnifiedPracticeItem& row);
    void selectSuggestion(const GooglePlaceSuggestion& suggestion);
    void showPositionDialog(const std::string& name, const std::string& summary, const OrganizationMembershipModel& m);
    void showRelationshipSheet(const PracticeModel& practice, MembershipScope scope,
                               std::optional<std::vector<std::string>> ids);
    void applyRelationship(PracticeModel chain, OrganizationMembershipModel m, std::vector<std::string> ids);

    platform::ProviderContainer& container_;
    Params params_;
    Gtk::Entry field_;
    Gtk::Box results_{Gtk::ORIENTATION_VERTICAL, 8};
    platform::TimerHandle debounce_;
    bool searching_ = false;
    std::optional<platform::AsyncValue<PracticeSearchResults>> answer_;
    std::vector<OrganizationMembershipModel> memberships_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
