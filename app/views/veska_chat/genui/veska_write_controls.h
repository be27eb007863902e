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
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

class VeskaActionCard;

class VeskaWriteControls {
public:
    static constexpr const char* kPreviewNote = "Nothing has been saved yet. Confirm below to go ahead.";

    // Keys begin with `prefix` ("veska-schedule": "veska-schedule-submit").
    VeskaWriteControls(const std::string& prefix, std::string reviewLabel, std::string editLabel, Gtk::Align reviewAlign,
                       std::function<void()> onReview, std::function<void()> onEdit, std::string note = kPreviewNote);

    Gtk::Button& reviewButton() const { return *review_; }
    Gtk::Label& previewNote() const { return *note_; }
    Gtk::Box& actionHolder() const { return *holder_; }
    Gtk::Button& editButton() const { return *edit_; }
    VeskaActionCard* card() const { return card_; }
    bool running() const { return running_; }

    void showReview(bool shown, bool checking);
    // The review button's words from now on (shown at the next showReview).
    void setReviewLabel(std::string label) { reviewLabel_ = std::move(label); }
    void setReviewIcon(std::string icon) { reviewIcon_ = std::move(icon); }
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
    std::string reviewIcon_ = "arrow_forward";
    Gtk::Label* note_;
    Gtk::Box* holder_;
    Gtk::Button* edit_;
    VeskaActionCard* card_ = nullptr;
    bool running_ = false;
};

// A property as text: a string as it is, any other value as JSON, ""
// for a missing or null one.
std::string veskaTextForm(const nlohmann::ordered_json* value);
// The object's value under `key`, none when it has none.
const nlohmann::ordered_json* veskaField(const nlohmann::ordered_json& object, const char* key);

// A card's error line: hidden until set, in the error colour, a live region.
void veskaErrorLine(Gtk::Label& label, const std::string& key);
// Shows `message` (announced once per new sentence, not on every redraw),
// or hides the line.
void veskaShowError(Gtk::Label& label, const std::optional<std::string>& message);
// A caption over `field` that names it for assistive technology, and an
// optional line under it; `holder`, when given, is shown in the field's
// place (a frame around a text view).
Gtk::Box* veskaLabelledField(const std::string& label, Gtk::Widget& field, Gtk::Widget* under = nullptr,
                             Gtk::Widget* holder = nullptr);
// A framed multi-line field at least `lines` high.
Gtk::Widget* veskaFramedText(Gtk::TextView& view, int lines);

}  // namespace quorvane
