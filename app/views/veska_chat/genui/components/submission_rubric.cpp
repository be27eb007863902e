#include "app/views/veska_chat/genui/components/submission_rubric.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

std::string rubricRawText(const Json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool rubricIsWhole(const std::string& text) {
    const std::string t = dentalTrim(text);
    std::size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::optional<double> veskaRubricParse(const std::string& text) {
    const std::string t = dentalTrim(text);
    if (t.empty()) return std::nullopt;
    const char* begin = t.data();
    const char* end = begin + t.size();
    if (*begin == '+') ++begin;
    if (begin == end || std::isalpha(static_cast<unsigned char>(*begin))) return std::nullopt;
    double value = 0;
    auto [at, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string veskaRubricFormat(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::optional<double> VeskaRubricCriterion::number(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return veskaRubricParse(value.get<std::string>());
    return std::nullopt;
}

std::optional<VeskaRubricCriterion> VeskaRubricCriterion::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaRubricCriterion c;
    c.id = dentalText(element, "id");
    if (c.id.empty()) return std::nullopt;
    c.label = dentalText(element, "label");
    if (c.label.empty()) c.label = c.id;
    const auto field = [&](const char* key) { return element.contains(key) ? number(element[key]) : std::nullopt; };
    const auto max = field("max");
    c.max = max && *max > 0 ? *max : 1;
    if (auto score = field("score")) c.score = std::clamp(*score, 0.0, c.max);
    c.comment = dentalOptionalText(element, "comment");
    return c;
}

std::vector<VeskaRubricCriterion> veskaRubricCriteria(const Json& value) {
    std::vector<VeskaRubricCriterion> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        auto c = VeskaRubricCriterion::fromJson(element);
        if (!c) continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.id == c->id; })) continue;
        out.push_back(std::move(*c));
    }
    return out;
}

std::optional<std::string> VeskaSubmissionRubric::validateScore(const std::string& text, double max) {
    const std::string t = dentalTrim(text);
    if (t.empty()) return "Enter a score out of " + veskaRubricFormat(max) + ".";
    const auto n = veskaRubricParse(t);
    if (!n) return std::string("Enter a number.");
    if (*n < 0) return std::string("Scores cannot be negative.");
    if (*n > max) return "The most this is worth is " + veskaRubricFormat(max) + ".";
    return std::nullopt;
}

