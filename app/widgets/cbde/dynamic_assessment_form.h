#pragma once
// The rubric form of the education screens: one question after another
// (text, long text, select, multi-select, five-point scale, yes/no, number,
// date), required and critical marks, the sign-off rule of critical items
// with its banner, messages with focus on the first invalid question, a
// read-only mode, reference answers and EPA labels. With a draft key (and
// not read-only) the answers are kept on the device while the member
// works: the stored draft is laid over the starting answers when the form
// opens (questions take input only after that, so a restore never
// overwrites typing), saved one second after each change, every 30 seconds
// and when the form goes away, and cleared only once the submit callback
// succeeds. Controls are made once and never rebuilt while the member
// types, so focus, caret and input method stay put.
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

// A filled rubric: question key to answer, in the order keys were set.
class CbdeFormResponse {
public:
    CbdeFormResponse() = default;
    // A copy of `map`; anything but an object gives the empty response.
    static CbdeFormResponse fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const { return map_; }
    // With `key` set to `value`, or removed when `value` is null.
    CbdeFormResponse setValue(const std::string& key, nlohmann::ordered_json value) const;
    const nlohmann::ordered_json* value(const std::string& key) const;
    // The text form (3 gives "3"); none without an answer.
    std::optional<std::string> readString(const std::string& key) const;
    // A boolean, or the text "true"/"false" in any case.
    std::optional<bool> readBool(const std::string& key) const;
    // A number, or a text that is an integer or a decimal number.
    std::optional<double> readNumber(const std::string& key) const;
    // readNumber with the fraction cut off.
    std::optional<long long> readInt(const std::string& key) const;
    // A list's elements in text form; anything else gives none.
    std::vector<std::string> readStringList(const std::string& key) const;
    bool operator==(const CbdeFormResponse&) const = default;

private:
    nlohmann::ordered_json map_ = nlohmann::ordered_json::object();
};

// Question key to its message; valid when empty.
using CbdeValidationResult = std::map<std::string, std::string>;

inline constexpr const char* kSignoffBlockedMessage =
    "Sign-off is not allowed while a critical item has failed. Choose Needs work.";

// Whether the answer counts as none for the question's type.
bool assessmentAnswerEmpty(const CbdeFieldSchema& field, const nlohmann::ordered_json* answer);
// The message of one question's answer (required, length, options, rating,
// number), or none. The sign-off rule is not part of it.
std::optional<std::string> assessmentFieldError(const CbdeFieldSchema& field, const nlohmann::ordered_json* answer);
// A sign-off other than Needs work while a critical item has failed.
bool assessmentSignoffBlocked(const CbdeFormSchema& schema, const CbdeFormResponse& response, bool readOnly);
// Every question's message, the sign-off block first.
CbdeValidationResult validateAssessment(const CbdeFormSchema& schema, const CbdeFormResponse& response,
                                        bool readOnly = false);
// The banner under the sign-off question; none while no critical item failed.
std::optional<std::string> assessmentCriticalBanner(const CbdeFormSchema& schema, const CbdeFormResponse& response);
// An integer or decimal number, nothing around it.
bool assessmentIsNumberText(const std::string& text);

// What a member reads for one option of a select question: the sign-off
// answers by their names, any other option as it is.
std::string assessmentOptionName(const CbdeFieldSchema& field, const std::string& option);
// The reference answer as the reference line writes it.
std::string assessmentReferenceText(const CbdeFieldSchema& field, const nlohmann::ordered_json& answer);

class DynamicAssessmentForm : public Gtk::Box {
public:
    static constexpr platform::Duration kSaveDelay = std::chrono::seconds(1);
    static constexpr platform::Duration kSaveInterval = std::chrono::seconds(30);
    static constexpr platform::Duration kScaleChange = std::chrono::milliseconds(120);
    static constexpr const char* kReferenceCaption = "Learner self-assessment";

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
        // The label of an EPA domain code; empty when it has none.
        std::function<std::string(const std::string&)> epaLabelFor;
        std::shared_ptr<AssessmentDraftStorage> drafts;
    };

    explicit DynamicAssessmentForm(Params params);
    ~DynamicAssessmentForm() override;

    // Validates; when valid awaits the submit callback, then clears the
    // draft. Fails with the callback's failure; does nothing while a submit
    // runs or when invalid (the messages then show).
    platform::Future<void> submit();
    // Writes the draft now when there is unsaved input.
    void flushDraft();
    // Writes nothing more (the member the draft belongs to has gone).
    void abandonDraft();
    // Asks epaLabelFor again (the host's framework has arrived).
    void refreshEpaLabels();

    nlohmann::ordered_json response() const { return response_.toJson(); }
    bool restoring() const { return restoring_; }
    bool submitting() const { return submitting_; }
    // Question key to its message, as the last validation found them.
    const CbdeValidationResult& errors() const { return errors_; }
    // Whether messages other than the sign-off block are shown.
    bool messagesShown() const { return messagesShown_; }
    // The control that takes a question's input (focus goes there).
    Gtk::Widget* inputOf(const std::string& fieldKey) const;
    // The whole question, its message text and its read-only value.
    Gtk::Widget* questionOf(const std::string& fieldKey) const;
    std::optional<std::string> shownMessageOf(const std::string& fieldKey) const;
    // The critical banner's text while it shows.
    std::optional<std::string> bannerText() const;
    // Whether a select option can be chosen now.
    bool optionEnabled(const std::string& fieldKey, const std::string& option) const;
    // The five-point scale's buttons, lowest first.
    std::vector<Gtk::Widget*> scaleButtons(const std::string& fieldKey) const;
    // Whether the scale's buttons lie in a row.
    bool scaleInRow(const std::string& fieldKey) const;
    MButton* submitButton() const { return submit_; }
    const CbdeFormSchema& schema() const { return schema_; }

private:
    struct Field;
    void build();
    Gtk::Widget* buildField(Field& field);
    void buildEditor(Field& field, Gtk::Box& box);
    void buildReadOnly(Field& field, Gtk::Box& box);
    void buildScale(Field& field, Gtk::Box& box);
    void buildDate(Field& field, Gtk::Box& box);
    void setAnswer(const std::string& key, nlohmann::ordered_json value);
    void showAnswers();
    void showAnswer(Field& field);
    void showScale(Field& field, bool animate);
    void refresh();
    void restoreDraft();
    void scheduleSave();
    void saveNow();
    void setInputEnabled(bool on);
    void rebuildSubmit();
    bool drafting() const;
    Field* fieldOf(const std::string& key) const;

    Params params_;
    CbdeFormSchema schema_;
    CbdeFormResponse response_;
    std::vector<std::unique_ptr<Field>> fields_;
    CbdeValidationResult errors_;
    Gtk::ProgressBar restoreBar_;
    Gtk::Box fieldsBox_{Gtk::ORIENTATION_VERTICAL, 20};
    Gtk::Box submitRow_{Gtk::ORIENTATION_VERTICAL, 0};
    MButton* submit_ = nullptr;
    bool restoring_ = false;
    bool submitting_ = false;
    bool messagesShown_ = false;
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
