#pragma once
// Asks to which locations of a multi-location practice a member's relation
// applies: this one, all of them (also later ones), or those he picks from
// the chain's other locations. With action buttons it answers on Continue;
// embedded in a larger form it reports every change at once.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/organization/membership_scope.h"
#include "app/models/practice/practice_model.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class LocationScopeSelector : public Gtk::Box {
public:
    using OnScope = std::function<void(MembershipScope, std::optional<std::vector<std::string>>)>;
    struct Params {
        PracticeModel practice;
        OnScope onScopeSelected;
        std::vector<PracticeModel> chainLocations;
        std::optional<MembershipScope> initialScope;
        std::vector<std::string> initialSelectedLocationIds;
        bool showActionButtons = true;
        std::function<void()> onCancel;
    };
    explicit LocationScopeSelector(Params params);

    std::optional<MembershipScope> scope() const { return scope_; }
    const std::vector<std::string>& chosenIds() const { return ids_; }
    std::string subtitle() const;
    void choose(MembershipScope scope);
    void toggleLocation(const std::string& id);
    bool canContinue() const;
    void submit();

private:
    void rebuild();
    void emitInline();
    void report();

    Params params_;
    std::optional<MembershipScope> scope_;
    // In the order they were ticked, initial ones first.
    std::vector<std::string> ids_;
    platform::WidgetLifetime lifetime_;
};

// "This location", "All locations of Lakeside Dental", "Choose locations...".
std::string locationScopeLabel(MembershipScope scope, const std::string& practiceName);

}  // namespace quorvane
