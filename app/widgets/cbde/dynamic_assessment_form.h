#pragma once
// The rubric form of the education screens: one control per field of a
// rubric's schema (text, long text, select, multi-select, five-point
// scale, yes/no, number, date), required and critical marks, field errors
// with focus on the first invalid field, a read-only mode, reference
// answers and EPA labels. With a draft key (and not read-only) the answers
// are kept on the device while the member works: the stored draft is put
// back when the form opens (fields take input only after that, so a
// restore never overwrites typing), saved one second after each change and
// every 30 seconds, and cleared only once the submit callback succeeds.
// Controls are made once and never rebuilt while the member types, so
// focus, caret and input method stay put.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/rubric_template.h"
#include "app/widgets/cbde/assessment_draft_storage.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class MButton;

// The error of one field's answer, or none. Required fields need an answer;
// numbers and dates must read as such.
std::optional<std::string> assessmentFieldError(const CbdeFieldSchema& field, const nlohmann::ordered_json* answer);

// What a member reads for one option of a select question: the sign-off
// answers by their names, any other option as it is.
std::string assessmentOptionName(const CbdeFieldSchema& field, const std::string& option);

class DynamicAssessmentForm : public Gtk::Box {
public:
    static constexpr platform::Duration kSaveDelay = std::chrono::seconds(1);
    static constexpr platform::Duration kSaveInterval = std::chrono::seconds(30);

    struct Params {
        std::function<void(const nlohmann::ordered_json&)> onChanged;
        // Awaited with the answers; a failure keeps the draft.
        std::function<platform::Future<void>(nlohmann::ordered_json)> onSubmit;
        // {version, fields}.
        nlohmann::ordered_json schema = nlohmann::ordered_json::object();
        std::string submitLabel = "Submit";
        std::string key;
        std::optional<nlohmann::ordered_json> initialResponse;
        std::optional<std::string> draftKey;
        bool readOnly = false;
        std::optional<nlohmann::ordered_json> referenceResponse;
        std::function<std::string(const std::string&)> epaLabelFor;
        std::shared_ptr<AssessmentDraftStorage> drafts;
    };

    explicit DynamicAssessmentForm(Params params);
    ~DynamicAssessmentForm() override;

    // Validates; when valid awaits the submit callback, then clears the
    // draft. Fails with the callback's failure; does nothing while a submit
    // runs or when invalid.
    platform::Future<void> submit();
    // Writes the draft now when there is unsaved input.
    void flushDraft();
    // Writes nothing more (the member the draft belongs to has gone).
    void abandonDraft();

    const nlohmann::ordered_json& response() const { return response_; }
    bool restoring() const { return restoring_; }
    bool submitting() const { return submitting_; }
    // Field key to its error text, after the last validation.
    const std::map<std::string, std::string>& errors() const { return errors_; }
    // The control that takes a field's input (focus goes there).
    Gtk::Widget* inputOf(const std::string& fieldKey) const;
    MButton* submitButton() const { return submit_; }
    const CbdeFormSchema& schema() const { return schema_; }

private:
    struct Field;
    void build();
    Gtk::Widget* buildField(Field& field);
    void setAnswer(const std::string& key, nlohmann::ordered_json value);
    void showAnswers();
    void showAnswer(Field& field);
    void restoreDraft();
    void scheduleSave();
    void saveNow();
    bool validate();
    void setInputEnabled(bool on);
    void rebuildSubmit();
    bool drafting() const;

    Params params_;
    CbdeFormSchema schema_;
    nlohmann::ordered_json response_ = nlohmann::ordered_json::object();
    std::vector<std::unique_ptr<Field>> fields_;
    std::map<std::string, std::string> errors_;
    Gtk::ProgressBar restoreBar_;
    Gtk::Box fieldsBox_{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box submitRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
    MButton* submit_ = nullptr;
    bool restoring_ = false;
    bool submitting_ = false;
    bool dirty_ = false;
    bool abandoned_ = false;
    // Set while answers are written into the controls, so their signals
    // are not taken as the member's input.
    bool showing_ = false;
    platform::TimerHandle saveTimer_;
    platform::TimerHandle periodic_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
