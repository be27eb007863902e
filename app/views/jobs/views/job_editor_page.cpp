#include "app/views/jobs/views/job_editor_page.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include <charconv>
#include <memory>

#include "app/api/jobs/jobs_api.h"
#include "app/core/errors/log_ui_error.h"
#include "app/utils/digits_input_formatter.h"
#include "app/utils/unicode_text.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/job_detail_page.h"
#include "app/views/jobs/widgets/job_filter_bar.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_text_field.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/async/errors.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/selection_controls.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using State = JobEditorForm::_JobEditorFormState;

namespace {

std::optional<std::string> presentText(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    return value;
}

Json trimmedOrNull(const std::string& text) {
    std::string t = text::trim(text);
    return t.empty() ? Json(nullptr) : Json(std::move(t));
}

Gtk::Label* editorLabel(const std::string& text, const char* cls) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(cls);
    return label;
}

Gtk::Label* editorHeading(const std::string& text) {
    Gtk::Label* heading = editorLabel(text, "job-editor-heading");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    heading->set_margin_top(8);
    return heading;
}

// A drop-down under its caption; the caption names it.
Gtk::Box* editorDropDown(const std::string& caption, const std::string& key, const std::vector<std::string>& entries,
                         int active, Gtk::ComboBoxText*& out) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    Gtk::Label* label = editorLabel(caption, "job-editor-label");
    a11y::exclude(*label);
    column->pack_start(*label, Gtk::PACK_SHRINK);
    out = Gtk::make_managed<Gtk::ComboBoxText>();
    for (const std::string& e : entries) out->append(e);
    out->set_active(active);
    a11y::setKey(*out, key);
    column->pack_start(*out, Gtk::PACK_SHRINK);
    // Named once the button inside exists.
    out->signal_realize().connect([box = out, caption] { a11y::nameDropDown(*box, caption); });
    a11y::nameDropDown(*out, caption);
    return column;
}

template <class T, std::size_t N>
int indexIn(const std::array<T, N>& values, T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<int>(i);
    return 0;
}

}  // namespace

// ---- the state ----------------------------------------------------------------

State State::initState(const std::optional<JobListing>& listing, std::optional<std::string> spaceId,
                       std::optional<std::string> spaceName) {
    State s;
    s.spaceId = presentText(spaceId);
    s.spaceName = presentText(spaceName);
    if (!listing) return s;
    const JobListing& l = *listing;
    s.listing = l;
    s._title = l.title.value_or("");
    s._practice = l.practiceName.value_or("");
    s._city = l.city.value_or("");
    s._payMin = l.compensationMin ? std::to_string(*l.compensationMin) : "";
    s._payMax = l.compensationMax ? std::to_string(*l.compensationMax) : "";
    s._description = l.description;
    s._applyUrl = l.applyUrl.value_or("");
    s._role = l.role;
    s.specialty = l.specialty;
    s._workplace = l.workplace;
    s.stateCode = presentText(l.state);
    s._employment = l.employmentType;
    s._period = l.compensationPeriod.value_or(JobPayPeriod::year);
    s._apply = l.applyMethod;
    return s;
}

bool State::_isSolo() const {
    return listing ? !presentText(listing->spaceId) : !spaceId;
}

std::optional<std::int64_t> State::amountOf(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != ',') plain += c;
    plain = text::trim(plain);
    if (plain.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = plain.data() + plain.size();
    const auto [at, ec] = std::from_chars(plain.data(), end, value);
    if (ec != std::errc() || at != end) return std::nullopt;
    return value;
}

std::vector<std::pair<std::string, std::string>> State::problems() const {
    std::vector<std::pair<std::string, std::string>> out;
    const bool remote = _workplace == JobWorkplace::remote;
    if (_isSolo() && text::isBlank(_practice)) out.emplace_back("job-practice-name", "Add your practice name");
    if (!remote && text::isBlank(_city)) out.emplace_back("job-city", "Add a city");
    if (!remote && !stateCode) out.emplace_back("job-state", "Pick a state");
    const auto from = amountOf(_payMin);
    const auto to = amountOf(_payMax);
    if (from && to && *to < *from) out.emplace_back("job-pay-max", "Must be at least the \"from\" amount");
    if (text::codePointCount(text::trim(_description)) < 20)
        out.emplace_back("job-description", "Add at least a couple of sentences");
    // The same rule the listing's page opens a link by, so a saved link is
    // one its readers can follow.
    if (_apply == JobApplyMethod::external && !JobDetailPage::_applyLink(text::trim(_applyUrl)))
        out.emplace_back("job-apply-url", "Add a full web link starting with https://");
    return out;
}

