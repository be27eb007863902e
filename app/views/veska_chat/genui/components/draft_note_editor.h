#pragma once
// "DraftNoteEditor": a clinical note Veska drafted, which the member edits
// and then saves as a comment on the case (the one write that does not pass
// an action card: the member presses the editor's own button, under a
// sentence saying what it does), saves to a destination, or asks Veska to
// draft again.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/models/export/saved_artifact.h"
#include "app/views/veska_chat/genui/dental_catalog.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class SaveToButton;

class DentalDraftNoteEditor : public Gtk::Box {
public:
    static constexpr const char* kEffect =
        "Saves this note as a comment on the case, in your name and marked as AI-generated. If the case is not yours, "
        "its owner is notified.";
    static constexpr const char* kSaveFailed = "Could not save the note. Please try again.";

    DentalDraftNoteEditor(const nlohmann::ordered_json& data,
                          std::function<platform::Future<bool>(std::string title, std::string body)> saveToCase,
                          std::function<void(std::string title, std::string body)> onRegenerate,
                          std::function<ArtifactCaseContext()> caseContext, std::string effect = kEffect);
    ~DentalDraftNoteEditor() override;

    Gtk::Entry& titleField() { return title_; }
    Gtk::TextView& bodyField() { return body_; }
    Gtk::Button* saveButton() const { return save_; }
    Gtk::Button* regenerateButton() const { return regenerate_; }
    SaveToButton* saveToButton() const { return saveTo_; }
    bool saving() const { return saving_; }
    bool saved() const { return saved_; }
    const std::optional<std::string>& saveError() const { return saveError_; }
    bool offersSave() const { return offerSave_; }
    bool offersRegenerate() const { return offerRegenerate_; }

    SavedArtifact buildArtifact() const;
    platform::Future<void> save();

private:
    void refresh();
    std::string bodyText() const;

    std::function<platform::Future<bool>(std::string, std::string)> saveToCase_;
    std::function<void(std::string, std::string)> onRegenerate_;
    std::function<ArtifactCaseContext()> caseContext_;
    bool offerSave_ = true;
    bool offerRegenerate_ = true;
    bool saving_ = false;
    bool saved_ = false;
    std::optional<std::string> saveError_;
    Gtk::Entry title_;
    Gtk::TextView body_;
    Gtk::Label error_;
    Gtk::Button* regenerate_ = nullptr;
    SaveToButton* saveTo_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Label saveLabel_;
    Gtk::Box saveContent_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Widget* effect_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

platform::genui::CatalogItem buildDraftNoteEditorItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
