#pragma once
// "FormCard": a short form Veska asks the member to fill in before it can
// run a tool, a new case for instance. The field keys are the tool's
// argument names. Submitting checks the fields and only previews the tool;
// the action card's confirmation is what writes. The card reports nothing
// to the surface.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class VeskaActionCard;

struct VeskaFormField {
    std::string key;
    std::string label;
    std::string type;  // "text", "longText", "number", "date", "select" or "email"
    std::optional<std::string> value;
    std::vector<std::string> options;
    bool required = false;
    std::optional<std::string> help;

    // None for an element that is not an object or has no key.
    static std::optional<VeskaFormField> fromJson(const nlohmann::ordered_json& element);
    bool isSelect() const { return type == "select" && !options.empty(); }
    bool isDate() const { return type == "date"; }
    bool isEmail() const { return type == "email"; }
    bool isLongText() const { return type == "longText"; }
};


class VeskaFormCard : public Gtk::Box {
public:
    static constexpr const char* kEmpty = "Veska did not include anything to fill in.";
    static constexpr const char* kEffect =
        "Nothing is saved yet. The next step says exactly what will be written before you confirm it.";
    static constexpr const char* kNotANumber = "Enter a number.";
    static constexpr const char* kNotAnEmail = "Enter an email address like alex@yourpractice.com.";
    static constexpr const char* kNotADate = "Enter a date as YYYY-MM-DD.";
    static constexpr const char* kChoose = "Choose an option.";
    static constexpr const char* kFillIn = "Please fill this in.";

    VeskaFormCard(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaFormCard() override;

    // The field's message, or none when the value passes.
    static std::optional<std::string> validate(const VeskaFormField& field, const std::optional<std::string>& value);
    // YYYY-MM-DD of a day that exists, or none.
    static std::optional<platform::CivilDate> parseDate(const std::string& text);
    // An integer, else a decimal number, else none.
    static std::optional<nlohmann::ordered_json> readNumber(const std::string& text);

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    const std::string& title() const { return title_; }
    const std::string& submitTool() const { return submitTool_; }
    const std::optional<std::string>& error() const { return flow_.error(); }
    std::vector<VeskaFormField> fields() const;
    // What is sent: each entered field under its key, trimmed.
    nlohmann::ordered_json values() const;
    platform::Future<void> submit();
    // Opens the calendar of a date field.
    void pickDate(const std::string& key);

    Gtk::Entry* entry(const std::string& key) const;
    Gtk::TextView* textArea(const std::string& key) const;
    Gtk::ComboBoxText* dropDown(const std::string& key) const;
    Gtk::Button* datePickerButton(const std::string& key) const;
    // The message shown under a field, empty when none.
    std::string fieldError(const std::string& key) const;
    Gtk::Button* submitButton() const { return &controls_.reviewButton(); }
    Gtk::Button* editButton() const { return &controls_.editButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    struct FieldView {
        VeskaFormField field;
        Gtk::Entry* entry = nullptr;
        Gtk::TextView* text = nullptr;
        Gtk::ComboBoxText* combo = nullptr;
        Gtk::Button* picker = nullptr;
        Gtk::Label* error = nullptr;
    };
    Gtk::Widget* buildField(FieldView& view);
    std::optional<std::string> current(const FieldView& view) const;
    const FieldView* find(const std::string& key) const;
    void refresh();

    std::string title_;
    std::string submitTool_;
    std::vector<FieldView> fields_;
    Gtk::Label errorLine_;
    Gtk::Widget* effect_ = nullptr;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
    platform::WidgetLifetime lifetime_;
};

platform::genui::CatalogItem buildFormCardItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
