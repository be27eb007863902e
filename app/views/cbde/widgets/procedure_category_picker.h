#pragma once
// The searchable in-form picker of procedure categories, over the shared
// searchable list: the caller keeps the chosen list (in the order chosen)
// and rebuilds the picker with it; a caller that needs one category takes
// the last of the list.
#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "app/models/cbde/cbde_records.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Entry;
class Label;
}  // namespace Gtk

namespace quorvane {

class SearchableList;

// The chosen list with `id` removed when it is there, else added at the end.
std::vector<std::string> toggledCategories(const std::vector<std::string>& chosen, const std::string& id);
// A chip's text: the loaded category's name, else the humanized id.
std::string categoryChipLabel(const std::string& id, const std::vector<ProcedureCategoryModel>* loaded);

class ProcedureCategoryPicker : public Gtk::Box {
public:
    using OnChanged = std::function<void(std::vector<std::string>)>;
    ProcedureCategoryPicker(platform::ProviderContainer& container, std::vector<std::string> chosen, OnChanged onChanged,
                            std::string helpText);
    ~ProcedureCategoryPicker() override;

    void setChosen(std::vector<std::string> chosen);
    Gtk::Entry& searchField();
    // The rows of the categories, filtered by the query.
    SearchableList& list() { return *search_; }

private:
    void render();
    void applyQuery();

    platform::ProviderContainer& container_;
    std::vector<std::string> chosen_;
    OnChanged onChanged_;
    std::string query_;
    SearchableList* search_ = nullptr;
    Gtk::Label* noMatch_ = nullptr;
    // The rows' categories, in the order loaded.
    std::vector<ProcedureCategoryModel> rowCategories_;
    Gtk::Box status_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 8};
    platform::ProviderSubscription watch_;
};

}  // namespace quorvane
