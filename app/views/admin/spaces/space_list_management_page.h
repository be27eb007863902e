#pragma once
// The administrators' directory of every space: search, filters and sort on
// the device, a row per space that opens its management page, and a
// selection mode whose bulk actions archive, change visibility or template,
// or delete permanently after a dry run and a typed "DELETE".
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/admin/admin_space_model.h"
#include "app/views/admin/spaces/space_directory_filter.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
class VirtualList;
}  // namespace platform

namespace quorvane {

class MIconButton;
class SpaceFilterChips;
class SpaceSearchBar;

class SpaceListManagementPage : public Gtk::Box {
public:
    explicit SpaceListManagementPage(platform::ProviderContainer& container);
    ~SpaceListManagementPage() override;

    std::vector<const AdminSpaceModel*> filterAndSort() const;
    void handleSort(const std::string& value);
    void handleSpaceTap(const std::string& id);
    void setSelected(const std::string& id, bool selected);
    void selectAll();
    void clearSelection();
    void clearFilters();
    void toast(const std::string& message, bool isError = false);
    void setSelectionMode(bool on);
    // The flow of a bulk menu entry ("archive", "toggle_visibility",
    // "change_template", "hard_delete") over the selection as it is now.
    void handleBulkAction(const std::string& value);
    void changeTemplateForOne(const std::string& spaceId, const std::string& templateId);

    const std::vector<std::string>& selectedIds() const { return selected_; }
    bool selectionMode() const { return selectionMode_; }
    bool bulkRunning() const { return bulkRunning_; }
    const SpaceDirectoryFilters& filters() const { return filters_; }
    SpaceSearchBar& searchBar() { return *search_; }
    SpaceFilterChips& filterChips() { return *chips_; }
    platform::VirtualList* list() const { return list_; }
    // "loading", "error", "empty" or "list".
    std::string shownState() const;

private:
    void buildBar();
    void showValue();
    void refilter();
    void rebindRows();
    void bindRow(Gtk::Widget& row, const std::string& id);
    void connectRow(Gtk::Widget& row);
    const AdminSpaceModel* spaceById(const std::string& id) const;
    std::vector<std::string> idsStillListed() const;
    platform::Future<void> bulkArchive(std::vector<std::string> ids);
    platform::Future<void> bulkToggleVisibility(std::vector<std::string> ids);
    platform::Future<void> bulkChangeTemplate(std::vector<std::string> ids);
    platform::Future<void> bulkHardDelete(std::vector<std::string> ids);
    platform::Future<void> runBulk(std::string action, std::vector<std::string> ids, std::string verb,
                                   std::optional<bool> isPrivate = std::nullopt,
                                   std::optional<std::string> templateId = std::nullopt,
                                   std::optional<std::string> singleText = std::nullopt);
    platform::Future<bool> confirm(std::string message, std::string confirmLabel, std::string title);
    void setBulkRunning(bool running);

    platform::ProviderContainer& container_;
    SpaceDirectoryFilters filters_;
    std::vector<std::string> selected_;
    std::set<std::string> selectedSet_;
    bool selectionMode_ = false;
    bool bulkRunning_ = false;
    std::vector<AdminSpaceModel> spaces_;
    bool loaded_ = false;
    std::exception_ptr failure_;
    std::vector<std::string> shownIds_;

    Gtk::Box* normalActions_ = nullptr;
    Gtk::Box* selectionActions_ = nullptr;
    MIconButton* bulkMenu_ = nullptr;
    SpaceSearchBar* search_ = nullptr;
    SpaceFilterChips* chips_ = nullptr;
    Gtk::Stack stack_;
    Gtk::Label* errorText_ = nullptr;
    platform::VirtualList* list_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The page behind the platform administrators' gate, as "/admin/spaces"
// shows it: nothing is asked of the server before the check passes.
Gtk::Widget* spaceListManagementRoute();

// "Type DELETE to confirm": the permanent delete's last question, enabled
// only while the field holds "DELETE" exactly.
platform::Future<bool> showTypeToConfirmDialog(Gtk::Widget& context, std::size_t count);

}  // namespace quorvane
