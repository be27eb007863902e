#include "app/widgets/cbde/dynamic_assessment_form.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/widgets/cbde/cbde_critical_badge.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/base/ascii.h"
#include "platform/time/civil_date.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pickers.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/tween.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

bool formBlank(const std::string& s) { return platform::asciiTrim(s).empty(); }

std::string formTrim(const std::string& s) { return platform::asciiTrim(s); }

std::string formTextForm(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

bool formIsInteger(const std::string& s) {
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The typed text of a number question as an answer: an integer, a
// decimal, or the text itself when it is neither.
Json formNumberAnswer(const std::string& text) {
    if (formIsInteger(text)) {
        errno = 0;
        const long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == 0) return Json(v);
    }
    if (assessmentIsNumberText(text)) {
        const double v = std::strtod(text.c_str(), nullptr);
        if (std::isfinite(v)) return Json(v);
    }
    return Json(text);
}

double formTextScale() {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return 1.0;
    const int dpi = settings->property_gtk_xft_dpi().get_value();
    return dpi > 0 ? dpi / (96.0 * 1024.0) : 1.0;
}

std::string formScaleName(const CbdeFieldSchema& f, int point) {
    if (f.scaleLabels.size() == 5) return f.scaleLabels[point - 1];
    return std::to_string(point);
}

std::optional<int> formRating(const CbdeFormResponse& r, const std::string& key) {
    auto v = r.readInt(key);
    if (!v) return std::nullopt;
    return static_cast<int>(std::clamp<long long>(*v, -1000, 1000));
}

std::string formDateText(const platform::CivilDate& d) {
    return platform::formatDateSkeleton(platform::DateTime::local(d.year(), d.month(), d.day()), "yMMMd");
}

Gtk::Label* formLabel(const std::string& text, const char* cls = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cls) l->get_style_context()->add_class(cls);
    return l;
}

// The number field takes digits, "." and "-" only.
void formNumberInsert(GtkEditable* editable, const char* text, int length, int* position, gpointer) {
    const std::string in = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    std::string kept;
    for (char c : in)
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') kept += c;
    if (kept == in) return;
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(formNumberInsert), nullptr);
    if (!kept.empty()) gtk_editable_insert_text(editable, kept.c_str(), static_cast<int>(kept.size()), position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(formNumberInsert), nullptr);
    g_signal_stop_emission_by_name(editable, "insert-text");
}

struct OptionColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> id;
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<bool> enabled;
    OptionColumns() {
        add(id);
        add(name);
        add(enabled);
    }
};

const OptionColumns& optionColumns() {
    static const OptionColumns columns;
    return columns;
}

}  // namespace

// -- the response ----------------------------------------------------------

CbdeFormResponse CbdeFormResponse::fromJson(const Json& map) {
    CbdeFormResponse r;
    if (map.is_object()) r.map_ = map;
    return r;
}

CbdeFormResponse CbdeFormResponse::setValue(const std::string& key, Json value) const {
    CbdeFormResponse r = *this;
    if (value.is_null()) r.map_.erase(key);
    else r.map_[key] = std::move(value);
    return r;
}

