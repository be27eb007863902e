#pragma once
// The people search field and its position and school chips at the top of
// the Discover page. It only edits the shared discover filters; the search
// itself follows them. The two chips open multi-select sheets whose choice
// reaches the filters only on Apply.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/dental_schools/dental_school_model.h"
#include "app/models/enums/job_position.h"
#include "app/providers/user/search/user_search_controller.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class CheckButton;
class Entry;
class Label;
class Spinner;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "Position", the one position's label, or "Position (n)".
std::string positionChipLabel(const DiscoverSearchFilters& filters);
// "School" or "School (n)".
std::string schoolChipLabel(const DiscoverSearchFilters& filters);
// Every position but the assistant, in declaration order.
const std::vector<JobPosition>& positionFilterOptions();
// The schools whose name, short name, city or state hold `query` in any
// case; all of them for an empty query.
std::vector<DentalSchoolModel> filterSchools(const std::vector<DentalSchoolModel>& schools, const std::string& query);
// "Apply" or "Apply (n)".
std::string applyLabel(std::size_t selected);

// The content of both filter sheets: a title with Reset, an optional body
// above the rows, the check rows, and Cancel / Apply. Closes with the
// chosen values in the order they were ticked, or with none on Cancel.
class MultiSelectSheet : public Gtk::Box {
public:
    MultiSelectSheet(std::string title, std::string applyKey, std::vector<std::string> initial,
                     std::function<void(std::optional<std::vector<std::string>>)> onClose);

    const std::vector<std::string>& selected() const { return selected_; }
    Gtk::Button& resetButton() { return *reset_; }
    Gtk::Button& applyButton() { return *apply_; }
    Gtk::Button& cancelButton() { return *cancel_; }

protected:
    // Where subclasses put their rows (and anything above them).
    Gtk::Box& body() { return *body_; }
    // The scrolled part below the divider, holding the check rows.
    Gtk::Box& rowsArea() { return *rows_; }
    void setHeightShare(double share) { heightShare_ = share; }
    Gtk::CheckButton* addOption(const std::string& value, const std::string& key, const std::string& title,
                                const std::string& subtitle = {});
    void clearOptions();

private:
    void toggle(const std::string& value, bool on);
    void refresh();

    std::vector<std::string> selected_;
    std::vector<std::pair<std::string, Gtk::CheckButton*>> options_;
    std::function<void(std::optional<std::vector<std::string>>)> onClose_;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* rows_ = nullptr;
    Gtk::Button* reset_ = nullptr;
    Gtk::Button* apply_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    double heightShare_ = 0.7;
    bool refreshing_ = false;
};

class PositionMultiSelectSheet : public MultiSelectSheet {
public:
    PositionMultiSelectSheet(std::vector<std::string> initialPositions,
                             std::function<void(std::optional<std::vector<std::string>>)> onClose);
};

class SchoolMultiSelectSheet : public MultiSelectSheet {
public:
    SchoolMultiSelectSheet(platform::ProviderContainer& container, std::vector<std::string> initialSchoolIds,
                           std::function<void(std::optional<std::vector<std::string>>)> onClose);

    Gtk::Entry& searchField() { return *search_; }
    // The text shown in place of the rows (loading, failure, no match), or empty.
    std::string statusText() const;

private:
    void rebuild();

    platform::ProviderContainer& container_;
    Gtk::Entry* search_ = nullptr;
    Gtk::Label* status_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    std::string schoolQuery_;
    std::optional<std::vector<DentalSchoolModel>> schools_;
    std::exception_ptr error_;
};

class UserSearchBar : public Gtk::Box {
public:
    static constexpr platform::Duration kDebounce = std::chrono::milliseconds(300);

    explicit UserSearchBar(platform::ProviderContainer& container);
    ~UserSearchBar() override;

    Gtk::Entry& field() { return *field_; }
    Gtk::Button& clearQueryButton() { return *clearQuery_; }
    Gtk::Button& positionChip() { return *positionChip_; }
    Gtk::Button& schoolChip() { return *schoolChip_; }
    Gtk::Button& clearChipsButton() { return *clearChips_; }
    std::string positionChipText() const;
    std::string schoolChipText() const;
    bool debouncePending() const { return debounce_.isActive(); }

    // The chips' taps: open the sheet, and hand an Apply to the filters.
    void openPositionSheet();
    void openSchoolSheet();

private:
    void onQueryChanged(const std::string& text);
    void reflect(const DiscoverSearchFilters& filters);
    void applyResult(platform::Future<std::optional<std::vector<std::string>>> closing, bool positions);
    std::shared_ptr<DiscoverSearchFiltersController> filtersController();

    platform::ProviderContainer& container_;
    DiscoverSearchFilters filters_;
    Gtk::Entry* field_ = nullptr;
    Gtk::Button* clearQuery_ = nullptr;
    Gtk::Button* positionChip_ = nullptr;
    Gtk::Button* schoolChip_ = nullptr;
    Gtk::Button* clearChips_ = nullptr;
    Gtk::Label* positionLabel_ = nullptr;
    Gtk::Label* schoolLabel_ = nullptr;
    platform::TimerHandle debounce_;
    bool reflecting_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