Json State::_body() const {
    Json body = Json::object();
    body["title"] = trimmedOrNull(_title);
    if (_isSolo()) body["practiceName"] = trimmedOrNull(_practice);
    body["role"] = std::string(_role.wire());
    body["specialty"] = specialty ? Json(std::string(specialty->name())) : Json(nullptr);
    body["workplace"] = std::string(_workplace.wire());
    body["city"] = trimmedOrNull(_city);
    body["state"] = stateCode ? Json(*stateCode) : Json(nullptr);
    body["employmentType"] = std::string(_employment.wire());
    const auto from = amountOf(_payMin);
    const auto to = amountOf(_payMax);
    body["compensationMin"] = from ? Json(*from) : Json(nullptr);
    body["compensationMax"] = to ? Json(*to) : Json(nullptr);
    body["compensationPeriod"] = from || to ? Json(std::string(_period.wire())) : Json(nullptr);
    body["description"] = text::trim(_description);
    body["applyMethod"] = std::string(_apply.wire());
    const std::string link = text::trim(_applyUrl);
    body["applyUrl"] = _apply == JobApplyMethod::external && !link.empty() ? Json(link) : Json(nullptr);
    body["noPhiAttested"] = attested;
    if (!_isEdit()) {
        body["expiresInDays"] = expiry;
        if (spaceId) body["spaceId"] = *spaceId;
    }
    return body;
}

const std::vector<JobPosition>& JobEditorForm::specialties() { return JobFilterBar::specialties(); }
const std::vector<std::string>& JobEditorForm::stateCodes() { return JobFilterBar::stateCodes(); }
const std::vector<int>& JobEditorForm::expiries() {
    static const std::vector<int> days{14, 30, 60, 90};
    return days;
}

// ---- the form -------------------------------------------------------------------