VeskaSubmissionRubric::VeskaSubmissionRubric(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      submissionId_(dentalText(data, "submissionId")),
      studentName_(dentalText(data, "studentName")),
      submitTool_(dentalText(data, "submitTool")),
      attestation_(dentalText(data, "attestation")),
      criteria_(veskaRubricCriteria(data.contains("criteria") ? data["criteria"] : Json())),
      controls_("veska-rubric", "Review grade", "Edit scores", Gtk::ALIGN_END, [this] { submit().ignore(); },
                [this] { flow_.back(); }, kPreviewNote),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    installVeskaCardStyles();
    // A grade taken back is attested again before it is reviewed again.
    flow_.onBack([this] {
        attested_ = false;
        attest_.set_active(false);
    });
    a11y::setKey(*this, "veska-submission-rubric");
    get_style_context()->add_class("veska-card");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-rubric-title");
    auto* icon = Gtk::make_managed<MIcon>("grading", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    const std::string title = studentName_.empty() ? "Grade submission" : "Grade " + studentName_ + "\u2019s submission";
    auto* titleLabel = veskaCardLabel(title, "veska-card-title");
    a11y::setRole(*titleLabel, ATK_ROLE_HEADING);
    header->pack_start(*titleLabel, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (!usable()) {
        pack_start(*veskaCardLabel(attestation_.empty() ? kNoAttestation : kNothingToGrade, "veska-muted",
                                   "veska-rubric-blocked"),
                   Gtk::PACK_SHRINK);
        return;
    }

    total_ = veskaCardLabel("", "veska-muted", "veska-rubric-total");
    a11y::setLiveRegion(*total_);
    pack_start(*total_, Gtk::PACK_SHRINK);
    for (const auto& c : criteria_) pack_start(*criterionRow(c), Gtk::PACK_SHRINK);

    a11y::setKey(overall_, "veska-rubric-overall");
    overall_.get_buffer()->set_text(rubricRawText(data, "overall"));
    pack_start(*veskaLabelledField("Overall note (optional)", overall_, nullptr, veskaFramedText(overall_, 2)),
               Gtk::PACK_SHRINK);

    a11y::setKey(attest_, "veska-rubric-attest");
    auto* sentence = veskaCardLabel(attestation_, nullptr, "veska-rubric-attestation-text");
    sentence->set_line_wrap(true);
    attest_.add(*sentence);
    // A check button holding more than a label reads as a toggle button.
    a11y::setRole(attest_, ATK_ROLE_CHECK_BOX);
    a11y::setName(attest_, attestation_);
    attest_.signal_toggled().connect([this] {
        if (!flow_.editing()) return;
        attested_ = attest_.get_active();
        refresh();
    });
    pack_start(attest_, Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-rubric-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);

    hint_ = veskaCardLabel(kAttestHint, "veska-muted veska-small", "veska-rubric-attest-hint");
    hint_->set_no_show_all(true);
    pack_start(*hint_, Gtk::PACK_SHRINK);
    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    pack_start(controls_.previewNote(), Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    pack_start(controls_.editButton(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaSubmissionRubric::~VeskaSubmissionRubric() = default;

Gtk::Widget* VeskaSubmissionRubric::criterionRow(const VeskaRubricCriterion& c) {
    const std::string max = veskaRubricFormat(c.max);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    a11y::setRole(*row, ATK_ROLE_PANEL);
    a11y::setName(*row, c.label + ", out of " + max);
    auto* label = veskaCardLabel(c.label);
    a11y::exclude(*label);
    row->pack_start(*label, Gtk::PACK_SHRINK);

    Row r;
    r.score = Gtk::make_managed<Gtk::Entry>();
    a11y::setKey(*r.score, "veska-rubric-score-" + c.id);
    r.score->set_text(c.score ? veskaRubricFormat(*c.score) : std::string());
    r.score->set_width_chars(8);
    r.score->set_halign(Gtk::ALIGN_START);
    r.score->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    r.score->signal_changed().connect([this] { refresh(); });
    r.error = Gtk::make_managed<Gtk::Label>();
    veskaErrorLine(*r.error, "veska-rubric-score-error-" + c.id);
    row->pack_start(*veskaLabelledField("Score out of " + max, *r.score, r.error), Gtk::PACK_SHRINK);

    r.comment = Gtk::make_managed<Gtk::Entry>();
    a11y::setKey(*r.comment, "veska-rubric-comment-" + c.id);
    r.comment->set_text(c.comment.value_or(""));
    row->pack_start(*veskaLabelledField("Comment (optional)", *r.comment), Gtk::PACK_SHRINK);
    rows_[c.id] = r;
    return row;
}

std::string VeskaSubmissionRubric::overallText() const {
    auto buffer = const_cast<Gtk::TextView&>(overall_).get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), false);
}

std::string VeskaSubmissionRubric::totalLine() const {
    double maxSum = 0, sum = 0;
    bool all = true;
    for (const auto& c : criteria_) {
        maxSum += c.max;
        auto it = rows_.find(c.id);
        const auto n = it == rows_.end() ? std::nullopt : veskaRubricParse(it->second.score->get_text());
        if (n) sum += *n;
        else all = false;
    }
    if (!all) return "Out of " + veskaRubricFormat(maxSum) + " points";
    return veskaRubricFormat(sum) + " of " + veskaRubricFormat(maxSum) + " points";
}

Json VeskaSubmissionRubric::arguments() const {
    Json out = Json::object();
    if (!submissionId_.empty()) out["submission_id"] = submissionId_;
    Json scores = Json::array();
    for (const auto& c : criteria_) {
        const Row& r = rows_.at(c.id);
        Json entry{{"criterion_id", c.id}};
        const std::string text = dentalTrim(r.score->get_text());
        if (auto n = veskaRubricParse(text)) {
            if (rubricIsWhole(text) && std::fabs(*n) < 1e15) entry["score"] = static_cast<long long>(*n);
            else entry["score"] = *n;
        }
        if (auto comment = dentalTrim(r.comment->get_text()); !comment.empty()) entry["comment"] = comment;
        scores.push_back(std::move(entry));
    }
    out["scores"] = std::move(scores);
    if (auto overall = dentalTrim(overallText()); !overall.empty()) out["overall"] = overall;
    out["attestation"] = attestation_;
    return out;
}

bool VeskaSubmissionRubric::validate() {
    bool ok = true;
    for (const auto& c : criteria_) {
        Row& r = rows_.at(c.id);
        const auto message = validateScore(r.score->get_text(), c.max);
        veskaShowError(*r.error, message);
        ok = ok && !message;
    }
    return ok;
}

platform::Future<void> VeskaSubmissionRubric::submit() {
    if (!usable() || !flow_.editing() || !attested_) co_return;
    if (!validate()) co_return;
    auto reviewing = flow_.review(arguments(), submitTool_);
    co_await std::move(reviewing);
}

void VeskaSubmissionRubric::refresh() {
    if (!usable()) return;
    total_->set_text(totalLine());
    const bool editing = flow_.editing();
    const bool previewing = flow_.previewing();
    for (auto& [id, r] : rows_) {
        r.score->set_sensitive(editing);
        r.comment->set_sensitive(editing);
    }
    overall_.set_sensitive(editing);
    attest_.set_sensitive(editing);
    a11y::setChecked(attest_, attested_);
    veskaShowError(errorLine_, flow_.error());
    const bool asking = editing || previewing;
    hint_->set_visible(asking && !attested_);
    controls_.showReview(asking, previewing);
    if (asking) controls_.reviewButton().set_sensitive(!previewing && attested_);
    controls_.previewNote().set_visible(flow_.proposal().has_value());
    controls_.showEdit(flow_.confirming());
}

Gtk::Entry* VeskaSubmissionRubric::scoreField(const std::string& id) {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.score;
}

Gtk::Entry* VeskaSubmissionRubric::commentField(const std::string& id) {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.comment;
}

Gtk::Label* VeskaSubmissionRubric::scoreError(const std::string& id) {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.error;
}

platform::genui::CatalogItem buildSubmissionRubricItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json criterion = schema::object({{"id", schema::string("Identifier for this criterion.")},
                                     {"label", schema::string("What is being assessed, e.g. \"Margin quality\".")},
                                     {"max", schema::number("Highest score this criterion can receive.")},
                                     {"score", schema::number("Suggested score. The grader may change it.")},
                                     {"comment", schema::string("Suggested comment for this criterion.")}},
                                    {"id", "label", "max"});
    return {"SubmissionRubric",
            schema::object(
                {{"submissionId", schema::string("Identifier of the submission being graded.")},
                 {"studentName", schema::string("Name of the person who submitted the work.")},
                 {"criteria", schema::list(criterion, "The rubric rows, in the order to show them.")},
                 {"overall", schema::string("Overall note on the submission, as written.")},
                 {"submitTool", schema::string("Tool previewed with the scores, normally grade_submission.")},
                 {"attestation", schema::string("The exact sentence the grader must agree to before the grade can be "
                                                "submitted. Shown verbatim; never summarised.")}},
                {"submissionId", "studentName", "criteria", "submitTool", "attestation"},
                "A grading rubric for one student submission. The assistant may propose scores; the grader edits "
                "them, agrees to the attestation in its own words, and only then previews the write."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaSubmissionRubric>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
