#include "app/views/cbde/widgets/procedure_category_picker.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/widgets/picker_search.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/shared/searchable_list.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

void categoryClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* categoryNote(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->get_style_context()->add_class("dim-label");
    return l;
}

bool categoryNameHolds(const ProcedureCategoryModel& c, const std::string& query) {
    return query.empty() || platform::asciiLower(c.displayName).find(query) != std::string::npos;
}

}  // namespace

std::vector<std::string> toggledCategories(const std::vector<std::string>& chosen, const std::string& id) {
    std::vector<std::string> out = chosen;
    auto it = std::find(out.begin(), out.end(), id);
    if (it != out.end()) out.erase(it);
    else out.push_back(id);
    return out;
}

std::string categoryChipLabel(const std::string& id, const std::vector<ProcedureCategoryModel>* loaded) {
    if (loaded)
        for (const auto& c : *loaded)
            if (c.id == id) return c.displayName;
    return humanizeCategoryId(id);
}

ProcedureCategoryPicker::ProcedureCategoryPicker(platform::ProviderContainer& container, std::vector<std::string> chosen,
                                                 OnChanged onChanged, std::string helpText)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      container_(container),
      chosen_(std::move(chosen)),
      onChanged_(std::move(onChanged)) {
    set_name("procedure-category-picker");
    auto* label = Gtk::make_managed<Gtk::Label>("Procedure categories");
    label->set_xalign(0);
    noMatch_ = categoryNote("");
    noMatch_->set_no_show_all(true);
    SearchableList::Options options;
    options.caption = label;
    options.belowField = categoryNote(helpText);
    options.placeholder = "Search categories";
    options.searchName = "Procedure categories";
    options.listName = "Procedure categories";
    options.maxContentHeight = 320;
    options.emptyNote = noMatch_;
    search_ = Gtk::make_managed<SearchableList>(
        std::move(options),
        [this](const std::string& text) {
            query_ = platform::asciiLower(platform::asciiTrim(text));
            applyQuery();
        },
        [this](std::size_t i) {
            if (i >= rowCategories_.size()) return;
            const auto chosen = toggledCategories(chosen_, rowCategories_[i].id);
            // A copy: the owner rebuilds the picker from inside the callback.
            if (OnChanged changed = onChanged_) changed(chosen);
        });
    setUpPickerSearch(*search_, "procedure-category-list", "procedure-category-search", helpText);
    pack_start(*search_, Gtk::PACK_SHRINK);
    pack_start(status_, Gtk::PACK_SHRINK);
    pack_start(chips_, Gtk::PACK_SHRINK);
    watch_ = platform::listen(container_, procedureCategoriesProvider, [this](const auto*, const auto&) { render(); });
    render();
}

ProcedureCategoryPicker::~ProcedureCategoryPicker() { watch_.close(); }

Gtk::Entry& ProcedureCategoryPicker::searchField() { return search_->entry(); }

void ProcedureCategoryPicker::setChosen(std::vector<std::string> chosen) {
    chosen_ = std::move(chosen);
    render();
}

void ProcedureCategoryPicker::applyQuery() {
    std::vector<bool> shown;
    for (const auto& c : rowCategories_) shown.push_back(categoryNameHolds(c, query_));
    const bool any = search_->setShown(std::move(shown));
    noMatch_->set_text("No categories match \"" + query_ + "\"");
    // Before the categories are in, the status line says why there are none.
    if (!any && status_.get_children().size() > 0) noMatch_->hide();
}

void ProcedureCategoryPicker::render() {
    categoryClear(status_);
    categoryClear(chips_);
    rowCategories_.clear();
    std::vector<Gtk::ListBoxRow*> rows;
    const auto v = platform::read(container_, procedureCategoriesProvider);
    const std::vector<ProcedureCategoryModel>* loaded = nullptr;
    auto toggle = [this](const std::string& id) {
        if (onChanged_) onChanged_(toggledCategories(chosen_, id));
    };
    v.when(
        [&](const std::vector<ProcedureCategoryModel>& all) {
            loaded = &all;
            for (const ProcedureCategoryModel& c : all) {
                const bool on = std::find(chosen_.begin(), chosen_.end(), c.id) != chosen_.end();
                auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
                row->set_name("procedure-category-row");
                auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
                content->set_margin_top(6);
                content->set_margin_bottom(6);
                content->set_margin_start(8);
                content->set_margin_end(8);
                auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                auto* title = Gtk::make_managed<Gtk::Label>(c.displayName);
                title->set_xalign(0);
                text->pack_start(*title, Gtk::PACK_SHRINK);
                if (c.codaDomain && !c.codaDomain->empty()) text->pack_start(*categoryNote(*c.codaDomain), Gtk::PACK_SHRINK);
                content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
                auto* mark = Gtk::make_managed<Gtk::Image>();
                mark->set_from_icon_name(on ? "emblem-ok-symbolic" : "radio-symbolic", Gtk::ICON_SIZE_BUTTON);
                content->pack_start(*mark, Gtk::PACK_SHRINK);
                row->add(*content);
                a11y::setName(*row, c.displayName + (on ? ", selected, tap to remove" : ", tap to select"));
                a11y::setSelection(*row, true, on);
                row->show_all();
                rows.push_back(row);
                rowCategories_.push_back(c);
            }
            return 0;
        },
        [&](std::exception_ptr) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            box->set_name("procedure-category-error");
            box->get_style_context()->add_class("error-container");
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
            box->pack_start(*icon, Gtk::PACK_SHRINK);
            box->pack_start(*Gtk::make_managed<Gtk::Label>("Couldn't load categories."), Gtk::PACK_EXPAND_WIDGET);
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_name("procedure-category-retry");
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->signal_clicked().connect([this] { container_.invalidate(procedureCategoriesProvider.def()); });
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            status_.pack_start(*box, Gtk::PACK_SHRINK);
            return 0;
        },
        [&] {
            auto* spin = Gtk::make_managed<Gtk::Spinner>();
            spin->set_size_request(24, 24);
            spin->start();
            a11y::setName(*spin, "Loading categories");
            status_.pack_start(*spin, Gtk::PACK_SHRINK);
            return 0;
        });
    search_->setRows(std::move(rows));
    applyQuery();
    if (!chosen_.empty()) {
        auto* wrap = Gtk::make_managed<Gtk::FlowBox>();
        wrap->set_selection_mode(Gtk::SELECTION_NONE);
        wrap->set_column_spacing(8);
        wrap->set_row_spacing(8);
        for (const std::string& id : chosen_) {
            const std::string name = categoryChipLabel(id, loaded);
            auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            chip->set_name("procedure-category-chip");
            chip->get_style_context()->add_class("chip-selected");
            chip->pack_start(*Gtk::make_managed<Gtk::Label>(name), Gtk::PACK_SHRINK);
            auto* remove = Gtk::make_managed<Gtk::Button>();
            remove->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
            remove->set_relief(Gtk::RELIEF_NONE);
            a11y::setName(*remove, "Remove " + name);
            remove->signal_clicked().connect([toggle, id] { toggle(id); });
            chip->pack_start(*remove, Gtk::PACK_SHRINK);
            wrap->add(*chip);
        }
        chips_.pack_start(*wrap, Gtk::PACK_EXPAND_WIDGET);
    }
    status_.show_all();
    chips_.show_all();
}

}  // namespace quorvane
