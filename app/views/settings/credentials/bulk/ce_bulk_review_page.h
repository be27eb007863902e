#pragma once
// The review of one capture: the summary while the files are read, then the
// look sheet for uncertain readings, the rows grouped by year with their
// editors, "Add more" and "Save N". The page is the controller's only view
// and disposes it when it goes away, dropping the drafts left unsaved.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/models/credential_vault/vault_records.h"
#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

class VaultDateField;

// The catalog's CE categories in its order, with the item's own category
// added when the catalog lacks it (labelled by the catalog, else its code).
std::vector<std::pair<std::string, std::string>> ceBulkCategoryChoices(const VaultCatalog* catalog,
                                                                       const std::optional<std::string>& current);
// A ready row's line under its title: provider, date, hours and category.
std::string ceBulkDetailLine(const CeBulkItem& item, const VaultCatalog* catalog);

// Each change is applied at once, with only the changed value.
class CeBulkEditor : public Gtk::Box {
public:
    CeBulkEditor(std::shared_ptr<CeBulkController> controller, CeBulkItemPtr item, const VaultCatalog* catalog);
    // Shows the item's values where they differ, leaving the field being typed in alone.
    void refresh(const VaultCatalog* catalog);

    Gtk::Entry& course() { return course_; }
    Gtk::Entry& provider() { return provider_; }
    Gtk::Entry& hours() { return hours_; }
    VaultDateField& date() { return *date_; }
    Gtk::ComboBoxText& category() { return category_; }
    Gtk::Button& removeButton() { return remove_; }
    const CeBulkItemPtr& item() const { return item_; }

private:
    void fillCategories(const VaultCatalog* catalog);

    std::shared_ptr<CeBulkController> controller_;
    CeBulkItemPtr item_;
    Gtk::Entry course_;
    Gtk::Entry provider_;
    Gtk::Entry hours_;
    VaultDateField* date_ = nullptr;
    Gtk::ComboBoxText category_;
    Gtk::Button remove_{"Remove"};
    std::vector<std::pair<std::string, std::string>> choices_;
    bool filling_ = false;
};

// Walks the ids taken when it opened, one step each, with the item's editor.
class CeBulkLookSheet : public Gtk::Box {
public:
    CeBulkLookSheet(std::shared_ptr<CeBulkController> controller, std::vector<int> ids, const VaultCatalog* catalog,
                    std::function<void()> close);
    ~CeBulkLookSheet() override;

    Gtk::Label& step() { return step_; }
    Gtk::Label& reason() { return reason_; }
    Gtk::Button& next() { return next_; }
    CeBulkEditor* editor() { return editor_; }
    std::size_t index() const { return index_; }

private:
    void show();
    void refreshReason();

    std::shared_ptr<CeBulkController> controller_;
    std::vector<int> ids_;
    const VaultCatalog* catalog_;
    std::function<void()> close_;
    std::size_t index_ = 0;
    int listener_ = -1;
    Gtk::Label step_;
    Gtk::Label reason_;
    Gtk::Box editorSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    CeBulkEditor* editor_ = nullptr;
    Gtk::Button next_{"Next"};
    platform::WidgetLifetime lifetime_;
};

class CeBulkRow;

class CeBulkReviewPage : public Gtk::Box {
public:
    // Files for "Add more": none when the member picked nothing; fails when
    // the picker could not open them.
    using PickMore = std::function<platform::Future<std::optional<std::vector<CeCaptureFile>>>()>;
    struct Params {
        std::shared_ptr<CeBulkController> controller;
        PickMore pickMore;
        // "file" or "photo".
        std::string addMethod = "file";
        // The patient-information question for files added here; none:
        // the capture's own dialog.
        std::function<platform::Future<bool>(std::size_t count)> attest;
        // Pops the page; none: the router's back.
        std::function<void()> close;
    };
    CeBulkReviewPage(platform::ProviderContainer& container, Params params);
    ~CeBulkReviewPage() override;

    platform::Future<void> saveAll();
    platform::Future<void> addMore();
    void openLookSheet();
    void toggleDetails();
    void toggleEditor(int id);

    // Tests: the parts.
    const std::shared_ptr<CeBulkController>& controller() const { return controller_; }
    const Gtk::Label& summary() const { return summary_; }
    const Gtk::ProgressBar& progress() const { return progress_; }
    Gtk::Button& lookButton() { return look_; }
    Gtk::Button& detailsButton() { return details_; }
    Gtk::Button& addMoreButton() { return addMore_; }
    Gtk::Button& saveButton() { return save_; }
    const Gtk::Label& emptyLabel() const { return empty_; }
    platform::VirtualList& list() { return *list_; }
    CeBulkRow* row(int id);
    bool saving() const { return saving_; }
    bool showDetails() const { return showDetails_; }
    const std::set<int>& expandedIds() const { return expandedIds_; }
    // Rows bound again since the page opened.
    std::size_t rowBinds() const { return binds_; }
    // Binds every row again, as a change of the catalog does.
    void rebindAllRows() { rebuildAll(); }

private:
    friend class CeBulkRow;
    void rebuild();
    void rebuildAll();
    std::vector<std::string> keys() const;
    std::string signature(const std::string& key) const;
    CeBulkItemPtr itemById(int id) const;
    const VaultCatalog* catalog() const;
    void bindRow(Gtk::Widget& row, const std::string& key);
    void close();

    platform::ProviderContainer& container_;
    Params params_;
    std::shared_ptr<CeBulkController> controller_;
    int listener_ = -1;
    std::set<int> expandedIds_;
    bool saving_ = false;
    bool showDetails_ = false;
    bool closed_ = false;
    std::optional<VaultCatalog> catalog_;
    Gtk::Label empty_{"Nothing left to review."};
    Gtk::Box summaryCard_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label summary_;
    Gtk::ProgressBar progress_;
    Gtk::Button look_;
    Gtk::Button details_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ScrolledWindow scroll_;
    platform::VirtualList* list_ = nullptr;
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button addMore_{"Add more"};
    Gtk::Button save_;
    std::map<std::string, std::string> shown_;
    std::size_t binds_ = 0;
    platform::WidgetLifetime lifetime_;
};

// One item's card.
class CeBulkRow : public Gtk::Box {
public:
    CeBulkRow();
    void bind(CeBulkReviewPage& page, const CeBulkItemPtr& item);

    Gtk::CheckButton& check() { return check_; }
    Gtk::Label& title() { return title_; }
    Gtk::Label& detail() { return detail_; }
    Gtk::Label& status() { return status_; }
    Gtk::Button& editButton() { return edit_; }
    Gtk::Button& titleButton() { return titleArea_; }
    Gtk::Button& retryButton() { return retry_; }
    Gtk::Button& removeButton() { return remove_; }
    Gtk::Label& note() { return note_; }
    CeBulkEditor* editor() { return editor_; }

private:
    CeBulkReviewPage* page_ = nullptr;
    CeBulkItemPtr item_;
    bool binding_ = false;
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::CheckButton check_;
    Gtk::Button titleArea_;
    Gtk::Box titleBox_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label detail_;
    Gtk::Label status_;
    Gtk::Button edit_;
    Gtk::Box failedLine_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label failedText_;
    Gtk::Button retry_{"Retry"};
    Gtk::Button remove_{"Remove"};
    Gtk::Label note_;
    Gtk::Box editorSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    CeBulkEditor* editor_ = nullptr;
};

}  // namespace quorvane
