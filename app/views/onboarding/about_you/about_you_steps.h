#pragma once
// The four questions of the about-you flow, each a body of its frame. They
// keep no answers of their own: every control writes through the flow's
// controller and every redraw reads its state.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/switch.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/enums/professional_role.h"
#include "app/models/enums/user_goal.h"
#include "app/views/onboarding/about_you/about_you_state.h"
#include "app/views/onboarding/about_you/about_you_widgets.h"
#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/ui/animated_size.h"

namespace platform {
class ProviderContainer;
class ChoiceChips;
}  // namespace platform

namespace quorvane {

class AboutYouController;
class DentalSchoolSelectorCompact;
class MIcon;
class SearchableResidencyProgramSelector;
struct SpaceModel;

// A panel that opens downwards from its top edge over 200 ms (at once under
// reduced motion); closed, it takes no height and its controls are out of
// the keyboard's way.
class AboutYouReveal : public Gtk::Box {
public:
    explicit AboutYouReveal(Gtk::Widget& content);
    void setRevealed(bool revealed);
    bool revealed() const { return revealed_; }

private:
    platform::AnimatedSize* size_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    bool revealed_ = false;
    platform::WidgetLifetime lifetime_;
};

// The element key of a person's Follow button.
std::string aboutYouFollowKey(const std::string& memberId);

class RoleStep : public Gtk::Box {
public:
    explicit RoleStep(platform::ProviderContainer& container);
    ~RoleStep() override;

    AboutYouChoiceRow* roleRow(ProfessionalRole role) const;
    AboutYouReveal* panel(ProfessionalRole role) const;
    AboutYouReveal* npiPanel() const { return npiReveal_; }
    Gtk::Entry& npiField() { return npi_; }
    Gtk::ComboBoxText& classYear() { return classYear_; }
    Gtk::ComboBoxText& finishingYear() { return finishingYear_; }
    Gtk::Label& npiStatus() { return npiText_; }

private:
    void update(const AboutYouState& state);
    AboutYouReveal* reveal(Gtk::Widget& content);
    Gtk::Widget* studentPanel();
    Gtk::Widget* residentPanel();
    Gtk::Widget* specialtyPanel();
    Gtk::Widget* facultyPanel();
    Gtk::Widget* npiBody();
    std::shared_ptr<AboutYouController> controller();

    platform::ProviderContainer& container_;
    std::vector<std::pair<ProfessionalRole, AboutYouChoiceRow*>> rows_;
    std::map<int, AboutYouReveal*> panels_;
    AboutYouReveal* npiReveal_ = nullptr;
    Gtk::ComboBoxText classYear_;
    Gtk::ComboBoxText finishingYear_;
    std::vector<int> classYears_;
    std::vector<int> finishingYears_;
    DentalSchoolSelectorCompact* school_ = nullptr;
    DentalSchoolSelectorCompact* facultySchool_ = nullptr;
    SearchableResidencyProgramSelector* residency_ = nullptr;
    platform::ChoiceChips* specialties_ = nullptr;
    Gtk::Entry npi_;
    Gtk::ProgressBar npiChecking_;
    Gtk::Box npiLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
    MIcon* npiIcon_ = nullptr;
    Gtk::Label npiText_;
    bool updating_ = false;
    platform::WidgetLifetime lifetime_;
};

// One goal: its icon, the round check, the label and who serves it.
class AboutYouGoalTile : public Gtk::Button {
public:
    AboutYouGoalTile(UserGoal goal, bool selected, std::function<void()> onTap);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    UserGoal goal() const { return goal_; }

private:
    void on_clicked() override;
    UserGoal goal_;
    std::function<void()> onTap_;
    AboutYouIconTile* tile_ = nullptr;
    RoundCheck* check_ = nullptr;
    bool selected_ = false;
};

class GoalsStep : public Gtk::Box {
public:
    explicit GoalsStep(platform::ProviderContainer& container);
    // The goals in the order shown.
    std::vector<UserGoal> shownGoals() const;
    AboutYouGoalTile* tile(UserGoal goal) const;
    int rowCount() const;

private:
    void update(const AboutYouState& state);
    platform::ProviderContainer& container_;
    std::vector<AboutYouGoalTile*> tiles_;
    std::vector<UserGoal> order_;
    Gtk::Box* rows_ = nullptr;
};

class PlaceStep : public Gtk::Box {
public:
    explicit PlaceStep(platform::ProviderContainer& container);
    ~PlaceStep() override;

    Gtk::ComboBoxText& stateChoice() { return state_; }
    Gtk::Entry& searchField() { return search_; }
    bool searching() const { return searching_; }
    bool searched() const { return searched_; }
    const std::vector<PlaceHit>& results() const { return results_; }

private:
    void onText();
    void search(std::string text);
    void update(const AboutYouState& state);
    void redraw();
    std::shared_ptr<AboutYouController> controller();

    platform::ProviderContainer& container_;
    Gtk::ComboBoxText state_;
    Gtk::Entry search_;
    Gtk::Box chips_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ProgressBar progress_;
    Gtk::Box groups_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label noMatches_;
    Gtk::Box footer_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::TimerHandle debounce_;
    int generation_ = 0;
    std::vector<PlaceHit> results_;
    // The rows of the shown results, rebuilt only when the results change.
    std::vector<std::pair<PlaceHit, AboutYouChoiceRow*>> resultRows_;
    bool resultsChanged_ = true;
    bool searched_ = false;
    bool searching_ = false;
    AboutYouState latest_;
    bool updating_ = false;
    platform::WidgetLifetime lifetime_;
};

class PeopleStep : public Gtk::Box {
public:
    explicit PeopleStep(platform::ProviderContainer& container);
    ~PeopleStep() override;

    Gtk::Switch* findableSwitch() const { return findable_; }
    // The ids of the spaces the fallback offers, in order.
    std::vector<std::string> pickedSpaces() const;
    const std::set<std::string>& joinedSpaces() const { return joined_; }

private:
    void onSuggestions(const platform::AsyncValue<std::vector<AboutYouSuggestion>>& value);
    void onState(const AboutYouState& state);
    void rebuild();
    void buildFallback();
    void onDiscover(const std::vector<SpaceModel>& spaces);
    void toggleSpace(const std::string& id, const std::string& name);
    void makeFindable();
    void message(const std::string& text);
    std::shared_ptr<AboutYouController> controller();

    platform::ProviderContainer& container_;
    std::optional<std::vector<AboutYouSuggestion>> suggestions_;
    std::set<std::string> followed_;
    bool discoverable_ = false;
    bool findableBusy_ = false;
    bool updating_ = false;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Switch* findable_ = nullptr;
    Gtk::Label* findableNote_ = nullptr;
    // Each Follow button with the name it reads.
    std::map<std::string, std::pair<Gtk::Button*, std::string>> followButtons_;
    // The fallback's own state, kept while it is on screen.
    Gtk::Box* fallback_ = nullptr;
    Gtk::Box* spaceRows_ = nullptr;
    std::optional<std::vector<std::pair<std::string, std::string>>> picked_;
    std::map<std::string, AboutYouChoiceRow*> spaceRowsById_;
    std::set<std::string> joined_;
    std::set<std::string> busy_;
    platform::WidgetLifetime lifetime_;
    platform::WidgetLifetime fallbackLifetime_;
};

}  // namespace quorvane
