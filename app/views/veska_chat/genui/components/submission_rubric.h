#pragma once
// "SubmissionRubric": a faculty grader scores one student submission, one
// row per criterion with a score and an optional comment, an overall note,
// and the attestation sentence Veska sent, which the grader ticks before
// anything can be previewed. "Review grade" only previews the grade; the
// action card's confirmation is what records it. Going back to the scores
// clears the tick, so every previewed grade was attested again.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaActionCard;

struct VeskaRubricCriterion {
    std::string id;  // never empty
    std::string label;
    double max = 1;  // always above 0
    std::optional<double> score;
    std::optional<std::string> comment;

    // A JSON number as it is, a string holding a whole or decimal number,
    // else none.
    static std::optional<double> number(const nlohmann::ordered_json& value);
    static std::optional<VeskaRubricCriterion> fromJson(const nlohmann::ordered_json& element);
};

// The criteria of a `criteria` value: malformed and id-less entries dropped,
// a repeated id keeps the first.
std::vector<VeskaRubricCriterion> veskaRubricCriteria(const nlohmann::ordered_json& value);
// 4.0 as "4", 2.5 as "2.5".
std::string veskaRubricFormat(double value);
// The number a trimmed text spells, whole or decimal; none otherwise.
std::optional<double> veskaRubricParse(const std::string& text);


class VeskaSubmissionRubric : public Gtk::Box {
public:
    static constexpr const char* kNothingToGrade = "Veska did not include anything to grade.";
    static constexpr const char* kNoAttestation =
        "This grade cannot be entered here: Veska did not include the statement you have to agree to.";
    static constexpr const char* kAttestHint = "Agree to the statement above to submit this grade.";
    static constexpr const char* kPreviewNote = "Nothing has been recorded yet. Confirm below to go ahead.";

    VeskaSubmissionRubric(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaSubmissionRubric() override;

    // The sentence under a score field, none when the text is a valid score.
    static std::optional<std::string> validateScore(const std::string& text, double max);

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    bool usable() const { return !attestation_.empty() && !criteria_.empty(); }
    bool attested() const { return attested_; }
    const std::vector<VeskaRubricCriterion>& criteria() const { return criteria_; }
    const std::optional<std::string>& error() const { return flow_.error(); }
    std::string totalLine() const;
    nlohmann::ordered_json arguments() const;
    platform::Future<void> submit();

    Gtk::Entry* scoreField(const std::string& id);
    Gtk::Entry* commentField(const std::string& id);
    Gtk::Label* scoreError(const std::string& id);
    Gtk::TextView& overallField() { return overall_; }
    Gtk::CheckButton& attestTick() { return attest_; }
    Gtk::Button* submitButton() const { return &controls_.reviewButton(); }
    Gtk::Button* editButton() const { return &controls_.editButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    struct Row {
        Gtk::Entry* score = nullptr;
        Gtk::Entry* comment = nullptr;
        Gtk::Label* error = nullptr;
    };
    Gtk::Widget* criterionRow(const VeskaRubricCriterion& c);
    bool validate();
    void refresh();
    std::string overallText() const;

    std::string submissionId_;
    std::string studentName_;
    std::string submitTool_;
    std::string attestation_;
    std::vector<VeskaRubricCriterion> criteria_;
    bool attested_ = false;
    std::map<std::string, Row> rows_;
    Gtk::Label* total_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    Gtk::TextView overall_;
    Gtk::CheckButton attest_;
    Gtk::Label errorLine_;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildSubmissionRubricItem(const DentalCatalogOperations& operations);

}  // namespace quorvane
