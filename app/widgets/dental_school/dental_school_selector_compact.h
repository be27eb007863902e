#pragma once
// The one control for picking a dental school: a bordered header with the
// label and the chosen school that unfolds a search field over the shared
// school list (dentalSchoolsProvider), filtered on the device as the member
// types. It reports a choice through onSchoolSelected only; the caller
// keeps the value.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Button;
class Entry;
class Image;
class Label;
class ListBox;
class ListBoxRow;
class Revealer;
class ScrolledWindow;
class Spinner;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class SearchableList;

class DentalSchoolSelectorCompact : public Gtk::Box {
public:
    struct Params {
        std::function<void(const DentalSchoolModel&)> onSchoolSelected;
        std::string label;
        std::optional<std::string> hintText;
        std::optional<DentalSchoolModel> initialSchool;
        std::optional<std::string> initialSchoolId;
        std::optional<std::string> initialSchoolName;
        bool enabled = true;
        bool isRequired = false;
    };
    DentalSchoolSelectorCompact(platform::ProviderContainer& container, Params params);
    ~DentalSchoolSelectorCompact() override;

    // A new build from the caller; ignored once a school is chosen.
    void setParams(Params params);

    const std::optional<DentalSchoolModel>& chosen() const { return chosen_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool on);
    void setSearchText(const std::string& text);
    // The schools the list shows now, in order.
    std::vector<DentalSchoolModel> visibleSchools() const;
    // Taps the visible row of that school.
    bool pick(const std::string& schoolId);

    Gtk::Button* header() const { return header_; }
    Gtk::Entry* searchField() const { return search_; }
    Gtk::Widget* loadErrorBox() const;
    Gtk::Button* retryButton() const;
    std::string statusText() const;

private:
    void onSchools(const platform::AsyncValue<std::vector<DentalSchoolModel>>& schools);
    void onLookup(const platform::AsyncValue<std::optional<DentalSchoolModel>>& answer);
    void rebuildRows();
    void applyFilter();
    void choose(const DentalSchoolModel& school);
    void retry();
    void refresh();
    bool resolving() const;
    const DentalSchoolModel* shown() const;

    platform::ProviderContainer& container_;
    Params params_;
    std::optional<DentalSchoolModel> chosen_;
    bool expanded_ = false;
    std::string searchText_;
    platform::AsyncValue<std::vector<DentalSchoolModel>> schools_ =
        platform::AsyncValue<std::vector<DentalSchoolModel>>::loading();
    std::vector<DentalSchoolModel> rowSchools_;
    bool lookupDone_ = false;

    Gtk::Box* loadingBox_ = nullptr;
    Gtk::Box* errorBox_ = nullptr;
    Gtk::Button* errorRetry_ = nullptr;
    Gtk::Button* header_ = nullptr;
    Gtk::Box* headingRow_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::Label* schoolName_ = nullptr;
    Gtk::Label* schoolPlace_ = nullptr;
    Gtk::Image* arrow_ = nullptr;
    Gtk::Revealer* revealer_ = nullptr;
    Gtk::Box* expandedStatus_ = nullptr;
    Gtk::Spinner* expandedSpinner_ = nullptr;
    Gtk::Label* expandedText_ = nullptr;
    Gtk::Button* expandedRetry_ = nullptr;
    SearchableList* searchBox_ = nullptr;
    Gtk::Entry* search_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Label* empty_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The initials a school row shows: the first two characters of the short
// name when there is one, else of the name, in capitals.
std::string dentalSchoolInitials(const DentalSchoolModel& school);
// Whether `school` stays in the list for `search` (lower-cased, not trimmed).
bool dentalSchoolMatches(const DentalSchoolModel& school, const std::string& search);
// The record shown for an id the directory did not answer, under the
// caller's stored name.
DentalSchoolModel placeholderDentalSchool(const std::string& id, const std::string& name);

}  // namespace quorvane