JobEditorForm::JobEditorForm(platform::ProviderContainer& container, std::optional<JobListing> listing,
                             std::optional<std::string> spaceId, std::optional<std::string> spaceName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      state_(_JobEditorFormState::initState(listing, std::move(spaceId), std::move(spaceName))) {
    set_name("job-editor-form");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(16);
    set_margin_bottom(24);
    auto alive = lifetime_.token();
    auto changed = [this, alive] {
        if (alive) refresh();
    };
    // Messages live until the next submit; a field that loses the focus
    // shows the one it has.
    auto field = [this](InputField::Params params, const std::string& initial) {
        const std::string key = params.key;
        params.validator = [this, key](const std::string&) -> std::optional<std::string> {
            auto it = problems_.find(key);
            return it == problems_.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        auto* f = Gtk::make_managed<InputField>(std::move(params));
        if (!initial.empty()) f->setText(initial);
        a11y::setKey(f->input(), key);
        fields_[key] = f;
        controls_[key] = &f->input();
        return f;
    };

    if (state_.spaceName) pack_start(*editorHeading("Posting for " + *state_.spaceName), Gtk::PACK_SHRINK);
    if (state_._isSolo()) {
        pack_start(*field({.label = "Practice name",
                           .maxLength = 120,
                           .helperText = "Posting for your own practice. To post for a practice space, use the "
                                         "button on its page.",
                           .key = "job-practice-name"},
                          state_._practice),
                   Gtk::PACK_SHRINK);
    }
    pack_start(*field({.label = "Title (optional)",
                       .hint = "Associate dentist, 4 days a week",
                       .maxLength = 120,
                       .key = "job-title"},
                      state_._title),
               Gtk::PACK_SHRINK);

    std::vector<std::string> roles;
    for (JobRole r : JobRole::values()) roles.emplace_back(r.label());
    Gtk::ComboBoxText* role = nullptr;
    pack_start(*editorDropDown("Role", "job-role", roles, indexIn(JobRole::values(), state_._role), role),
               Gtk::PACK_SHRINK);
    role->signal_changed().connect([this, role, changed] {
        const int i = role->get_active_row_number();
        if (i >= 0) state_._role = JobRole::values()[static_cast<std::size_t>(i)];
        changed();
    });
    controls_["job-role"] = role;

    std::vector<std::string> specialtyEntries{"Any"};
    int specialtyAt = 0;
    for (std::size_t i = 0; i < specialties().size(); ++i) {
        specialtyEntries.emplace_back(specialties()[i].label());
        if (state_.specialty == specialties()[i]) specialtyAt = static_cast<int>(i) + 1;
    }
    Gtk::ComboBoxText* specialty = nullptr;
    pack_start(*editorDropDown("Specialty (optional)", "job-specialty", specialtyEntries, specialtyAt, specialty),
               Gtk::PACK_SHRINK);
    specialty->signal_changed().connect([this, specialty, changed] {
        const int i = specialty->get_active_row_number();
        state_.specialty = i > 0 ? std::optional<JobPosition>(specialties()[static_cast<std::size_t>(i) - 1])
                                 : std::nullopt;
        changed();
    });
    controls_["job-specialty"] = specialty;

    pack_start(*editorHeading("Where"), Gtk::PACK_SHRINK);
    platform::SegmentedControl::Params where;
    for (JobWorkplace w : JobWorkplace::values()) where.segments.push_back({std::string(w.wire()), std::string(w.label())});
    where.selected = std::string(state_._workplace.wire());
    where.accessibleName = "Workplace";
    where.onChanged = [this, changed](const std::string& id) {
        state_._workplace = JobWorkplace::fromWire(id);
        changed();
    };
    auto* workplace = Gtk::make_managed<MSegmentedControl>(std::move(where));
    workplace->set_halign(Gtk::ALIGN_START);
    a11y::setKey(*workplace, "job-workplace");
    controls_["job-workplace"] = workplace;
    pack_start(*workplace, Gtk::PACK_SHRINK);

    auto* place = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    place->pack_start(*field({.label = "City", .maxLength = 120, .key = "job-city"}, state_._city),
                      Gtk::PACK_EXPAND_WIDGET);
    int stateAt = -1;
    for (std::size_t i = 0; i < stateCodes().size(); ++i)
        if (state_.stateCode == stateCodes()[i]) stateAt = static_cast<int>(i);
    stateSlot_.pack_start(*editorDropDown("State", "job-state", stateCodes(), stateAt, stateBox_), Gtk::PACK_SHRINK);
    stateBox_->signal_changed().connect([this, changed] {
        const int i = stateBox_->get_active_row_number();
        state_.stateCode = i >= 0 ? std::optional<std::string>(stateCodes()[static_cast<std::size_t>(i)]) : std::nullopt;
        changed();
    });
    stateBox_->set_size_request(112, -1);
    // The message under the drop-down wraps in its width and takes the
    // look of a field's message.
    stateSlot_.set_hexpand(false);
    stateSlot_.set_size_request(112, -1);
    stateSlot_.get_style_context()->add_class("m-text-field");
    controls_["job-state"] = stateBox_;
    place->pack_start(stateSlot_, Gtk::PACK_SHRINK);
    pack_start(*place, Gtk::PACK_SHRINK);

    std::vector<std::string> employments;
    for (JobEmploymentType e : JobEmploymentType::values()) employments.emplace_back(e.label());
    Gtk::ComboBoxText* employment = nullptr;
    pack_start(*editorDropDown("Employment type", "job-employment", employments,
                               indexIn(JobEmploymentType::values(), state_._employment), employment),
               Gtk::PACK_SHRINK);
    employment->signal_changed().connect([this, employment, changed] {
        const int i = employment->get_active_row_number();
        if (i >= 0) state_._employment = JobEmploymentType::values()[static_cast<std::size_t>(i)];
        changed();
    });
    controls_["job-employment"] = employment;

    pack_start(*editorHeading("Pay (optional)"), Gtk::PACK_SHRINK);
    auto* pay = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto amount = [&](const char* label, const char* key, const std::string& initial) {
        InputField* f = field({.label = label,
                               .keyboardType = KeyboardType::number,
                               .prefixIcon = std::string("attach_money"),
                               .inputFormatters = {std::make_shared<DigitsInputFormatter>(kPayDigits)},
                               .key = key},
                              initial);
        pay->pack_start(*f, Gtk::PACK_EXPAND_WIDGET);
    };
    amount("From", "job-pay-min", state_._payMin);
    amount("To", "job-pay-max", state_._payMax);
    std::vector<std::string> periods;
    for (JobPayPeriod p : JobPayPeriod::values()) periods.push_back("per " + std::string(p.wire()));
    Gtk::ComboBoxText* period = nullptr;
    Gtk::Box* periodColumn =
        editorDropDown("Pay period", "job-pay-period", periods, indexIn(JobPayPeriod::values(), state_._period), period);
    periodColumn->set_valign(Gtk::ALIGN_START);
    pay->pack_start(*periodColumn, Gtk::PACK_SHRINK);
    period->signal_changed().connect([this, period, changed] {
        const int i = period->get_active_row_number();
        if (i >= 0) state_._period = JobPayPeriod::values()[static_cast<std::size_t>(i)];
        changed();
    });
    controls_["job-pay-period"] = period;
    pack_start(*pay, Gtk::PACK_SHRINK);

    pack_start(*field({.label = "Description",
                       .hint = "The role, schedule, team, and what makes the practice a good place to work.",
                       .keyboardType = KeyboardType::multiline,
                       .minLines = 5,
                       .maxLines = 12,
                       .maxLength = 5000,
                       .key = "job-description"},
                      state_._description),
               Gtk::PACK_SHRINK);

    pack_start(*editorHeading("How to apply"), Gtk::PACK_SHRINK);
    platform::SegmentedControl::Params how;
    how.segments = {{std::string(JobApplyMethod(JobApplyMethod::inApp).wire()), "I'm interested", "emblem-ok-symbolic"},
                    {std::string(JobApplyMethod(JobApplyMethod::external).wire()), "Our website", "send-to-symbolic"}};
    how.selected = std::string(state_._apply.wire());
    how.accessibleName = "How to apply";
    how.onChanged = [this, changed](const std::string& id) {
        state_._apply = JobApplyMethod::fromWire(id);
        changed();
    };
    auto* apply = Gtk::make_managed<MSegmentedControl>(std::move(how));
    apply->set_halign(Gtk::ALIGN_START);
    a11y::setKey(*apply, "job-apply-method");
    controls_["job-apply-method"] = apply;
    pack_start(*apply, Gtk::PACK_SHRINK);
    inAppNote_ = editorLabel("Clinicians tap \"I'm interested\" and you get a notification with their profile.",
                             "job-editor-note");
    inAppNote_->set_no_show_all(true);
    pack_start(*inAppNote_, Gtk::PACK_SHRINK);
    InputField* link = field({.label = "Application link",
                              .hint = "https://",
                              .keyboardType = KeyboardType::url,
                              .maxLength = 2000,
                              .key = "job-apply-url"},
                             state_._applyUrl);
    link->set_no_show_all(true);
    pack_start(*link, Gtk::PACK_SHRINK);

    if (!state_._isEdit()) {
        std::vector<std::string> days;
        int at = 0;
        for (std::size_t i = 0; i < expiries().size(); ++i) {
            days.push_back(std::to_string(expiries()[i]) + " days");
            if (expiries()[i] == state_.expiry) at = static_cast<int>(i);
        }
        Gtk::ComboBoxText* expiry = nullptr;
        pack_start(*editorDropDown("Keep it open for", "job-expiry", days, at, expiry), Gtk::PACK_SHRINK);
        expiry->signal_changed().connect([this, expiry, changed] {
            const int i = expiry->get_active_row_number();
            state_.expiry = i >= 0 ? expiries()[static_cast<std::size_t>(i)] : 30;
            changed();
        });
        controls_["job-expiry"] = expiry;
    }

    attest_ = Gtk::make_managed<Gtk::CheckButton>("This listing contains no patient information");
    a11y::setKey(*attest_, "job-no-phi");
    attest_->set_margin_top(8);
    attest_->signal_toggled().connect([this, changed] {
        state_.attested = attest_->get_active();
        changed();
    });
    controls_["job-no-phi"] = attest_;
    pack_start(*attest_, Gtk::PACK_SHRINK);

    error_ = editorLabel("", "job-editor-error");
    a11y::setKey(*error_, "job-editor-error");
    error_->set_no_show_all(true);
    pack_start(*error_, Gtk::PACK_SHRINK);

    show_all();
    refresh();
}

JobEditorForm::~JobEditorForm() { lifetime_.end(); }

Gtk::Widget* JobEditorForm::control(const std::string& key) const {
    auto it = controls_.find(key);
    if (it == controls_.end()) return key == "job-submit" ? submit_ : nullptr;
    return it->second;
}

InputField* JobEditorForm::field(const std::string& key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

std::optional<std::string> JobEditorForm::problemShown(const std::string& key) const {
    if (key == "job-state") {
        if (!stateProblem_) return std::nullopt;
        auto it = problems_.find(key);
        return it == problems_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    InputField* f = field(key);
    return f ? f->errorText() : std::nullopt;
}

void JobEditorForm::readControls() {
    auto textOf = [this](const char* key, std::string& into) {
        if (InputField* f = field(key)) into = f->text();
    };
    textOf("job-practice-name", state_._practice);
    textOf("job-title", state_._title);
    textOf("job-city", state_._city);
    textOf("job-pay-min", state_._payMin);
    textOf("job-pay-max", state_._payMax);
    textOf("job-description", state_._description);
    textOf("job-apply-url", state_._applyUrl);
}

void JobEditorForm::refresh() {
    const bool remote = state_._workplace == JobWorkplace::remote;
    if (InputField* city = field("job-city")) city->setLabel(remote ? "City (optional)" : "City");
    const bool external = state_._apply == JobApplyMethod::external;
    inAppNote_->set_visible(!external);
    if (InputField* link = field("job-apply-url")) {
        link->set_visible(external);
        if (external) link->show_all();
    }
    error_->set_text(state_.error.value_or(""));
    error_->set_visible(state_.error.has_value());
    // The button is rebuilt when whether it takes a press changes.
    if (submit_ && submitBusy_ == state_.submitting) return;
    submitBusy_ = state_.submitting;
    const std::string label = state_._isEdit() ? "Save changes" : "Post job";
    auto alive = lifetime_.token();
    std::function<void()> press;
    if (!state_.submitting)
        press = [this, alive] {
            if (alive) _submit();
        };
    auto* next = Gtk::make_managed<MButton>(MButton::Params{.label = label,
                                                           .onPressed = std::move(press),
                                                           .variant = MButtonVariant::primary,
                                                           .loading = state_.submitting,
                                                           .key = "job-submit"});
    a11y::setKey(*next, "job-submit");
    next->set_halign(Gtk::ALIGN_START);
    next->set_margin_top(4);
    Gtk::Widget* old = submit_;
    const bool hadFocus = old && old->has_focus();
    submit_ = next;
    pack_start(*next, Gtk::PACK_SHRINK);
    next->show_all();
    if (hadFocus) next->grab_focus();
    // Destroyed on the next turn: the press may have come from it.
    if (old) platform::discardChild(*this, *old);
}

void JobEditorForm::showProblems(const std::vector<std::pair<std::string, std::string>>& problems) {
    problems_.clear();
    for (const auto& [key, message] : problems) problems_.emplace(key, message);
    for (auto& [key, f] : fields_) f->validate();
    if (stateProblem_) {
        platform::discardChild(stateSlot_, *stateProblem_);
        stateProblem_ = nullptr;
    }
    if (auto it = problems_.find("job-state"); it != problems_.end()) {
        stateProblem_ = Gtk::make_managed<MFieldErrorLine>(it->second);
        stateSlot_.pack_start(*stateProblem_, Gtk::PACK_SHRINK);
        stateProblem_->show_all();
    }
}

void JobEditorForm::_submit() {
    if (state_.submitting) return;
    state_.error.reset();
    readControls();
    const auto problems = state_.problems();
    showProblems(problems);
    if (!problems.empty()) {
        refresh();
        return;
    }
    if (!state_.attested) {
        state_.error = kAttestMissing;
        refresh();
        return;
    }
    state_.submitting = true;
    refresh();
    pending_ = send(state_._body());
}

platform::Future<void> JobEditorForm::send(Json body) {
    auto alive = lifetime_.token();
    // The container outlives the form; the form may be gone at the answer.
    platform::ProviderContainer* container = &container_;
    const bool creating = !state_._isEdit();
    const std::string id = creating ? std::string() : state_.listing->id;
    std::shared_ptr<JobsApi> api = platform::read(container_, jobsApiProvider);
    std::optional<JobListing> saved;
    std::exception_ptr failure;
    try {
        auto request = creating ? api->createJob(std::move(body)) : api->updateJob(id, std::move(body));
        saved = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (saved) {
        platform::invalidate(*container, myJobsProvider);
        container->invalidate(jobDetailProvider(saved->id).def());
        if (!alive) co_return;
        state_.submitting = false;
        if (platform::Router* router = platform::routerOf(*this)) {
            // A new listing's page takes the form's place, so going back
            // does not return to the form.
            if (creating)
                router->pushReplacement(JobsPaths::detail(saved->id)).ignore();
            else
                router->pop();
            co_return;
        }
        refresh();
        co_return;
    }
    if (!alive) {
        if (failure && !platform::errorAs<JobsApiException>(failure)) logUiError(failure, "jobs.editor.submit");
        co_return;
    }
    if (const auto* board = platform::errorAs<JobsApiException>(failure)) {
        state_.error = board->message;
    } else {
        logUiError(failure, "jobs.editor.submit");
        state_.error = JobDetailPage::kTryAgain;
    }
    state_.submitting = false;
    refresh();
}

// ---- the page -------------------------------------------------------------------

JobEditorPage::_EditorScaffold::_EditorScaffold(Gtk::Widget& page, const std::string& title, Gtk::Widget& body)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    bar_ = Gtk::make_managed<PageBar>(title, PageBar::backOr(page, JobsPaths::browse()));
    a11y::setRole(bar_->title(), ATK_ROLE_HEADING);
    pack_start(*bar_, Gtk::PACK_SHRINK);
    auto* width = Gtk::make_managed<MPageWidth>(1200, &body);
    width->set_vexpand(true);
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
}

JobEditorPage::JobEditorPage(platform::ProviderContainer& container, std::optional<std::string> jobId,
                             std::optional<std::string> spaceId, std::optional<std::string> spaceName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), jobId_(presentText(jobId)) {
    set_name("job-editor-page");
    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack_.set_vexpand(true);
    stack_.add(*jobsSpinner("job-editor-loading", "Loading the listing"), "loading");
    stack_.add(messageSlot_, "message");
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("job-editor-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    formSlot_.set_valign(Gtk::ALIGN_START);
    scrolled->add(formSlot_);
    scroller_ = scrolled;
    stack_.add(*scrolled, "form");
    scaffold_ = Gtk::make_managed<_EditorScaffold>(*this, jobId_ ? "Edit listing" : "Post a job", stack_);
    pack_start(*scaffold_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    if (!jobId_) {
        form_ = Gtk::make_managed<JobEditorForm>(container_, std::nullopt, std::move(spaceId), std::move(spaceName));
        show(*form_, "form");
        return;
    }
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, jobDetailProvider(*jobId_), [this, alive](const auto&) {
        if (alive) scheduleRender();
    });
    render();
}

JobEditorPage::~JobEditorPage() { lifetime_.end(); }

void JobEditorPage::scheduleRender() { renders_.schedule(); }

void JobEditorPage::show(Gtk::Widget& child, const std::string& state) {
    Gtk::Box& slot = state == "form" ? formSlot_ : messageSlot_;
    jobsFillSlot(slot, child);
    // Tab scrolls the field it reaches into view.
    if (form_ && &child == form_) form_->set_focus_vadjustment(scroller_->get_vadjustment());
    message_ = state == "message" ? dynamic_cast<JobsMessage*>(&child) : nullptr;
    state_ = state;
    stack_.set_visible_child(state);
}

void JobEditorPage::render() {
    // Once the form shows, what the member typed is theirs: a reload of the
    // listing (after the save) does not rebuild it.
    if (form_) return;
    const auto v = platform::read(container_, jobDetailProvider(*jobId_));
    if (v.isLoading() || (!v.hasValue() && !v.hasError())) {
        state_ = "loading";
        stack_.set_visible_child("loading");
        return;
    }
    if (v.hasError()) {
        const JobsApiException* failure = platform::errorAs<JobsApiException>(v.error());
        if (failure && failure->status == 503) return show(*Gtk::make_managed<JobsUnavailableView>(), "message");
        return show(*Gtk::make_managed<JobsMessage>("error_outline", "We couldn't load this listing",
                                                    "Please try again."),
                    "message");
    }
    const JobListing& listing = *v.valueOrNull();
    if (!listing.viewerIsOwner)
        return show(*Gtk::make_managed<JobsMessage>("lock", "Only the poster can edit this listing",
                                                    "Or an admin of the space that posted it."),
                    "message");
    form_ = Gtk::make_managed<JobEditorForm>(container_, listing, std::nullopt, std::nullopt);
    show(*form_, "form");
}

}  // namespace quorvane
