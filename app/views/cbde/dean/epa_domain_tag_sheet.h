#pragma once
// The sheet in which faculty say which EPA domains one graded submission
// demonstrated: the school's domains as check boxes, the submission's tags
// from the server, and one request that saves the new set.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

// "Nested EPAs" when any domain offered has a group, else "EPA domains".
std::string epaTagSheetTitle(const std::vector<DeanTarget>& available);
// The code, else the description, else none.
std::optional<std::string> epaTagSubtitle(const DeanTarget& domain);
// The selection after a box changed: a checked id joins the end, an
// unchecked one leaves; ids the school no longer offers stay.
std::vector<std::string> epaTagToggled(std::vector<std::string> selection, const std::string& id, bool checked);

class EpaDomainTagSheetView : public Gtk::Box {
public:
    EpaDomainTagSheetView(platform::ProviderContainer& container, std::string caseId, std::string submissionId,
                          std::function<void()> onSaved);
    ~EpaDomainTagSheetView() override;

    const std::vector<std::string>& selection() const { return selection_; }
    bool loaded() const { return tags_.has_value(); }
    bool saving() const { return saving_; }
    Gtk::Label& title() { return title_; }
    Gtk::Label& errorText() { return error_; }
    Gtk::Button& saveButton() { return save_; }
    // The box of a domain offered, or null.
    Gtk::CheckButton* boxFor(const std::string& id);
    platform::Future<void> save();

private:
    platform::Future<void> load();
    void renderBody();
    void reflect();

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::string submissionId_;
    std::function<void()> onSaved_;
    std::optional<SubmissionEpaTags> tags_;
    std::vector<std::string> selection_;
    std::optional<std::string> errorText_;
    bool saving_ = false;
    Gtk::Label title_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 4};
    std::vector<std::pair<std::string, Gtk::CheckButton*>> boxes_;
    Gtk::Label error_;
    Gtk::Button save_;
    platform::WidgetLifetime lifetime_;
};

struct EpaDomainTagSheet {
    // Completes with true after a save, false when the sheet is dismissed.
    static platform::Future<bool> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       std::string caseId, std::string submissionId);
};

}  // namespace quorvane
