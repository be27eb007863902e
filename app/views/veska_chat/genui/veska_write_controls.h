#pragma once
// What every write card shows under its own content: the review button
// (its "Checking…" state while the server previews), the note that nothing
// is saved yet, the action card of the held proposal and the button that
// leads back to editing. The edit button is off while a confirmed write
// runs, so the member always learns how that write ended and cannot send a
// second one meanwhile.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

class VeskaActionCard;

class VeskaWriteControls {
public:
    static constexpr const char* kPreviewNote = "Nothing has been saved yet. Confirm below to go ahead.";

    // Keys begin with `prefix` ("veska-schedule": "veska-schedule-submit").
    VeskaWriteControls(const std::string& prefix, std::string reviewLabel, std::string editLabel, Gtk::Align reviewAlign,
                       std::function<void()> onReview, std::function<void()> onEdit);

    Gtk::Button& reviewButton() const { return *review_; }
    Gtk::Label& previewNote() const { return *note_; }
    Gtk::Box& actionHolder() const { return *holder_; }
    Gtk::Button& editButton() const { return *edit_; }
    VeskaActionCard* card() const { return card_; }
    bool running() const { return running_; }

    void showReview(bool shown, bool checking);
    // Shows the proposal in an action card: `onCancel` for its Cancel,
    // `onDone` once a confirmed run went through, `changed` when a run
    // starts or ends. A failed run stays on show in the action card.
    void hold(VeskaToolProposal proposal, VeskaRunTool runTool, std::function<void()> onCancel,
              std::function<void()> onDone, std::function<void()> changed);
    void drop();
    void showEdit(bool shown);

private:
    Gtk::Button* review_;
    Gtk::Box* reviewContent_;
    std::string reviewLabel_;
    Gtk::Label* note_;
    Gtk::Box* holder_;
    Gtk::Button* edit_;
    VeskaActionCard* card_ = nullptr;
    bool running_ = false;
};

}  // namespace quorvane
