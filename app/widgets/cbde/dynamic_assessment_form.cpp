#include "app/widgets/cbde/dynamic_assessment_form.h"

#include <glibmm/markup.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <cmath>
#include <cstdio>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/ui/discard_child.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

bool formAnswerEmpty(const Json* a) {
    if (a == nullptr || a->is_null()) return true;
    if (a->is_string()) return a->get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos;
    if (a->is_array()) return a->empty();
    return false;
}

bool formRequired(const CbdeFieldSchema& f) {
    auto it = f.raw.find("required");
    return it != f.raw.end() && it->is_boolean() && it->get<bool>();
}

std::string formNumberText(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return Json(v).dump();
}

std::optional<double> formNumberOf(const Json& raw, const char* key) {
    auto it = raw.find(key);
    if (it == raw.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

bool formIsDate(const std::string& s) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > days[m - 1]) return false;
    return !(m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

std::string formAnswerText(const Json& a) {
    if (a.is_string()) return a.get<std::string>();
    if (a.is_boolean()) return a.get<bool>() ? "Yes" : "No";
    if (a.is_array()) {
        std::string out;
        for (const Json& x : a) out += (out.empty() ? "" : ", ") + formAnswerText(x);
        return out;
    }
    if (a.is_null()) return "";
    return a.dump();
}

std::string formScaleWord(const CbdeFieldSchema& f, int point) {
    if (point >= 1 && point <= static_cast<int>(f.scaleLabels.size())) return f.scaleLabels[point - 1];
    return std::to_string(point);
}

}  // namespace

std::optional<std::string> assessmentFieldError(const CbdeFieldSchema& field, const Json* answer) {
    if (formAnswerEmpty(answer)) {
        if (formRequired(field)) return std::string("This field is required.");
        return std::nullopt;
    }
    if (!field.type) return std::nullopt;
    switch (*field.type) {
        case CbdeFieldType::number: {
            if (!answer->is_number()) return std::string("Enter a number.");
            const double v = answer->get<double>();
            if (auto min = formNumberOf(field.raw, "min"); min && v < *min)
                return "Enter a number of at least " + formNumberText(*min) + ".";
            if (auto max = formNumberOf(field.raw, "max"); max && v > *max)
                return "Enter a number of at most " + formNumberText(*max) + ".";
            return std::nullopt;
        }
        case CbdeFieldType::date:
            if (!answer->is_string() || !formIsDate(answer->get<std::string>()))
                return std::string("Enter a date as YYYY-MM-DD.");
            return std::nullopt;
        case CbdeFieldType::likert5:
            if (!answer->is_number_integer() || answer->get<int>() < 1 || answer->get<int>() > 5)
                return std::string("Choose a point on the scale.");
            return std::nullopt;
        case CbdeFieldType::select:
            if (!answer->is_string() || (!field.options.empty() &&
                                         std::find(field.options.begin(), field.options.end(),
                                                   answer->get<std::string>()) == field.options.end()))
                return std::string("Choose one of the options.");
            return std::nullopt;
        case CbdeFieldType::multiselect:
            if (!answer->is_array()) return std::string("Choose from the options.");
            return std::nullopt;
        case CbdeFieldType::boolean:
            if (!answer->is_boolean()) return std::string("Choose yes or no.");
            return std::nullopt;
        case CbdeFieldType::text:
        case CbdeFieldType::longtext: {
            if (!answer->is_string()) return std::string("Enter text.");
            if (auto max = formNumberOf(field.raw, "max_chars");
                max && Glib::ustring(answer->get<std::string>()).size() > static_cast<std::size_t>(*max))
                return "Keep it to " + std::to_string(static_cast<long>(*max)) + " characters.";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string assessmentOptionName(const CbdeFieldSchema& field, const std::string& option) {
    if (field.key != "competency_signoff") return option;
    if (option == "signed_off") return "Signed off";
    if (option == "needs_work") return "Needs work";
    if (option == "honors") return "Honors";
    return option;
}

struct DynamicAssessmentForm::Field {
    CbdeFieldSchema schema;
    Gtk::Widget* input = nullptr;
    Gtk::Label* error = nullptr;
    Gtk::Entry* entry = nullptr;
    Gtk::TextView* text = nullptr;
    Gtk::ComboBoxText* combo = nullptr;
    std::vector<Gtk::CheckButton*> checks;
    std::vector<Gtk::ToggleButton*> toggles;  // scale points, or yes and no
};

DynamicAssessmentForm::DynamicAssessmentForm(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), params_(std::move(params)) {
    set_name(params_.key.empty() ? "dynamic-assessment-form" : params_.key);
    schema_ = CbdeFormSchema::fromJson(params_.schema);
    if (params_.initialResponse && params_.initialResponse->is_object()) response_ = *params_.initialResponse;
    build();
    if (drafting()) restoreDraft();
    show_all();
    restoreBar_.set_visible(restoring_);
}

DynamicAssessmentForm::~DynamicAssessmentForm() {
    saveTimer_.cancel();
    periodic_.cancel();
    lifetime_.end();
}

bool DynamicAssessmentForm::drafting() const {
    return params_.draftKey && !params_.draftKey->empty() && !params_.readOnly && params_.drafts != nullptr;
}

Gtk::Widget* DynamicAssessmentForm::inputOf(const std::string& fieldKey) const {
    for (const auto& f : fields_)
        if (f->schema.key == fieldKey) return f->input;
    return nullptr;
}

void DynamicAssessmentForm::build() {
    restoreBar_.set_name("assessment-draft-restoring");
    restoreBar_.set_pulse_step(0.2);
    restoreBar_.set_no_show_all(true);
    a11y::setName(restoreBar_, "Restoring your saved answers");
    pack_start(restoreBar_, Gtk::PACK_SHRINK);
    pack_start(fieldsBox_, Gtk::PACK_SHRINK);
    for (const CbdeFieldSchema& s : schema_.fields) {
        auto field = std::make_unique<Field>();
        field->schema = s;
        fieldsBox_.pack_start(*buildField(*field), Gtk::PACK_SHRINK);
        fields_.push_back(std::move(field));
    }
    showAnswers();
    submitRow_.set_halign(Gtk::ALIGN_END);
    pack_start(submitRow_, Gtk::PACK_SHRINK);
    rebuildSubmit();
}

void DynamicAssessmentForm::rebuildSubmit() {
    if (submit_) {
        platform::discardChild(submitRow_, *submit_);
        submit_ = nullptr;
    }
    if (params_.readOnly) return;
    auto alive = lifetime_.token();
    std::function<void()> press;
    if (!restoring_ && !submitting_)
        press = [this, alive] {
            if (!alive) return;
            // The failure is the host's to show; the form keeps its answers.
            submit().onResult([](const std::monostate*, std::exception_ptr) {});
        };
    submit_ = Gtk::make_managed<MButton>(MButton::Params{.label = params_.submitLabel,
                                          .onPressed = press,
                                          .variant = MButtonVariant::primary,
                                          .loading = submitting_,
                                          .key = "assessment-submit"});
    submitRow_.pack_start(*submit_, Gtk::PACK_SHRINK);
    submit_->show_all();
}

Gtk::Widget* DynamicAssessmentForm::buildField(Field& f) {
    const CbdeFieldSchema& s = f.schema;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_name("assessment-field-" + s.key);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_xalign(0);
    title->set_line_wrap(true);
    std::string markup = "<b>" + Glib::Markup::escape_text(s.label.empty() ? s.key : s.label) + "</b>";
    std::string spoken = s.label.empty() ? s.key : s.label;
    if (formRequired(s)) {
        markup += " *";
        spoken += ", required";
    }
    if (s.critical) {
        markup += "  <span foreground='#b3261e'>Critical</span>";
        spoken += ", critical";
    }
    title->set_markup(markup);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    auto epa = s.raw.find("epa_code");
    if (epa != s.raw.end() && epa->is_string() && params_.epaLabelFor) {
        auto* tag = Gtk::make_managed<Gtk::Label>(params_.epaLabelFor(epa->get<std::string>()));
        tag->set_xalign(0);
        tag->get_style_context()->add_class("dim-label");
        box->pack_start(*tag, Gtk::PACK_SHRINK);
    }
    const std::string key = s.key;
    const CbdeFieldType type = s.type.value_or(CbdeFieldType::text);
    switch (type) {
        case CbdeFieldType::text:
        case CbdeFieldType::number:
        case CbdeFieldType::date: {
            f.entry = Gtk::make_managed<Gtk::Entry>();
            if (type == CbdeFieldType::date) f.entry->set_placeholder_text("YYYY-MM-DD");
            if (type == CbdeFieldType::number) f.entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
            f.entry->signal_changed().connect([this, &f, key, type] {
                if (showing_) return;
                const std::string t = f.entry->get_text();
                if (type != CbdeFieldType::number || t.empty()) {
                    setAnswer(key, t.empty() ? Json(nullptr) : Json(t));
                    return;
                }
                char* end = nullptr;
                const double v = std::strtod(t.c_str(), &end);
                if (end && *end == '\0' && std::isfinite(v)) {
                    if (v == std::floor(v) && std::fabs(v) < 1e15) setAnswer(key, Json(static_cast<long long>(v)));
                    else setAnswer(key, Json(v));
                } else {
                    setAnswer(key, Json(t));  // kept as typed; validation says what is wrong
                }
            });
            f.input = f.entry;
            box->pack_start(*f.entry, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::longtext: {
            f.text = Gtk::make_managed<Gtk::TextView>();
            f.text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            f.text->set_size_request(-1, 96);
            f.text->set_border_width(6);
            f.text->get_style_context()->add_class("assessment-longtext");
            f.text->get_buffer()->signal_changed().connect([this, &f, key] {
                if (showing_) return;
                const std::string t = f.text->get_buffer()->get_text();
                setAnswer(key, t.empty() ? Json(nullptr) : Json(t));
            });
            f.input = f.text;
            auto* frame = Gtk::make_managed<Gtk::Frame>();
            frame->add(*f.text);
            box->pack_start(*frame, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::select: {
            f.combo = Gtk::make_managed<Gtk::ComboBoxText>();
            for (const std::string& o : s.options) f.combo->append(o, assessmentOptionName(s, o));
            f.combo->signal_changed().connect([this, &f, key] {
                if (showing_) return;
                const std::string id = f.combo->get_active_id();
                setAnswer(key, id.empty() ? Json(nullptr) : Json(id));
            });
            f.input = f.combo;
            box->pack_start(*f.combo, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::multiselect: {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            for (const std::string& o : s.options) {
                auto* check = Gtk::make_managed<Gtk::CheckButton>(o);
                a11y::setName(*check, spoken + ": " + o);
                check->signal_toggled().connect([this, &f, key] {
                    if (showing_) return;
                    Json chosen = Json::array();
                    for (std::size_t i = 0; i < f.checks.size(); ++i)
                        if (f.checks[i]->get_active()) chosen.push_back(f.schema.options[i]);
                    setAnswer(key, chosen.empty() ? Json(nullptr) : chosen);
                });
                f.checks.push_back(check);
                column->pack_start(*check, Gtk::PACK_SHRINK);
            }
            f.input = f.checks.empty() ? static_cast<Gtk::Widget*>(column) : f.checks.front();
            box->pack_start(*column, Gtk::PACK_SHRINK);
            break;
        }
        case CbdeFieldType::likert5:
        case CbdeFieldType::boolean: {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            row->get_style_context()->add_class("segmented");
            const int count = type == CbdeFieldType::likert5 ? 5 : 2;
            for (int i = 0; i < count; ++i) {
                const std::string word = type == CbdeFieldType::likert5 ? formScaleWord(s, i + 1) : (i == 0 ? "Yes" : "No");
                auto* t = Gtk::make_managed<Gtk::ToggleButton>(word);
                a11y::setName(*t, spoken + ": " +
                                      (type == CbdeFieldType::likert5 && !s.scaleLabels.empty()
                                           ? std::to_string(i + 1) + ", " + word
                                           : word));
                t->signal_toggled().connect([this, &f, key, i, type] {
                    if (showing_) return;
                    Json value = type == CbdeFieldType::likert5 ? Json(i + 1) : Json(i == 0);
                    if (!f.toggles[i]->get_active()) value = nullptr;
                    setAnswer(key, value);
                    showAnswer(f);
                });
                f.toggles.push_back(t);
                row->pack_start(*t, Gtk::PACK_SHRINK);
            }
            f.input = f.toggles.front();
            box->pack_start(*row, Gtk::PACK_SHRINK);
            break;
        }
    }
    // Choice buttons carry the field's name in their own.
    if (f.input && f.toggles.empty() && f.checks.empty()) a11y::setName(*f.input, spoken);
    if (params_.referenceResponse) {
        auto ref = params_.referenceResponse->find(key);
        if (ref != params_.referenceResponse->end() && !ref->is_null()) {
            auto* r = Gtk::make_managed<Gtk::Label>("Reference: " + formAnswerText(*ref));
            r->set_xalign(0);
            r->set_line_wrap(true);
            r->get_style_context()->add_class("dim-label");
            box->pack_start(*r, Gtk::PACK_SHRINK);
        }
    }
    f.error = Gtk::make_managed<Gtk::Label>();
    f.error->set_name("assessment-field-error");
    f.error->set_xalign(0);
    f.error->get_style_context()->add_class("error");
    f.error->set_no_show_all(true);
    box->pack_start(*f.error, Gtk::PACK_SHRINK);
    if (params_.readOnly) box->set_sensitive(false);
    return box;
}

void DynamicAssessmentForm::showAnswers() {
    for (auto& f : fields_) showAnswer(*f);
}

void DynamicAssessmentForm::showAnswer(Field& f) {
    showing_ = true;
    auto it = response_.find(f.schema.key);
    const Json* a = it == response_.end() ? nullptr : &*it;
    if (f.entry) {
        const std::string t = a && !a->is_null() ? formAnswerText(*a) : "";
        if (f.entry->get_text() != t) f.entry->set_text(t);
    }
    if (f.text) {
        const std::string t = a && a->is_string() ? a->get<std::string>() : "";
        if (f.text->get_buffer()->get_text() != t) f.text->get_buffer()->set_text(t);
    }
    if (f.combo) {
        if (a && a->is_string()) f.combo->set_active_id(a->get<std::string>());
        else f.combo->set_active(-1);
    }
    for (std::size_t i = 0; i < f.checks.size(); ++i) {
        bool on = false;
        if (a && a->is_array())
            for (const Json& x : *a)
                if (x.is_string() && x.get<std::string>() == f.schema.options[i]) on = true;
        f.checks[i]->set_active(on);
    }
    for (std::size_t i = 0; i < f.toggles.size(); ++i) {
        bool on = false;
        if (a && f.schema.type == CbdeFieldType::likert5) on = a->is_number_integer() && a->get<int>() == int(i) + 1;
        else if (a && a->is_boolean()) on = a->get<bool>() == (i == 0);
        f.toggles[i]->set_active(on);
        a11y::setSelection(*f.toggles[i], true, on);
    }
    showing_ = false;
}

void DynamicAssessmentForm::setAnswer(const std::string& key, Json value) {
    if (value.is_null()) response_.erase(key);
    else response_[key] = std::move(value);
    // A field the member mends loses its error at once.
    if (errors_.erase(key) > 0)
        for (auto& f : fields_)
            if (f->schema.key == key) f->error->hide();
    if (params_.onChanged) params_.onChanged(response_);
    if (drafting() && !submitting_) {
        dirty_ = true;
        scheduleSave();
    }
}

void DynamicAssessmentForm::setInputEnabled(bool on) { fieldsBox_.set_sensitive(on && !params_.readOnly); }

void DynamicAssessmentForm::restoreDraft() {
    restoring_ = true;
    setInputEnabled(false);
    restoreBar_.pulse();
    auto alive = lifetime_.token();
    auto store = params_.drafts;
    auto loading = store->loadDraft(*params_.draftKey);
    loading.onResult([this, alive, store](const std::optional<Json>* draft, std::exception_ptr) {
        if (!alive) return;
        if (draft && *draft && (*draft)->is_object())
            for (const auto& [k, v] : (*draft)->items()) response_[k] = v;
        restoring_ = false;
        restoreBar_.hide();
        showAnswers();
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
    store->saveDraft(*params_.draftKey, response_).onResult([store](const std::monostate*, std::exception_ptr) {});
}

void DynamicAssessmentForm::flushDraft() {
    saveTimer_.cancel();
    if (dirty_) saveNow();
}

bool DynamicAssessmentForm::validate() {
    errors_.clear();
    Field* first = nullptr;
    for (auto& f : fields_) {
        auto it = response_.find(f->schema.key);
        auto e = assessmentFieldError(f->schema, it == response_.end() ? nullptr : &*it);
        if (e) {
            errors_[f->schema.key] = *e;
            f->error->set_text(*e);
            f->error->show();
            if (!first) first = f.get();
        } else {
            f->error->hide();
        }
    }
    if (first && first->input) first->input->grab_focus();
    return first == nullptr;
}

Future<void> DynamicAssessmentForm::submit() {
    if (submitting_ || restoring_ || params_.readOnly) co_return;
    if (!validate()) co_return;
    auto alive = lifetime_.token();
    // Kept here: the form may be gone when the answer comes.
    auto store = drafting() ? params_.drafts : nullptr;
    const std::string draftKey = params_.draftKey.value_or("");
    submitting_ = true;
    saveTimer_.cancel();
    rebuildSubmit();
    std::exception_ptr failure;
    try {
        auto sending = params_.onSubmit ? params_.onSubmit(response_) : Future<void>::ready({});
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive) {
            submitting_ = false;
            // What was typed during the attempt is written now.
            if (drafting()) saveNow();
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
    periodic_.cancel();
    submitting_ = false;
    rebuildSubmit();
}

}  // namespace quorvane
