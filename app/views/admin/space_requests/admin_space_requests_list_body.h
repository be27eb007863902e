#pragma once
// The dashboard's Requests tab: requests for new spaces filtered by status,
// each opened in a sheet where an administrator records how far it got and
// approves it, which makes the space.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/space_request_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/draggable_sheet.h"

namespace platform {
class ChoiceChips;
class Clock;
}  // namespace platform

namespace quorvane {

class UnsavedChangesGuard;

class AdminSpaceRequestsListBody : public Gtk::Box {
public:
    explicit AdminSpaceRequestsListBody(platform::ProviderContainer* container = nullptr);
    ~AdminSpaceRequestsListBody() override;

    // What the sheet hands back after a change; the space id after an approval.
    struct _SheetResult {
        std::optional<std::string> spaceId;
    };

    // A pill with the status as stored, coloured by status.
    class StatusBadge : public Gtk::Label {
    public:
        explicit StatusBadge(const std::string& status);
        // The style class of the status's colour pair.
        static std::string styleFor(const std::string& status);
    };

    class RequestCard : public Gtk::Button {
    public:
        RequestCard(const SpaceRequestModel& request, const platform::Clock& clock, std::function<void()> onTap);
    };

    class RequestDetailSheet : public Gtk::Box {
    public:
        RequestDetailSheet(platform::ProviderContainer& container, SpaceRequestModel request,
                            std::shared_ptr<platform::SheetHandle<_SheetResult>> handle, const platform::Clock& clock);
        ~RequestDetailSheet() override;

        const std::string& status() const { return _status; }
        bool busy() const { return _saving || _approving; }
        // The status or the notes differ from the stored request.
        bool hasUnsavedChanges() const;
        const std::optional<std::string>& errorText() const { return _error; }
        platform::CountedTextView& notes() { return *_notesController; }
        Gtk::ComboBoxText& statusDropDown() { return _statusDropDown; }

        platform::Future<void> _save();
        platform::Future<void> _approve();
        // Cancel, Escape and the scrim: asks first when something is unsaved.
        platform::Future<void> leave();

    private:
        void fillStatusItems();
        void render();

        platform::ProviderContainer& container_;
        SpaceRequestModel request_;
        std::weak_ptr<platform::SheetHandle<_SheetResult>> handle_;
        std::string _status;
        platform::CountedTextView* _notesController = nullptr;
        bool _saving = false;
        bool _approving = false;
        std::optional<std::string> _error;
        bool filling_ = false;
        Gtk::ComboBoxText _statusDropDown;
        Gtk::Box errorSlot_{Gtk::ORIENTATION_VERTICAL, 0};
        Gtk::Box approveSlot_{Gtk::ORIENTATION_VERTICAL, 8};
        Gtk::Box buttonsSlot_{Gtk::ORIENTATION_HORIZONTAL, 12};
        UnsavedChangesGuard* guard_ = nullptr;
        platform::WidgetLifetime lifetime_;
    };

    // "Dental School" from "dental_school"; "Other" for the empty text.
    static std::string _humanOrgType(const std::string& orgType);
    // "just now", "5m ago", "3h ago", "12d ago", "11mo ago", "2y ago".
    static std::string _relativeTime(const platform::DateTime& then, const platform::DateTime& now);
    // The label of the filter's chip; "All" when none has its value.
    static std::string _filterLabel(const std::string& filter);

    const std::string& filter() const { return filter_; }
    void setFilter(const std::string& status);
    // Opens the request in its sheet; after a change, reloads the lists and,
    // after an approval, offers to open the new space.
    platform::Future<void> _openDetail(SpaceRequestModel request);
    // Tests set the moment ages are measured from.
    void setClock(const platform::Clock* clock) { clock_ = clock; }

private:
    void build(platform::ProviderContainer& container);
    void watchList();
    void render();
    const platform::Clock& clock() const;

    platform::ProviderContainer* container_ = nullptr;
    const platform::Clock* clock_ = nullptr;
    std::string filter_ = "pending";
    platform::ChoiceChips* chips_ = nullptr;
    Gtk::Stack stack_;
    Gtk::Box listColumn_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box emptySlot_{Gtk::ORIENTATION_VERTICAL, 0};
    platform::ProviderSubscription watch_;
    bool renderQueued_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
