#pragma once
// The row of suggested members above the Find list, each card with a
// dismiss button. Dismissed cards stay away for the member's session;
// nothing of it is sent or stored.
#include <gtkmm/box.h>

#include <set>
#include <string>
#include <vector>

#include "app/views/onboarding/suggestions/about_you_suggestions.h"
#include "platform/state/notifier_provider.h"

namespace Gtk {
class Label;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class DismissedSuggestionIds : public platform::Notifier<std::set<std::string>> {
public:
    std::set<std::string> build() override { return {}; }
    void dismiss(const std::string& id);
};

// Kept while the session lives, watched or not.
extern const platform::NotifierProvider<DismissedSuggestionIds> dismissedSuggestionIdsProvider;

// The suggestions left once the dismissed ones are taken out, in order.
std::vector<AboutYouSuggestion> shownSuggestions(const std::vector<AboutYouSuggestion>& all,
                                                 const std::set<std::string>& dismissed);

class PeopleYouMayKnowRow : public Gtk::Box {
public:
    explicit PeopleYouMayKnowRow(platform::ProviderContainer& container);
    // The ids of the cards shown, in order.
    const std::vector<std::string>& shownIds() const { return shownIds_; }

private:
    void refill();

    platform::ProviderContainer& container_;
    std::vector<AboutYouSuggestion> suggestions_;
    std::set<std::string> dismissed_;
    std::vector<std::string> shownIds_;
    Gtk::Box* cards_ = nullptr;
};

}  // namespace quorvane