const Json* CbdeFormResponse::value(const std::string& key) const {
    auto it = map_.find(key);
    if (it == map_.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> CbdeFormResponse::readString(const std::string& key) const {
    const Json* v = value(key);
    if (!v) return std::nullopt;
    return formTextForm(*v);
}

std::optional<bool> CbdeFormResponse::readBool(const std::string& key) const {
    const Json* v = value(key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) {
        const std::string t = platform::asciiLower(v->get<std::string>());
        if (t == "true") return true;
        if (t == "false") return false;
    }
    return std::nullopt;
}

std::optional<double> CbdeFormResponse::readNumber(const std::string& key) const {
    const Json* v = value(key);
    if (!v) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (v->is_string() && assessmentIsNumberText(v->get<std::string>())) {
        const double d = std::strtod(v->get<std::string>().c_str(), nullptr);
        if (std::isfinite(d)) return d;
    }
    return std::nullopt;
}

std::optional<long long> CbdeFormResponse::readInt(const std::string& key) const {
    const Json* v = value(key);
    if (v && v->is_number_integer()) return v->get<long long>();
    auto n = readNumber(key);
    if (!n || std::fabs(*n) > 9.0e18) return std::nullopt;
    return static_cast<long long>(std::trunc(*n));
}

std::vector<std::string> CbdeFormResponse::readStringList(const std::string& key) const {
    std::vector<std::string> out;
    const Json* v = value(key);
    if (!v || !v->is_array()) return out;
    for (const Json& e : *v) out.push_back(e.is_null() ? "null" : formTextForm(e));
    return out;
}

// -- rules -----------------------------------------------------------------

bool assessmentIsNumberText(const std::string& s) {
    // [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

bool assessmentAnswerEmpty(const CbdeFieldSchema& field, const Json* answer) {
    if (answer == nullptr || answer->is_null()) return true;
    if (field.type == CbdeFieldType::multiselect) return answer->is_array() && answer->empty();
    if (field.type == CbdeFieldType::boolean) return false;
    return answer->is_string() && formBlank(answer->get<std::string>());
}

std::optional<std::string> assessmentFieldError(const CbdeFieldSchema& field, const Json* answer) {
    if (!field.type) return std::nullopt;
    if ((field.required || field.critical) && assessmentAnswerEmpty(field, answer))
        return std::string("This field is required.");
    if (answer == nullptr || answer->is_null()) return std::nullopt;
    switch (*field.type) {
        case CbdeFieldType::longtext:
            if (field.maxChars && answer->is_string() &&
                platform::textLength(answer->get<std::string>(), platform::LengthUnit::utf16) >
                    static_cast<std::size_t>(std::max(0, *field.maxChars)))
                return "Must be " + std::to_string(*field.maxChars) + " characters or fewer.";
            return std::nullopt;
        case CbdeFieldType::select:
            if (answer->is_string() && !formBlank(answer->get<std::string>()) &&
                std::find(field.options.begin(), field.options.end(), answer->get<std::string>()) == field.options.end())
                return std::string("Selected value is not allowed.");
            return std::nullopt;
        case CbdeFieldType::multiselect:
            if (answer->is_array())
                for (const Json& e : *answer)
                    if (!e.is_string() ||
                        std::find(field.options.begin(), field.options.end(), e.get<std::string>()) == field.options.end())
                        return std::string("One or more selections are not allowed.");
            return std::nullopt;
        case CbdeFieldType::likert5:
            if (answer->is_number()) {
                const double v = std::trunc(answer->get<double>());
                if (v < 1 || v > 5) return std::string("Rating must be between 1 and 5.");
            }
            return std::nullopt;
        case CbdeFieldType::number:
            if (answer->is_string() && !formBlank(answer->get<std::string>()) &&
                !assessmentIsNumberText(formTrim(answer->get<std::string>())))
                return std::string("Must be a number.");
            return std::nullopt;
        case CbdeFieldType::text:
        case CbdeFieldType::boolean:
        case CbdeFieldType::date:
            return std::nullopt;
    }
    return std::nullopt;
}

namespace {

const CbdeFieldSchema* formSignoffField(const CbdeFormSchema& schema) {
    for (const auto& f : schema.fields)
        if (f.key == kCompetencySignoffKey) return &f;
    return nullptr;
}

}  // namespace

bool assessmentSignoffBlocked(const CbdeFormSchema& schema, const CbdeFormResponse& response, bool readOnly) {
    if (readOnly || !formSignoffField(schema)) return false;
    const Json* answer = response.value(kCompetencySignoffKey);
    if (!answer) return false;
    if (answer->is_string() && answer->get<std::string>() == "needs_work") return false;
    return !schema.criticalFailures(response.toJson()).empty();
}

CbdeValidationResult validateAssessment(const CbdeFormSchema& schema, const CbdeFormResponse& response, bool readOnly) {
    CbdeValidationResult out;
    if (assessmentSignoffBlocked(schema, response, readOnly)) out[kCompetencySignoffKey] = kSignoffBlockedMessage;
    for (const auto& f : schema.fields) {
        if (out.count(f.key) || !f.type) continue;
        if (auto e = assessmentFieldError(f, response.value(f.key))) out[f.key] = *e;
    }
    return out;
}

std::optional<std::string> assessmentCriticalBanner(const CbdeFormSchema& schema, const CbdeFormResponse& response) {
    const auto failed = schema.criticalFailures(response.toJson());
    if (failed.empty()) return std::nullopt;
    std::string text = failed.size() == 1 ? "Sign-off disabled: a critical item failed"
                                          : "Sign-off disabled: " + std::to_string(failed.size()) + " critical items failed";
    for (const auto& f : failed) text += "\n- " + f.label;
    text += "\nRecord this assessment as Needs work.";
    return text;
}

std::string assessmentOptionName(const CbdeFieldSchema& field, const std::string& option) {
    if (field.key != kCompetencySignoffKey) return option;
    if (option == "signed_off") return "Signed off";
    if (option == "needs_work") return "Needs work";
    if (option == "honors") return "Honors";
    return option;
}

std::string assessmentReferenceText(const CbdeFieldSchema& field, const Json& a) {
    if (a.is_null()) return "";
    if (a.is_boolean()) return a.get<bool>() ? "Yes" : "No";
    if (a.is_array()) {
        std::string out;
        for (const Json& e : a) out += (out.empty() ? "" : ", ") + (e.is_null() ? std::string("null") : formTextForm(e));
        return out;
    }
    if (a.is_number() && field.type == CbdeFieldType::likert5) {
        const long long v = static_cast<long long>(std::trunc(a.get<double>()));
        std::string out = std::to_string(v) + " / 5";
        if (field.scaleLabels.size() == 5 && v >= 1 && v <= 5) out += " (" + field.scaleLabels[v - 1] + ")";
        return out;
    }
    return formTextForm(a);
}

// -- the form --------------------------------------------------------------

struct DynamicAssessmentForm::Field {
    CbdeFieldSchema schema;
    Gtk::Box* box = nullptr;
    Gtk::Widget* input = nullptr;
    Gtk::Box* messageRow = nullptr;
    Gtk::Label* message = nullptr;
    Gtk::Label* banner = nullptr;
    Gtk::Label* epa = nullptr;
    Gtk::Label* readOnlyValue = nullptr;
    Gtk::Entry* entry = nullptr;
    platform::CountedTextView* counted = nullptr;
    Gtk::TextView* text = nullptr;
    Gtk::ComboBox* combo = nullptr;
    Glib::RefPtr<Gtk::ListStore> options;
    platform::FilterChips* chips = nullptr;
    Gtk::Switch* toggle = nullptr;
    Gtk::Button* date = nullptr;
    Gtk::Label* dateText = nullptr;
    // The five-point scale.
    Gtk::EventBox* scale = nullptr;
    Gtk::Box* scaleRow = nullptr;
    std::vector<Gtk::Button*> points;
    Gtk::Label* legend = nullptr;
    std::set<guint> keysDown;
    std::optional<int> shownRating;
    std::unique_ptr<platform::Tween> tween;
    std::string shownMessage;
    std::string shownBanner;
    std::optional<std::string> lastChoice;
};

DynamicAssessmentForm::DynamicAssessmentForm(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    set_name(params_.key.empty() ? "dynamic-assessment-form" : params_.key);
    schema_ = CbdeFormSchema::fromJson(params_.schema);
    if (params_.initialResponse) response_ = CbdeFormResponse::fromJson(*params_.initialResponse);
    build();
    if (drafting()) restoreDraft();
    show_all();
    restoreBar_.set_visible(restoring_);
    refreshEpaLabels();
    refresh();
}

DynamicAssessmentForm::~DynamicAssessmentForm() {
    saveTimer_.cancel();
    periodic_.cancel();
    // What was typed in the last second is not lost with the form.
    if (dirty_ && !abandoned_ && !submitting_) saveNow();
    lifetime_.end();
}

bool DynamicAssessmentForm::drafting() const {
    return params_.draftKey && !params_.draftKey->empty() && !params_.readOnly && params_.drafts != nullptr;
}

DynamicAssessmentForm::Field* DynamicAssessmentForm::fieldOf(const std::string& key) const {
    for (const auto& f : fields_)
        if (f->schema.key == key) return f.get();
    return nullptr;
}

Gtk::Widget* DynamicAssessmentForm::inputOf(const std::string& fieldKey) const {
    Field* f = fieldOf(fieldKey);
    return f ? f->input : nullptr;
}

Gtk::Widget* DynamicAssessmentForm::questionOf(const std::string& fieldKey) const {
    Field* f = fieldOf(fieldKey);
    return f ? f->box : nullptr;
}

std::optional<std::string> DynamicAssessmentForm::shownMessageOf(const std::string& fieldKey) const {
    Field* f = fieldOf(fieldKey);
    if (!f || f->shownMessage.empty()) return std::nullopt;
    return f->shownMessage;
}

std::optional<std::string> DynamicAssessmentForm::bannerText() const {
    for (const auto& f : fields_)
        if (f->banner && !f->shownBanner.empty()) return f->shownBanner;
    return std::nullopt;
}

bool DynamicAssessmentForm::optionEnabled(const std::string& fieldKey, const std::string& option) const {
    Field* f = fieldOf(fieldKey);
    if (!f || !f->options) return false;
    for (const auto& row : f->options->children())
        if (Glib::ustring(row[optionColumns().id]).raw() == option) return row[optionColumns().enabled];
    return false;
}

std::vector<Gtk::Widget*> DynamicAssessmentForm::scaleButtons(const std::string& fieldKey) const {
    std::vector<Gtk::Widget*> out;
    if (Field* f = fieldOf(fieldKey))
        for (auto* b : f->points) out.push_back(b);
    return out;
}

bool DynamicAssessmentForm::scaleInRow(const std::string& fieldKey) const {
    Field* f = fieldOf(fieldKey);
    return f && f->scaleRow && f->scaleRow->get_orientation() == Gtk::ORIENTATION_HORIZONTAL;
}

void DynamicAssessmentForm::build() {
    restoreBar_.set_name("assessment-draft-restoring");
    restoreBar_.set_pulse_step(0.2);
    restoreBar_.set_no_show_all(true);
    a11y::setName(restoreBar_, "Restoring your saved answers");
    pack_start(restoreBar_, Gtk::PACK_SHRINK);
    fieldsBox_.set_border_width(16);
    pack_start(fieldsBox_, Gtk::PACK_SHRINK);
    for (const CbdeFieldSchema& s : schema_.fields) {
        auto field = std::make_unique<Field>();
        field->schema = s;
        fieldsBox_.pack_start(*buildField(*field), Gtk::PACK_SHRINK);
        fields_.push_back(std::move(field));
    }
    showAnswers();
    if (params_.readOnly) return;
    submitRow_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    pack_end(submitRow_, Gtk::PACK_SHRINK);
    rebuildSubmit();
}

void DynamicAssessmentForm::rebuildSubmit() {
    if (params_.readOnly) return;
    if (submit_) {
        platform::discardChild(submitRow_, *submit_);
        submit_ = nullptr;
    }
    auto alive = lifetime_.token();
    std::function<void()> press;
    // Pressable while invalid: the press is what shows the messages.
    if (!restoring_ && !submitting_)
        press = [this, alive] {
            if (!alive) return;
            // The failure is the host's to show; the form keeps its answers.
            submit().onResult([](const std::monostate*, std::exception_ptr) {});
        };
    submit_ = Gtk::make_managed<MButton>(MButton::Params{.label = params_.submitLabel,
                                                         .onPressed = press,
                                                         .variant = MButtonVariant::primary,
                                                         .size = MButtonSize::large,
                                                         .loading = submitting_,
                                                         .expand = true,
                                                         .key = "assessment-submit"});
    submit_->set_size_request(-1, 56);
    submit_->set_margin_start(16);
    submit_->set_margin_end(16);
    submit_->set_margin_top(8);
    submit_->set_margin_bottom(8);
    submitRow_.pack_start(*submit_, Gtk::PACK_SHRINK);
    submit_->show_all();
}

Gtk::Widget* DynamicAssessmentForm::buildField(Field& f) {
    const CbdeFieldSchema& s = f.schema;
    f.box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    f.box->set_name("assessment-field-" + s.key);
    const bool marked = s.required || s.critical;
    const std::string label = s.label.empty() ? s.key : s.label;
    const std::string spoken = label + (marked ? ", required" : "");
    auto* labelRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->get_style_context()->add_class("cbde-question-label");
    std::string markup = Glib::Markup::escape_text(label);
    if (marked) markup += " <span foreground='#b3261e'>*</span>";
    title->set_markup(markup);
    labelRow->pack_start(*title, Gtk::PACK_SHRINK);
    if (s.critical) labelRow->pack_start(*Gtk::make_managed<CbdeCriticalBadge>(), Gtk::PACK_SHRINK);
    f.box->pack_start(*labelRow, Gtk::PACK_SHRINK);
    if (s.epaDomain && params_.epaLabelFor) {
        f.epa = formLabel("", "cbde-epa-line");
        f.epa->set_no_show_all(true);
        a11y::setKey(*f.epa, "cbde-field-epa-" + s.key);
        f.box->pack_start(*f.epa, Gtk::PACK_SHRINK);
    }
    if (params_.referenceResponse && params_.referenceResponse->is_object()) {
        auto ref = params_.referenceResponse->find(s.key);
        if (ref != params_.referenceResponse->end() && !ref->is_null()) {
            auto* line = Gtk::make_managed<Gtk::Label>();
            line->set_xalign(0);
            line->set_line_wrap(true);
            line->get_style_context()->add_class("cbde-reference-line");
            const bool failed = s.isCriticalFailure(&*ref);
            std::string value = Glib::Markup::escape_text(assessmentReferenceText(s, *ref));
            if (failed) value = "<span foreground='#b3261e'>" + value + "</span>";
            line->set_markup(Glib::Markup::escape_text(kReferenceCaption) + ": <b>" + value + "</b>");
            a11y::setKey(*line, "cbde-reference-" + s.key);
            f.box->pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    if (s.key == kCompetencySignoffKey && !params_.readOnly) {
        f.banner = formLabel("", "cbde-critical-banner");
        f.banner->set_no_show_all(true);
        a11y::setKey(*f.banner, "cbde-critical-signoff-block");
        a11y::setLiveRegion(*f.banner);
        f.box->pack_start(*f.banner, Gtk::PACK_SHRINK);
    }
    if (s.hint && !s.hint->empty()) f.box->pack_start(*formLabel(*s.hint, "dim-label"), Gtk::PACK_SHRINK);
    if (!s.type) {
        auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        notice->get_style_context()->add_class("cbde-unknown-type");
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-question-symbolic", Gtk::ICON_SIZE_BUTTON);
        notice->pack_start(*icon, Gtk::PACK_SHRINK);
        notice->pack_start(
            *formLabel("\"" + label + "\" can't be shown in this version. Update Quorvane to answer it."),
            Gtk::PACK_EXPAND_WIDGET);
        f.box->pack_start(*notice, Gtk::PACK_SHRINK);
    } else if (params_.readOnly) {
        buildReadOnly(f, *f.box);
    } else {
        buildEditor(f, *f.box);
    }
    f.messageRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    f.messageRow->set_no_show_all(true);
    auto* errorIcon = Gtk::make_managed<Gtk::Image>();
    errorIcon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_BUTTON);
    errorIcon->show();
    f.messageRow->pack_start(*errorIcon, Gtk::PACK_SHRINK);
    f.message = formLabel("", "error");
    f.message->set_name("assessment-field-error");
    f.message->show();
    f.messageRow->pack_start(*f.message, Gtk::PACK_EXPAND_WIDGET);
    a11y::setLiveRegion(*f.messageRow);
    f.box->pack_start(*f.messageRow, Gtk::PACK_SHRINK);
    a11y::setName(*f.box, spoken);
    if (s.hint && !s.hint->empty()) a11y::setDescription(*f.box, *s.hint);
    if (f.input && f.points.empty() && !f.chips) a11y::setName(*f.input, spoken);
    return f.box;
}

void DynamicAssessmentForm::buildReadOnly(Field& f, Gtk::Box& box) {
    f.readOnlyValue = formLabel("", "cbde-read-only-value");
    box.pack_start(*f.readOnlyValue, Gtk::PACK_SHRINK);
}

void DynamicAssessmentForm::buildEditor(Field& f, Gtk::Box& box) {
    const CbdeFieldSchema& s = f.schema;
    const std::string key = s.key;
    const std::string label = s.label.empty() ? s.key : s.label;
    switch (*s.type) {
        case CbdeFieldType::text:
        case CbdeFieldType::number: {
            f.entry = Gtk::make_managed<Gtk::Entry>();
            f.entry->set_activates_default(false);
            const bool number = *s.type == CbdeFieldType::number;
            if (number) {
                f.entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
                g_signal_connect(f.entry->gobj(), "insert-text", G_CALLBACK(formNumberInsert), nullptr);
            }
            f.entry->signal_changed().connect([this, &f, key, number] {
                if (showing_) return;
                const std::string t = f.entry->get_text();
                if (t.empty()) setAnswer(key, Json(nullptr));
                else setAnswer(key, number ? formNumberAnswer(t) : Json(t));
            });
            // The keyboard's action moves on to the next question.
            f.entry->signal_activate().connect([&f] {
                if (auto* top = f.entry->get_toplevel()) top->child_focus(Gtk::DIR_TAB_FORWARD);
            });
            f.input = f.entry;
            box.pack_start(*f.entry, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::longtext: {
            auto changed = [this, key](const std::string& t) {
                if (showing_) return;
                setAnswer(key, t.empty() ? Json(nullptr) : Json(t));
            };
            if (s.maxChars && *s.maxChars > 0) {
                f.counted = Gtk::make_managed<platform::CountedTextView>(
                    platform::CountedTextParams{.maxLength = static_cast<std::size_t>(*s.maxChars),
                                                .unit = platform::LengthUnit::utf16,
                                                .accessibleName = label,
                                                .onChanged = changed},
                    3, 8);
                f.text = &f.counted->view();
                box.pack_start(*f.counted, Gtk::PACK_SHRINK);
            } else {
                f.text = Gtk::make_managed<Gtk::TextView>();
                f.text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
                f.text->set_size_request(-1, 72);
                f.text->set_border_width(6);
                f.text->get_style_context()->add_class("assessment-longtext");
                f.text->get_buffer()->signal_changed().connect(
                    [&f, changed] { changed(f.text->get_buffer()->get_text().raw()); });
                auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
                scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                scroller->set_shadow_type(Gtk::SHADOW_IN);
                scroller->set_min_content_height(72);
                scroller->set_max_content_height(168);
                scroller->set_propagate_natural_height(true);
                scroller->add(*f.text);
                box.pack_start(*scroller, Gtk::PACK_SHRINK);
            }
            f.input = f.text;
            break;
        }
        case CbdeFieldType::select: {
            const auto& cols = optionColumns();
            f.options = Gtk::ListStore::create(cols);
            for (const std::string& o : s.options) {
                auto row = *f.options->append();
                row[cols.id] = o;
                row[cols.name] = assessmentOptionName(s, o);
                row[cols.enabled] = true;
            }
            f.combo = Gtk::make_managed<Gtk::ComboBox>();
            f.combo->set_model(f.options);
            f.combo->set_id_column(cols.id.index());
            auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
            f.combo->pack_start(*cell, true);
            f.combo->add_attribute(cell->property_text(), cols.name);
            f.combo->add_attribute(cell->property_sensitive(), cols.enabled);
            f.combo->set_hexpand(true);
            a11y::setKey(*f.combo, "cbde-select-" + key + "-0");
            f.combo->signal_changed().connect([this, &f, key] {
                if (showing_) return;
                const std::string id = f.combo->get_active_id();
                if (id.empty()) return;
                if (!optionEnabled(key, id)) {
                    // A disabled option cannot be chosen by keys either.
                    showAnswer(f);
                    return;
                }
                setAnswer(key, Json(id));
            });
            f.input = f.combo;
            box.pack_start(*f.combo, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::multiselect: {
            std::vector<platform::ChoiceOption> options;
            for (const std::string& o : s.options) options.push_back({.id = o, .label = o});
            f.chips = Gtk::make_managed<platform::FilterChips>(platform::FilterChips::Params{
                .options = options, .accessibleName = label, .onChanged = [this, &f, key](const std::vector<std::string>& ids) {
                    if (showing_) return;
                    // The answer keeps the order of choosing.
                    std::vector<std::string> now = response_.readStringList(key);
                    std::erase_if(now, [&](const std::string& o) { return std::find(ids.begin(), ids.end(), o) == ids.end(); });
                    for (const std::string& id : ids)
                        if (std::find(now.begin(), now.end(), id) == now.end()) now.push_back(id);
                    Json list = Json::array();
                    for (const auto& o : now) list.push_back(o);
                    setAnswer(key, list.empty() ? Json(nullptr) : list);
                    (void)f;
                }});
            f.input = f.chips;
            if (!s.options.empty())
                if (auto* first = f.chips->chip(s.options.front())) f.input = first;
            box.pack_start(*f.chips, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::likert5:
            buildScale(f, box);
            break;
        case CbdeFieldType::boolean: {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->pack_start(*formLabel(label), Gtk::PACK_EXPAND_WIDGET);
            f.toggle = Gtk::make_managed<Gtk::Switch>();
            f.toggle->set_valign(Gtk::ALIGN_CENTER);
            f.toggle->property_active().signal_changed().connect([this, &f, key] {
                if (showing_) return;
                setAnswer(key, Json(f.toggle->get_active()));
            });
            row->pack_end(*f.toggle, Gtk::PACK_SHRINK);
            f.input = f.toggle;
            box.pack_start(*row, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::date:
            buildDate(f, box);
            break;
    }
}

void DynamicAssessmentForm::buildScale(Field& f, Gtk::Box& box) {
    const CbdeFieldSchema& s = f.schema;
    const std::string key = s.key;
    f.scale = Gtk::make_managed<Gtk::EventBox>();
    f.scale->set_can_focus(true);
    f.scale->set_visible_window(false);
    f.scale->get_style_context()->add_class("cbde-scale");
    a11y::setKey(*f.scale, "cbde_likert_focus_" + key);
    f.scaleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    f.scale->add(*f.scaleRow);
    for (int point = 1; point <= 5; ++point) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_can_focus(false);
        button->set_size_request(48, 48);
        button->get_style_context()->add_class("cbde-scale-target");
        auto* circle = Gtk::make_managed<Gtk::Label>(std::to_string(point));
        circle->set_size_request(32, 32);
        circle->set_halign(Gtk::ALIGN_CENTER);
        circle->set_valign(Gtk::ALIGN_CENTER);
        circle->get_style_context()->add_class("cbde-scale-point");
        button->add(*circle);
        button->set_tooltip_text(formScaleName(s, point));
        button->signal_clicked().connect([this, key, point] {
            if (showing_) return;
            if (Field* field = fieldOf(key)) field->scale->grab_focus();
            setAnswer(key, Json(point));
        });
        f.points.push_back(button);
        f.scaleRow->pack_start(*button, Gtk::PACK_SHRINK);
    }
    f.scale->signal_key_release_event().connect([&f](GdkEventKey* e) {
        f.keysDown.erase(e->keyval);
        return false;
    });
    f.scale->signal_key_press_event().connect(
        [this, &f, key](GdkEventKey* e) {
            const guint k = e->keyval;
            int delta = 0;
            std::optional<int> digit;
            if (k == GDK_KEY_Left || k == GDK_KEY_Down) delta = -1;
            else if (k == GDK_KEY_Right || k == GDK_KEY_Up) delta = 1;
            else if (k >= GDK_KEY_1 && k <= GDK_KEY_5) digit = static_cast<int>(k - GDK_KEY_1) + 1;
            else return false;
            // A held key repeats its press: only the first one counts.
            if (!f.keysDown.insert(k).second) return true;
            int next = digit.value_or(0);
            if (!digit) next = std::clamp(formRating(response_, key).value_or(3) + delta, 1, 5);
            setAnswer(key, Json(next));
            return true;
        },
        false);
    // A row from 320 pixels times the text scale, else a column.
    f.scale->signal_size_allocate().connect([this, key](Gtk::Allocation& a) {
        const bool row = a.get_width() >= 320 * formTextScale();
        Field* field = fieldOf(key);
        if (!field || (field->scaleRow->get_orientation() == Gtk::ORIENTATION_HORIZONTAL) == row) return;
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive, key, row] {
            if (!alive) return;
            if (Field* again = fieldOf(key))
                again->scaleRow->set_orientation(row ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
        });
    });
    f.tween = std::make_unique<platform::Tween>();
    f.input = f.scale;
    box.pack_start(*f.scale, Gtk::PACK_SHRINK);
    if (s.scaleLabels.size() == 5) {
        f.legend = formLabel("", "dim-label");
        box.pack_start(*f.legend, Gtk::PACK_SHRINK);
    }
}

void DynamicAssessmentForm::buildDate(Field& f, Gtk::Box& box) {
    const std::string key = f.schema.key;
    f.date = Gtk::make_managed<Gtk::Button>();
    f.date->get_style_context()->add_class("cbde-date-box");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    f.dateText = formLabel("Select a date");
    row->pack_start(*f.dateText, Gtk::PACK_EXPAND_WIDGET);
    f.date->add(*row);
    auto alive = lifetime_.token();
    f.date->signal_clicked().connect([this, alive, key] {
        Field* field = fieldOf(key);
        if (!field) return;
        const platform::CivilDate today = platform::CivilDate::fromDateTime(platform::Clock::system().now());
        std::optional<platform::CivilDate> answered;
        if (auto text = response_.readString(key)) answered = platform::CivilDate::parse(*text);
        platform::DatePickerOptions options{.initialDate = answered.value_or(today),
                                            .firstDate = platform::CivilDate(today.year() - 10, 1, 1),
                                            .lastDate = platform::CivilDate(today.year() + 10, 1, 1)};
        auto picking = platform::showDatePicker(*field->date, options);
        picking.onResult([this, alive, key](const std::optional<platform::CivilDate>* day, std::exception_ptr) {
            if (!alive || !day || !*day) return;
            setAnswer(key, Json((*day)->toString()));
        });
    });
    f.input = f.date;
    box.pack_start(*f.date, Gtk::PACK_SHRINK);
}

void DynamicAssessmentForm::refreshEpaLabels() {
    for (auto& f : fields_) {
        if (!f->epa) continue;
        const std::string label = params_.epaLabelFor(*f->schema.epaDomain);
        f->epa->set_text(label.empty() ? "" : "EPA: " + label);
        f->epa->set_visible(!label.empty());
    }
}

void DynamicAssessmentForm::showAnswers() {
    for (auto& f : fields_) showAnswer(*f);
}

void DynamicAssessmentForm::showScale(Field& f, bool animate) {
    const auto rating = formRating(response_, f.schema.key);
    const std::string label = f.schema.label.empty() ? f.schema.key : f.schema.label;
    for (int point = 1; point <= 5; ++point) {
        auto* b = f.points[point - 1];
        const bool on = rating == point;
        auto ctx = b->get_child()->get_style_context();
        if (on) ctx->add_class("selected");
        else ctx->remove_class("selected");
        const std::string name = formScaleName(f.schema, point);
        a11y::setName(*b, label + ", " + name + ", " + std::to_string(point) + " of 5" + (on ? ", currently selected" : ""));
        a11y::setSelection(*b, true, on);
    }
    if (f.legend) {
        const auto& l = f.schema.scaleLabels;
        f.legend->set_text(rating && *rating >= 1 && *rating <= 5
                               ? std::to_string(*rating) + ": " + l[*rating - 1]
                               : "1: " + l[0] + "  ·  5: " + l[4]);
    }
    if (animate && rating && *rating >= 1 && *rating <= 5 && rating != f.shownRating) {
        Gtk::Widget* circle = f.points[*rating - 1]->get_child();
        auto alive = lifetime_.token();
        f.tween->start(platform::TweenOptions{.duration = kScaleChange,
                                              .curve = platform::Curve::easeOut,
                                              .reducedMotion = platform::reducedMotionFor(*this)},
                       [circle, alive](double t) {
                           if (alive) circle->set_opacity(0.4 + 0.6 * t);
                       })
            .ignore();
    }
    f.shownRating = rating;
}

void DynamicAssessmentForm::showAnswer(Field& f) {
    showing_ = true;
    const std::string& key = f.schema.key;
    const Json* a = response_.value(key);
    if (f.readOnlyValue) {
        std::string shown = "Not answered";
        switch (f.schema.type.value_or(CbdeFieldType::text)) {
            case CbdeFieldType::boolean:
                shown = response_.readBool(key).value_or(false) ? "Yes" : "No";
                break;
            case CbdeFieldType::multiselect: {
                std::string joined;
                for (const auto& o : response_.readStringList(key)) joined += (joined.empty() ? "" : ", ") + o;
                if (!joined.empty()) shown = joined;
                break;
            }
            case CbdeFieldType::likert5:
                if (auto r = response_.readInt(key)) {
                    shown = std::to_string(*r) + " / 5";
                    if (f.schema.scaleLabels.size() == 5 && *r >= 1 && *r <= 5)
                        shown += " · " + f.schema.scaleLabels[*r - 1];
                }
                break;
            case CbdeFieldType::select:
                if (auto t = response_.readString(key)) shown = assessmentOptionName(f.schema, *t);
                break;
            case CbdeFieldType::date:
                if (auto t = response_.readString(key))
                    if (auto d = platform::CivilDate::parse(*t)) shown = formDateText(*d);
                break;
            default:
                if (auto t = response_.readString(key)) shown = *t;
                break;
        }
        f.readOnlyValue->set_text(shown);
    }
    if (f.entry) {
        const std::string t = response_.readString(key).value_or("");
        if (f.entry->get_text() != t) f.entry->set_text(t);
    }
    if (f.text) {
        const std::string t = response_.readString(key).value_or("");
        if (f.counted) {
            if (f.counted->text() != t) f.counted->setText(t);
        } else if (f.text->get_buffer()->get_text() != t) {
            f.text->get_buffer()->set_text(t);
        }
    }
    if (f.combo) {
        const std::string t = a && a->is_string() ? a->get<std::string>() : "";
        const bool known = std::find(f.schema.options.begin(), f.schema.options.end(), t) != f.schema.options.end();
        // An answer that is no option shows as no choice (and stays answered).
        if (!known) f.combo->set_active(-1);
        else if (f.combo->get_active_id() != t) f.combo->set_active_id(t);
    }
    if (f.chips) f.chips->setSelected(response_.readStringList(key));
    if (f.toggle) {
        const bool on = response_.readBool(key).value_or(false);
        if (f.toggle->get_active() != on) f.toggle->set_active(on);
    }
    if (f.dateText) {
        std::optional<platform::CivilDate> d;
        if (auto t = response_.readString(key)) d = platform::CivilDate::parse(*t);
        f.dateText->set_text(d ? formDateText(*d) : "Select a date");
        a11y::setName(*f.date, (f.schema.label.empty() ? key : f.schema.label) + ", " +
                                   (d ? formDateText(*d) : std::string("Select a date")));
    }
    if (f.scale) showScale(f, true);
    showing_ = false;
}

// Messages, the banner, the disabled sign-off options.
void DynamicAssessmentForm::refresh() {
    errors_ = validateAssessment(schema_, response_, params_.readOnly);
    const bool failed = !schema_.criticalFailures(response_.toJson()).empty();
    for (auto& fp : fields_) {
        Field& f = *fp;
        const std::string& key = f.schema.key;
        std::string message;
        auto it = errors_.find(key);
        if (it != errors_.end() && (messagesShown_ || it->second == kSignoffBlockedMessage)) message = it->second;
        if (message != f.shownMessage) {
            f.shownMessage = message;
            f.message->set_text(message);
            f.messageRow->set_visible(!message.empty());
            if (!message.empty()) a11y::announce(*f.messageRow, message);
            Gtk::Widget* editor = f.entry ? static_cast<Gtk::Widget*>(f.entry)
                                  : f.text ? static_cast<Gtk::Widget*>(f.text)
                                  : f.combo ? static_cast<Gtk::Widget*>(f.combo)
                                            : nullptr;
            if (editor) {
                if (message.empty()) editor->get_style_context()->remove_class("error");
                else editor->get_style_context()->add_class("error");
            }
        }
        if (f.options && key == kCompetencySignoffKey) {
            const auto& cols = optionColumns();
            for (auto& row : f.options->children()) {
                const bool on = !failed || Glib::ustring(row[cols.id]).raw() == "needs_work";
                if (row[cols.enabled] != on) row[cols.enabled] = on;
            }
        }
        if (f.banner) {
            const std::string banner = assessmentCriticalBanner(schema_, response_).value_or("");
            if (banner != f.shownBanner) {
                f.shownBanner = banner;
                f.banner->set_text(banner);
                f.banner->set_visible(!banner.empty());
                if (!banner.empty()) a11y::announce(*f.banner, banner);
            }
        }
    }
}

void DynamicAssessmentForm::setAnswer(const std::string& key, Json value) {
    response_ = response_.setValue(key, std::move(value));
    if (Field* f = fieldOf(key)) showAnswer(*f);
    refresh();
    if (params_.onChanged) params_.onChanged(response_.toJson());
    if (drafting() && !abandoned_) {
        dirty_ = true;
        scheduleSave();
    }
}

void DynamicAssessmentForm::setInputEnabled(bool on) { fieldsBox_.set_sensitive(on); }

void DynamicAssessmentForm::restoreDraft() {
    restoring_ = true;
    setInputEnabled(false);
    restoreBar_.pulse();
    auto alive = lifetime_.token();
    auto store = params_.drafts;
    auto loading = store->loadDraft(*params_.draftKey);
    loading.onResult([this, alive, store](const std::optional<Json>* draft, std::exception_ptr) {
        if (!alive) return;
        if (draft && *draft && (*draft)->is_object() && !(*draft)->empty()) {
            Json merged = response_.toJson();
            for (const auto& [k, v] : (*draft)->items()) merged[k] = v;
            response_ = CbdeFormResponse::fromJson(merged);
        }
        restoring_ = false;
        restoreBar_.hide();
        showAnswers();
        refresh();
        setInputEnabled(true);
        rebuildSubmit();
        periodic_ = platform::EventLoop::current().postPeriodic(kSaveInterval, [this, alive] {
            if (alive && dirty_) saveNow();
        });
    });
}

void DynamicAssessmentForm::scheduleSave() {
    saveTimer_.cancel();
    auto alive = lifetime_.token();
    saveTimer_ = platform::EventLoop::current().postDelayed(kSaveDelay, [this, alive] {
        if (alive) saveNow();
    });
}

void DynamicAssessmentForm::abandonDraft() {
    abandoned_ = true;
    dirty_ = false;
    saveTimer_.cancel();
    periodic_.cancel();
}

void DynamicAssessmentForm::saveNow() {
    if (!drafting() || submitting_ || abandoned_) return;
    dirty_ = false;
    auto store = params_.drafts;
    // The store is held until its write ends, whatever happens to the form.
    store->saveDraft(*params_.draftKey, response_.toJson()).onResult([store](const std::monostate*, std::exception_ptr) {});
}

void DynamicAssessmentForm::flushDraft() {
    saveTimer_.cancel();
    if (dirty_) saveNow();
}

Future<void> DynamicAssessmentForm::submit() {
    if (submitting_ || restoring_ || params_.readOnly) co_return;
    messagesShown_ = true;
    refresh();
    if (!errors_.empty()) {
        for (auto& f : fields_)
            if (errors_.count(f->schema.key)) {
                // A yes/no switch takes no focus of its own here.
                if (f->input && !f->toggle) f->input->grab_focus();
                break;
            }
        co_return;
    }
    auto alive = lifetime_.token();
    // Kept here: the form may be gone when the answer comes.
    auto store = drafting() ? params_.drafts : nullptr;
    const std::string draftKey = params_.draftKey.value_or("");
    submitting_ = true;
    saveTimer_.cancel();
    rebuildSubmit();
    std::exception_ptr failure;
    try {
        auto sending = params_.onSubmit ? params_.onSubmit(response_.toJson()) : Future<void>::ready({});
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive) {
            submitting_ = false;
            // What was typed during the attempt is written now.
            if (drafting() && dirty_) saveNow();
            rebuildSubmit();
        }
        std::rethrow_exception(failure);
    }
    if (store) {
        auto clearing = store->clearDraft(draftKey);
        co_await std::move(clearing);
    }
    if (!alive) co_return;
    dirty_ = false;
    submitting_ = false;
    rebuildSubmit();
}

}  // namespace quorvane
