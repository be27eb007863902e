#pragma once
// "ReferralNoteEditor": a referral note Veska drafted for a colleague. The
// member edits its subject and text and copies it, to paste it into the
// practice's own system; the card sends nothing to anyone and saves
// nothing. Its only other action asks Veska to rewrite the note.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "platform/async/lifetime.h"

namespace quorvane {

struct VeskaReferralRecipient {
    std::string name;  // never empty
    std::optional<std::string> email;

    // None unless an object with a name or a user id.
    static std::optional<VeskaReferralRecipient> fromJson(const nlohmann::ordered_json& value);
    // "For Grace Liu · grace@…".
    std::string line() const;
};

class VeskaReferralNoteEditor : public Gtk::Box {
public:
    static constexpr const char* kCopyOnly =
        "Copy only. Quorvane does not send or save referral letters; paste it into your practice's own system.";
    static constexpr const char* kCopied = "Copied. Nothing was sent or saved.";

    using Rewrite = std::function<void(std::string subject, std::string body, std::string deliverVia)>;

    VeskaReferralNoteEditor(const nlohmann::ordered_json& data, std::function<void()> showCopied, Rewrite rewrite);
    ~VeskaReferralNoteEditor() override;

    const std::optional<VeskaReferralRecipient>& recipient() const { return recipient_; }
    bool offersRewrite() const { return offersRewrite_; }
    bool copied() const { return copied_; }
    // The subject and a blank line before the body, or the body alone.
    std::string clipboardText() const;
    platform::Future<void> copy();
    void rewrite();

    Gtk::Entry& subjectField() { return subject_; }
    Gtk::TextView& bodyField() { return body_; }
    Gtk::Button* copyButton() const { return copy_; }
    Gtk::Button* rewriteButton() const { return rewrite_; }

private:
    std::string bodyText() const;
    void edited();

    std::function<void()> showCopied_;
    Rewrite onRewrite_;
    std::optional<VeskaReferralRecipient> recipient_;
    bool offersRewrite_ = true;
    bool copied_ = false;
    Gtk::Entry subject_;
    Gtk::TextView body_;
    Gtk::Label* copiedLine_ = nullptr;
    Gtk::Button* copy_ = nullptr;
    Gtk::Button* rewrite_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

platform::genui::CatalogItem buildReferralNoteEditorItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
