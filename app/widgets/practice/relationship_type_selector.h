#pragma once
// The form in which a member picks his relation to a practice and adds a
// position title, a start date, whether it is his primary practice and
// whether it shows on his profile. Submitting hands the choice to the
// caller, which decides what follows; Cancel asks to close the sheet.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/organization/membership_scope.h"
#include "app/models/practice/practice_relation_type.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"
#include "platform/time/clock.h"

namespace quorvane {

// The selector's icon, description and title hint of a relation type.
struct RelationTypeFace {
    const char* icon;
    const char* description;
    const char* titleHint;  // empty: no title field
};
RelationTypeFace relationTypeFace(PracticeRelationType type);

// The details handed back, keys in this order: "positionTitle",
// "startDate" (ISO day or null), "isPrimaryPractice", "isPublic",
// "membershipScope" and, when there are ids, "selectedLocationIds".
nlohmann::ordered_json relationshipDetails(const std::string& title, const std::optional<platform::CivilDate>& start,
                                           bool primary, bool isPublic, MembershipScope scope,
                                           const std::optional<std::vector<std::string>>& ids);

class RelationshipTypeSelector : public Gtk::Box {
public:
    struct Params {
        std::function<void(PracticeRelationType, nlohmann::ordered_json)> onSelected;
        MembershipScope membershipScope = MembershipScope::singleLocation;
        std::optional<std::vector<std::string>> selectedLocationIds;
        std::function<void()> onCancel;
        const platform::Clock* clock = &platform::Clock::system();
    };
    explicit RelationshipTypeSelector(Params params);

    std::optional<PracticeRelationType> chosen() const { return chosen_; }
    void choose(PracticeRelationType type);
    void setStartDate(std::optional<platform::CivilDate> day);
    std::optional<platform::CivilDate> startDate() const { return startDate_; }
    Gtk::Entry& titleField() { return title_; }
    Gtk::Switch& primarySwitch() { return primary_; }
    Gtk::Switch& publicSwitch() { return public_; }
    void submit();

private:
    void rebuild();
    void pickStartDate();

    Params params_;
    std::optional<PracticeRelationType> chosen_;
    std::optional<platform::CivilDate> startDate_;
    Gtk::Box cards_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box details_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Entry title_;
    Gtk::Switch primary_;
    Gtk::Switch public_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
