#pragma once
// The dialog in which a member picks which practice locations of his NPI
// record to import and, for each, his role, whether he is still there and
// when he started and left. Closes with the role assignments on Import, or
// with none on Cancel or dismissal; it sends nothing itself.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/views/shared/npi/npi_location_selection_state.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/clock.h"

namespace quorvane {

// The dialog's content: both steps and their actions.
class NPILocationSelectionView : public Gtk::Box {
public:
    struct Params {
        std::vector<EnrichedNPILocation> locations;
        std::string providerName;
        const platform::Clock* clock = &platform::Clock::system();
        std::function<void(NPILocationSelectionResult)> onImport;
        std::function<void()> onCancel;
    };
    explicit NPILocationSelectionView(Params params);

    const NPILocationSelectionState& state() const { return state_; }
    // The date picker's answer for a row, as the picker hands it back.
    void pickDate(std::size_t i, bool endRow, std::optional<platform::CivilDate> day);

private:
    void rebuild();
    Gtk::Widget* selectionStep();
    Gtk::Widget* configurationStep();
    Gtk::Widget* locationCard(std::size_t i);
    Gtk::Widget* datesSection(std::size_t i);
    Gtk::Widget* dateRow(std::size_t i, bool endRow);
    Gtk::Widget* summaryBox();
    Gtk::Widget* actions();
    void openPicker(std::size_t i, bool endRow);

    Params params_;
    NPILocationSelectionState state_;
    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label title_;
    Gtk::Label badge_;
    Gtk::Stack steps_;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
    int shownStep_ = -1;
    platform::WidgetLifetime lifetime_;
};

class NPILocationSelectionDialog {
public:
    using Params = NPILocationSelectionView::Params;
    static platform::Future<std::optional<NPILocationSelectionResult>> show(Gtk::Widget& context, Params params);
};

}  // namespace quorvane
