#include "app/views/cbde/dean/competency_framework_page.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/switch.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "app/api/cbde_api.h"
#include "app/views/cbde/dean/cohort_dashboard_page.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/state_views.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pickers.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::CivilDate;
using platform::Future;

namespace {

constexpr const char* kFrameworkDot = " \u00b7 ";
constexpr int kFrameworkColumnWidth = 760;

std::string frameworkJoined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

Gtk::Label* frameworkLabel(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

std::optional<int> frameworkCount(const std::string& text) {
    const std::string t = platform::asciiTrim(text);
    if (t.empty()) return std::nullopt;
    int v = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// One line, digits only, at most four of them.
Gtk::Entry* numberField(const std::string& label, const std::string& text, bool enabled) {
    auto* e = Gtk::make_managed<Gtk::Entry>();
    e->set_max_length(4);
    e->set_width_chars(5);
    e->set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    e->set_text(text);
    e->set_sensitive(enabled);
    e->set_tooltip_text(label);
    e->signal_insert_text().connect(
        [e](const Glib::ustring& inserted, int*) {
            for (gunichar c : inserted)
                if (c < '0' || c > '9') {
                    e->signal_insert_text().emission_stop();
                    return;
                }
        },
        false);
    return e;
}

// A field with its label above it, in small text.
Gtk::Widget* labelled(const std::string& label, Gtk::Widget& field) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* l = frameworkLabel(label, "dean-muted");
    l->set_line_wrap(false);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    box->pack_start(field, Gtk::PACK_SHRINK);
    return box;
}

std::string frameworkTabTitle(FrameworkTab tab) {
    switch (tab) {
        case FrameworkTab::minimums: return "Minimums";
        case FrameworkTab::epaDomains: return "EPA domains";
        case FrameworkTab::milestones: return "Milestones";
        case FrameworkTab::exams: return "Exams";
    }
    return "Minimums";
}

}  // namespace

std::vector<DeanEpaDomain> frameworkAssignableEpa(const std::vector<DeanEpaDomain>& domains) {
    std::set<std::string> parents;
    for (const DeanEpaDomain& d : domains)
        if (!d.archived && d.parentId) parents.insert(*d.parentId);
    std::vector<DeanEpaDomain> out;
    for (const DeanEpaDomain& d : domains)
        if (!d.archived && d.id && !parents.count(*d.id)) out.push_back(d);
    return out;
}

std::vector<DeanTarget> frameworkMinimumTargets(const CompetencyFramework& framework, DeanPivot pivot) {
    if (pivot == DeanPivot::category) return framework.categories;
    std::vector<DeanTarget> out;
    for (const DeanEpaDomain& d : frameworkAssignableEpa(framework.epaDomains)) {
        DeanTarget t;
        t.id = *d.id;
        t.name = d.label();
        out.push_back(std::move(t));
    }
    return out;
}

FrameworkSave<DeanMinimum> frameworkMinimumsToSave(const CompetencyFramework& framework, DeanPivot pivot,
                                                    const std::optional<std::string>& courseId,
                                                    const std::vector<DeanTarget>& targets,
                                                    const std::vector<MinimumTexts>& texts) {
    FrameworkSave<DeanMinimum> out;
    std::set<std::string> rows;
    for (const DeanTarget& t : targets) {
        rows.insert(t.id);
        auto it = std::find_if(texts.begin(), texts.end(), [&](const MinimumTexts& m) { return m.targetId == t.id; });
        const std::string requiredText = it == texts.end() ? "" : platform::asciiTrim(it->required);
        const std::string examText = it == texts.end() ? "" : platform::asciiTrim(it->exams);
        const std::optional<int> required = frameworkCount(requiredText);
        const std::optional<int> exams = frameworkCount(examText);
        if (required && exams && *exams > *required) {
            out.error = t.name + ": exams cannot exceed the required count.";
            return out;
        }
        if (required) {
            out.list.push_back(DeanMinimum{pivot, t.id, courseId, *required, exams});
        } else if (!examText.empty()) {
            out.error = t.name + ": set a required count before an exam count.";
            return out;
        }
    }
    // The replace call would drop what no row shows.
    for (const DeanMinimum& m : framework.minimums)
        if (m.dimension == pivot && m.courseSpaceId == courseId && !rows.count(m.targetId)) out.list.push_back(m);
    return out;
}

std::vector<GroupedEpa> frameworkGroupedEpa(const std::vector<DeanEpaDomain>& domains) {
    auto byId = [&](const std::optional<std::string>& id) -> const DeanEpaDomain* {
        if (!id) return nullptr;
        for (const DeanEpaDomain& d : domains)
            if (d.id == id) return &d;
        return nullptr;
    };
    auto labelOf = [](const DeanEpaDomain& parent) {
        return parent.number ? "EPA " + *parent.number + ": " + parent.name : parent.name;
    };
    std::vector<GroupedEpa> out;
    for (const DeanEpaDomain& top : domains) {
        if (byId(top.parentId) != nullptr) continue;
        out.push_back({&top, std::nullopt});
        if (!top.id) continue;
        for (const DeanEpaDomain& child : domains)
            if (child.parentId == top.id && &child != &top) out.push_back({&child, labelOf(top)});
    }
    return out;
}

std::optional<std::string> frameworkEpaCaption(const DeanEpaDomain& domain,
                                               const std::optional<std::string>& parentLabel) {
    if (!parentLabel && !domain.number) return std::nullopt;
    std::vector<std::string> parts;
    if (!parentLabel) {
        parts.push_back("EPA " + *domain.number);
    } else {
        parts.push_back(domain.number ? "Nested EPA " + *domain.number : std::string("Nested EPA"));
        parts.push_back("under " + *parentLabel);
    }
    if (!domain.codaCodes.empty()) parts.push_back("CODA " + frameworkJoined(domain.codaCodes, ", "));
    return frameworkJoined(parts, kFrameworkDot);
}

std::string frameworkEpaFieldLabel(const DeanEpaDomain& domain, bool nested) {
    if (nested) return "Nested EPA";
    return domain.number ? "EPA" : "Domain";
}

FrameworkSave<DeanEpaDomain> frameworkEpaToSave(const std::vector<EpaDraft>& drafts) {
    FrameworkSave<DeanEpaDomain> out;
    for (const EpaDraft& d : drafts) {
        const std::string name = platform::asciiTrim(d.name);
        const std::string description = platform::asciiTrim(d.description);
        if (name.empty()) {
            if (d.id) {
                out.error = "Every domain needs a name.";
                return out;
            }
            continue;
        }
        DeanEpaDomain domain;
        domain.id = d.id;
        domain.name = name;
        if (!description.empty()) domain.description = description;
        domain.archived = d.archived;
        out.list.push_back(std::move(domain));
    }
    return out;
}

FrameworkSave<DeanMilestone> frameworkMilestonesToSave(const std::vector<MilestoneDraft>& drafts) {
    FrameworkSave<DeanMilestone> out;
    for (const MilestoneDraft& d : drafts) {
        const std::string name = platform::asciiTrim(d.name);
        if (name.empty()) {
            out.error = "Every period needs a name.";
            return out;
        }
        out.list.push_back(DeanMilestone{d.id, name, d.start, d.end});
    }
    return out;
}

MilestoneDraft frameworkProposedPeriod(const std::vector<MilestoneDraft>& drafts, CivilDate today) {
    const CivilDate base = drafts.empty() ? today : drafts.back().end.addDays(38);
    const CivilDate monday = base.addDays(1 - base.weekday());
    return MilestoneDraft{std::nullopt, "Milestone " + std::to_string(drafts.size() + 1), monday, monday.addDays(4)};
}

std::string frameworkDayText(const CivilDate& day) {
    return platform::formatDateSkeleton(platform::DateTime::local(day.year(), day.month(), day.day(), 12), "yMMMd");
}

std::vector<std::pair<std::string, std::vector<DeanAssignment>>> frameworkExamGroups(
    const CompetencyFramework& framework) {
    std::vector<std::pair<std::string, std::vector<DeanAssignment>>> out;
    std::vector<std::string> order;
    for (const DeanAssignment& a : framework.assignments) {
        auto at = std::find(order.begin(), order.end(), a.courseSpaceId);
        if (at == order.end()) {
            std::string heading = "Course";
            for (const DeanCourse& c : framework.courses)
                if (c.id == a.courseSpaceId) {
                    heading = c.name;
                    break;
                }
            order.push_back(a.courseSpaceId);
            out.push_back({heading, {}});
            at = order.end() - 1;
        }
        out[static_cast<std::size_t>(at - order.begin())].second.push_back(a);
    }
    return out;
}

// The tab shell.

FrameworkTabView::FrameworkTabView(platform::ProviderContainer& container, std::string schoolId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), schoolId_(std::move(schoolId)) {
    set_vexpand(true);
}

FrameworkTabView::~FrameworkTabView() { lifetime_.end(); }

void FrameworkTabView::shell(const std::string& intro, bool editable, Gtk::Widget& content, bool withSave) {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    save_ = nullptr;
    error_ = nullptr;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    column->pack_start(*frameworkLabel(intro), Gtk::PACK_SHRINK);
    if (!editable) {
        auto* note = frameworkLabel("Read only. School administrators can change this.", "dean-muted");
        note->set_name("framework-read-only");
        column->pack_start(*note, Gtk::PACK_SHRINK);
    }
    column->pack_start(content, Gtk::PACK_SHRINK);
    auto* limit = Gtk::make_managed<MPageWidth>(kFrameworkColumnWidth);
    limit->add(*column);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    scrolled->add(*limit);
    pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
    if (editable && withSave) {
        auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        bar->set_name("framework-save-bar");
        bar->get_style_context()->add_class("dean-save-bar");
        error_ = frameworkLabel(errorText_, "dean-error");
        error_->set_name("framework-save-error");
        a11y::setLiveRegion(*error_);
        bar->pack_start(*error_, Gtk::PACK_EXPAND_WIDGET);
        save_ = Gtk::make_managed<Gtk::Button>(saving_ ? "Saving\u2026" : "Save");
        save_->set_name("framework-save");
        save_->get_style_context()->add_class("suggested-action");
        save_->set_sensitive(!saving_);
        auto alive = lifetime_.token();
        save_->signal_clicked().connect([this, alive] {
            if (alive && !saving_) onSave();
        });
        bar->pack_start(*save_, Gtk::PACK_SHRINK);
        pack_start(*bar, Gtk::PACK_SHRINK);
    }
    show_all();
}

void FrameworkTabView::setError(std::string text) {
    errorText_ = std::move(text);
    if (error_) error_->set_text(errorText_);
}

void FrameworkTabView::snackbar(const std::string& text) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (host) host->showSnackbar({.message = text});
}

Future<void> FrameworkTabView::send(Future<void> sending, std::string done) {
    auto alive = lifetime_.token();
    saving_ = true;
    setError("");
    if (save_) {
        save_->set_label("Saving\u2026");
        save_->set_sensitive(false);
    }
    std::optional<std::string> refusal;
    try {
        co_await std::move(sending);
        container_.invalidate(competencyFrameworkProvider(schoolId_).def());
        if (alive) snackbar(done);
    } catch (const CbdeApiException& e) {
        refusal = deanRefusalText(e.status, e.error, "Couldn't save. Please try again.");
    } catch (...) {
        if (alive) {
            saving_ = false;
            if (save_) {
                save_->set_label("Save");
                save_->set_sensitive(true);
            }
        }
        throw;
    }
    if (!alive) co_return;
    if (refusal) setError(*refusal);
    saving_ = false;
    if (save_) {
        save_->set_label("Save");
        save_->set_sensitive(true);
    }
}

namespace {

// Minimum counts per target for the chosen pivot and course.
class MinimumsTab : public FrameworkTabView {
public:
    MinimumsTab(platform::ProviderContainer& c, std::string schoolId, const CompetencyFramework& f)
        : FrameworkTabView(c, std::move(schoolId)) {
        set_name("framework-minimums");
        setFramework(f);
    }

    void setFramework(const CompetencyFramework& f) override {
        framework_ = f;
        build();
    }

private:
    void build() {
        auto alive = lifetime_.token();
        const bool editable = framework_.canEdit;
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* pivot = Gtk::make_managed<platform::SegmentedControl>(platform::SegmentedControl::Params{
            .segments = {{.id = "category", .label = "Procedures"}, {.id = "epa", .label = "EPA domains"}},
            .selected = deanPivotWire(pivot_),
            .accessibleName = "Minimums for",
            .minHeight = 36,
            .onChanged = [this, alive](const std::string& id) {
                if (!alive) return;
                pivot_ = deanPivotFromWire(id);
                errorText_.clear();
                Glib::signal_idle().connect_once([this, alive] {
                    if (alive) build();
                });
            }});
        pivot->set_name("framework-pivot");
        const bool anyEpa = std::any_of(framework_.epaDomains.begin(), framework_.epaDomains.end(),
                                        [](const DeanEpaDomain& d) { return !d.archived; });
        pivot->segment("epa")->set_sensitive(anyEpa);
        controls->pack_start(*pivot, Gtk::PACK_SHRINK);
        auto* course = Gtk::make_managed<Gtk::ComboBoxText>();
        course->set_name("framework-course");
        a11y::nameDropDown(*course, "Course");
        course->append("School-wide (graduation)");
        std::vector<std::optional<std::string>> ids{std::nullopt};
        int active = 0;
        for (const DeanCourse& k : framework_.courses) {
            if (k.archived) continue;
            if (course_ == k.id) active = static_cast<int>(ids.size());
            course->append(k.name);
            ids.push_back(k.id);
        }
        if (active == 0) course_.reset();
        course->set_active(active);
        course->signal_changed().connect([this, alive, course, ids] {
            if (!alive) return;
            const int i = course->get_active_row_number();
            if (i < 0 || i >= static_cast<int>(ids.size()) || ids[static_cast<std::size_t>(i)] == course_) return;
            course_ = ids[static_cast<std::size_t>(i)];
            errorText_.clear();
            Glib::signal_idle().connect_once([this, alive] {
                if (alive) build();
            });
        });
        controls->pack_start(*course, Gtk::PACK_SHRINK);
        content->pack_start(*controls, Gtk::PACK_SHRINK);

        fields_.clear();
        targets_ = frameworkMinimumTargets(framework_, pivot_);
        const bool exams = framework_.features.assessmentKind;
        for (const DeanTarget& t : targets_) {
            const DeanMinimum* stored = nullptr;
            for (const DeanMinimum& m : framework_.minimums)
                if (m.dimension == pivot_ && m.courseSpaceId == course_ && m.targetId == t.id) stored = &m;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->set_name("framework-minimum-row");
            auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            names->pack_start(*frameworkLabel(t.name), Gtk::PACK_SHRINK);
            if (t.code) names->pack_start(*frameworkLabel(*t.code, "dean-muted"), Gtk::PACK_SHRINK);
            row->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
            auto* required =
                numberField("Required", stored ? std::to_string(stored->requiredCount) : "", editable);
            required->set_name("framework-required");
            a11y::setName(*required, "Required, " + t.name);
            row->pack_start(*labelled("Required", *required), Gtk::PACK_SHRINK);
            Gtk::Entry* exam = nullptr;
            if (exams) {
                exam = numberField("of which exams",
                                   stored && stored->requiredExamCount ? std::to_string(*stored->requiredExamCount) : "",
                                   editable);
                exam->set_name("framework-exams");
                a11y::setName(*exam, "of which exams, " + t.name);
                row->pack_start(*labelled("of which exams", *exam), Gtk::PACK_SHRINK);
            }
            fields_.push_back({t.id, required, exam});
            content->pack_start(*row, Gtk::PACK_SHRINK);
        }
        shell("Minimums are optional. Leave a field blank to track counts without a requirement. Course targets "
              "are cumulative: what a student should have by the end of that course.",
              editable, *content, true);
    }

    void onSave() override {
        std::vector<MinimumTexts> texts;
        for (const Field& f : fields_)
            texts.push_back({f.targetId, f.required->get_text(), f.exams ? std::string(f.exams->get_text()) : ""});
        FrameworkSave<DeanMinimum> check = frameworkMinimumsToSave(framework_, pivot_, course_, targets_, texts);
        if (check.error) {
            setError(*check.error);
            return;
        }
        auto api = platform::read(container_, cbdeDeanApiProvider);
        send(api->putMinimums(schoolId_, course_, pivot_, std::move(check.list)), "Minimums saved").ignore();
    }

    struct Field {
        std::string targetId;
        Gtk::Entry* required;
        Gtk::Entry* exams;
    };
    CompetencyFramework framework_;
    DeanPivot pivot_ = DeanPivot::category;
    std::optional<std::string> course_;
    std::vector<DeanTarget> targets_;
    std::vector<Field> fields_;
};

// Which assignments are competency exams, one change at a time.
class ExamsTab : public FrameworkTabView {
public:
    ExamsTab(platform::ProviderContainer& c, std::string schoolId, const CompetencyFramework& f)
        : FrameworkTabView(c, std::move(schoolId)) {
        set_name("framework-exams-tab");
        setFramework(f);
    }

    void setFramework(const CompetencyFramework& f) override {
        framework_ = f;
        build();
    }

private:
    bool current(const DeanAssignment& a) const {
        auto it = overrides_.find(a.id);
        return it == overrides_.end() ? a.isExam : it->second;
    }

    void build() {
        auto alive = lifetime_.token();
        rows_.clear();
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        if (!framework_.features.assessmentKind) {
            for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
            auto* notice = frameworkLabel("Practice vs competency-exam tracking is not turned on for this school yet.");
            notice->set_name("framework-exams-off");
            notice->set_justify(Gtk::JUSTIFY_CENTER);
            notice->set_xalign(0.5);
            notice->set_margin_top(48);
            notice->set_margin_start(48);
            notice->set_margin_end(48);
            pack_start(*notice, Gtk::PACK_SHRINK);
            show_all();
            return;
        }
        if (framework_.assignments.empty()) {
            content->pack_start(
                *Gtk::make_managed<MEmptyState>(MEmptyState::Params{.title = "No course assignments yet.", .compact = true}),
                Gtk::PACK_SHRINK);
        }
        for (const auto& [heading, assignments] : frameworkExamGroups(framework_)) {
            auto* h = frameworkLabel(heading, "dean-group-heading");
            h->set_name("framework-exam-course");
            content->pack_start(*h, Gtk::PACK_SHRINK);
            for (const DeanAssignment& a : assignments) {
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                row->set_name("framework-exam-row");
                auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
                text->pack_start(*frameworkLabel(a.name), Gtk::PACK_SHRINK);
                auto* sub = frameworkLabel("", "dean-muted");
                text->pack_start(*sub, Gtk::PACK_SHRINK);
                row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
                auto* sw = Gtk::make_managed<Gtk::Switch>();
                sw->set_name("framework-exam-switch");
                sw->set_valign(Gtk::ALIGN_CENTER);
                a11y::setName(*sw, "Competency exam: " + a.name);
                row->pack_start(*sw, Gtk::PACK_SHRINK);
                rows_[a.id] = {sw, sub};
                const DeanAssignment copy = a;
                sw->property_active().signal_changed().connect([this, alive, copy, sw] {
                    if (!alive || filling_ || sw->get_active() == current(copy)) return;
                    toggle(copy, sw->get_active()).ignore();
                });
                content->pack_start(*row, Gtk::PACK_SHRINK);
            }
        }
        shell("Mark the assignments that are summative competency exams. Their sign-offs count toward exam "
              "minimums; everything else is practice. Course faculty can change their own courses.",
              framework_.canEdit, *content, false);
        for (const DeanAssignment& a : framework_.assignments) reflect(a);
    }

    void reflect(const DeanAssignment& a) {
        auto it = rows_.find(a.id);
        if (it == rows_.end()) return;
        filling_ = true;
        it->second.first->set_active(current(a));
        it->second.first->set_sensitive(!inFlight_.count(a.id));
        it->second.second->set_text(current(a) ? "Competency exam" : "Practice");
        filling_ = false;
    }

    Future<void> toggle(DeanAssignment a, bool exam) {
        auto alive = lifetime_.token();
        overrides_[a.id] = exam;
        inFlight_.insert(a.id);
        reflect(a);
        std::optional<std::string> refusal;
        try {
            auto api = platform::read(container_, cbdeDeanApiProvider);
            auto sending = api->putAssessmentKind(a.id, a.courseSpaceId, exam);
            co_await std::move(sending);
        } catch (const CbdeApiException& e) {
            refusal = deanRefusalText(e.status, e.error, "Couldn't change the assignment. Please try again.");
        } catch (...) {
            if (alive) {
                inFlight_.erase(a.id);
                reflect(a);
            }
            throw;
        }
        if (!alive) co_return;
        if (refusal) {
            overrides_.erase(a.id);
            snackbar(*refusal);
        }
        inFlight_.erase(a.id);
        reflect(a);
    }

    CompetencyFramework framework_;
    std::map<std::string, bool> overrides_;
    std::set<std::string> inFlight_;
    std::map<std::string, std::pair<Gtk::Switch*, Gtk::Label*>> rows_;
    bool filling_ = false;
};

// The school's EPA domains, edited as a list.
class EpaTab : public FrameworkTabView {
public:
    EpaTab(platform::ProviderContainer& c, std::string schoolId, const CompetencyFramework& f)
        : FrameworkTabView(c, std::move(schoolId)) {
        set_name("framework-epa-tab");
        setFramework(f);
    }

    void setFramework(const CompetencyFramework& f) override {
        canEdit_ = f.canEdit;
        drafts_.clear();
        for (const GroupedEpa& g : frameworkGroupedEpa(f.epaDomains))
            drafts_.push_back({EpaDraft{g.domain->id, g.domain->name, g.domain->description.value_or(""),
                                        g.domain->archived},
                               *g.domain, g.parentLabel, nullptr, nullptr});
        build();
    }

private:
    struct Row {
        EpaDraft draft;
        DeanEpaDomain domain;
        std::optional<std::string> parentLabel;
        Gtk::Entry* name;
        Gtk::Entry* description;
    };

    void keepTyping() {
        for (Row& r : drafts_) {
            if (r.name) r.draft.name = r.name->get_text();
            if (r.description) r.draft.description = r.description->get_text();
        }
    }

    void build() {
        auto alive = lifetime_.token();
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        for (std::size_t i = 0; i < drafts_.size(); ++i) {
            Row& r = drafts_[i];
            const bool nested = r.parentLabel.has_value();
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            card->set_name("framework-epa-row");
            card->get_style_context()->add_class("dean-card");
            if (nested) card->set_margin_start(24);
            if (auto caption = frameworkEpaCaption(r.domain, r.parentLabel)) {
                auto* c = frameworkLabel(*caption, "dean-caption");
                c->set_name("framework-epa-caption");
                card->pack_start(*c, Gtk::PACK_SHRINK);
            }
            const bool enabled = canEdit_ && !r.draft.archived;
            const std::string label = frameworkEpaFieldLabel(r.domain, nested);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            r.name = Gtk::make_managed<Gtk::Entry>();
            r.name->set_name("framework-epa-name");
            r.name->set_placeholder_text(label);
            r.name->set_text(r.draft.name);
            r.name->set_sensitive(enabled);
            a11y::setName(*r.name, label);
            line->pack_start(*r.name, Gtk::PACK_EXPAND_WIDGET);
            if (canEdit_) {
                const char* action = !r.draft.id ? "Remove" : (r.draft.archived ? "Restore" : "Archive");
                auto* b = Gtk::make_managed<Gtk::Button>(action);
                b->set_name("framework-epa-action");
                b->set_relief(Gtk::RELIEF_NONE);
                a11y::setName(*b, std::string(action) + " " + (r.draft.name.empty() ? label : r.draft.name));
                b->signal_clicked().connect([this, alive, i] {
                    if (!alive || i >= drafts_.size()) return;
                    keepTyping();
                    if (!drafts_[i].draft.id)
                        drafts_.erase(drafts_.begin() + static_cast<std::ptrdiff_t>(i));
                    else
                        drafts_[i].draft.archived = !drafts_[i].draft.archived;
                    Glib::signal_idle().connect_once([this, alive] {
                        if (alive) build();
                    });
                });
                line->pack_start(*b, Gtk::PACK_SHRINK);
            }
            card->pack_start(*line, Gtk::PACK_SHRINK);
            r.description = Gtk::make_managed<Gtk::Entry>();
            r.description->set_name("framework-epa-description");
            r.description->set_placeholder_text("Description (optional)");
            r.description->set_text(r.draft.description);
            r.description->set_sensitive(enabled);
            a11y::setName(*r.description, "Description (optional)");
            card->pack_start(*r.description, Gtk::PACK_SHRINK);
            content->pack_start(*card, Gtk::PACK_SHRINK);
        }
        if (canEdit_) {
            auto* add = Gtk::make_managed<Gtk::Button>();
            add->set_name("framework-epa-add");
            auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
            face->pack_start(*icon, Gtk::PACK_SHRINK);
            face->pack_start(*Gtk::make_managed<Gtk::Label>("Add domain"), Gtk::PACK_SHRINK);
            add->add(*face);
            add->set_halign(Gtk::ALIGN_START);
            a11y::setName(*add, "Add domain");
            add->signal_clicked().connect([this, alive] {
                if (!alive) return;
                keepTyping();
                drafts_.push_back({EpaDraft{}, DeanEpaDomain{}, std::nullopt, nullptr, nullptr});
                Glib::signal_idle().connect_once([this, alive] {
                    if (alive) build();
                });
            });
            content->pack_start(*add, Gtk::PACK_SHRINK);
        }
        shell("Entrustable Professional Activity domains your school assesses competency against. Faculty tag "
              "assessed submissions with the domains they demonstrate; the dashboard and exports can group by them. "
              "Archiving hides a domain but keeps its history.",
              canEdit_, *content, true);
    }

    void onSave() override {
        keepTyping();
        std::vector<EpaDraft> drafts;
        for (const Row& r : drafts_) drafts.push_back(r.draft);
        FrameworkSave<DeanEpaDomain> check = frameworkEpaToSave(drafts);
        if (check.error) {
            setError(*check.error);
            return;
        }
        auto api = platform::read(container_, cbdeDeanApiProvider);
        send(api->putEpaDomains(schoolId_, std::move(check.list)), "EPA domains saved").ignore();
    }

    bool canEdit_ = false;
    std::vector<Row> drafts_;
};

// The school's Milestone periods, edited as a list of calendar dates.
class MilestonesTab : public FrameworkTabView {
public:
    MilestonesTab(platform::ProviderContainer& c, std::string schoolId, const CompetencyFramework& f)
        : FrameworkTabView(c, std::move(schoolId)) {
        set_name("framework-milestones-tab");
        setFramework(f);
    }

    void setFramework(const CompetencyFramework& f) override {
        canEdit_ = f.canEdit;
        rows_.clear();
        for (const DeanMilestone& m : f.milestonePeriods)
            rows_.push_back({MilestoneDraft{m.id, m.name, m.startsOn, m.endsOn}, nullptr});
        build();
    }

private:
    struct Row {
        MilestoneDraft draft;
        Gtk::Entry* name;
    };

    void keepTyping() {
        for (Row& r : rows_)
            if (r.name) r.draft.name = r.name->get_text();
    }

    void rebuildLater() {
        auto alive = lifetime_.token();
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) build();
        });
    }

    Future<void> pick(std::size_t i, Gtk::Widget* from) {
        auto alive = lifetime_.token();
        if (i >= rows_.size()) co_return;
        platform::DateRangePickerOptions o;
        o.initialRange = platform::DateRange{rows_[i].draft.start, rows_[i].draft.end};
        o.firstDate = CivilDate(2020, 1, 1);
        o.lastDate = CivilDate(2040, 1, 1);
        auto picking = platform::showDateRangePicker(*from, o);
        const std::optional<platform::DateRange> range = co_await std::move(picking);
        if (!alive || !range || i >= rows_.size()) co_return;
        keepTyping();
        rows_[i].draft.start = range->start;
        rows_[i].draft.end = range->end;
        build();
    }

    void build() {
        auto alive = lifetime_.token();
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            Row& r = rows_[i];
            auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            card->set_name("framework-milestone-row");
            card->get_style_context()->add_class("dean-card");
            r.name = Gtk::make_managed<Gtk::Entry>();
            r.name->set_name("framework-milestone-name");
            r.name->set_placeholder_text("Name");
            r.name->set_text(r.draft.name);
            r.name->set_sensitive(canEdit_);
            a11y::setName(*r.name, "Name");
            card->pack_start(*r.name, Gtk::PACK_EXPAND_WIDGET);
            const std::string range = frameworkDayText(r.draft.start) + " to " + frameworkDayText(r.draft.end);
            auto* dates = Gtk::make_managed<Gtk::Button>();
            dates->set_name("framework-milestone-range");
            auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("x-office-calendar-symbolic", Gtk::ICON_SIZE_BUTTON);
            face->pack_start(*icon, Gtk::PACK_SHRINK);
            face->pack_start(*Gtk::make_managed<Gtk::Label>(range), Gtk::PACK_SHRINK);
            dates->add(*face);
            dates->set_relief(Gtk::RELIEF_NONE);
            a11y::setName(*dates, "Dates: " + range);
            dates->signal_clicked().connect([this, alive, i, dates] {
                if (alive && canEdit_) pick(i, dates).ignore();
            });
            card->pack_start(*dates, Gtk::PACK_SHRINK);
            if (canEdit_) {
                auto* remove = Gtk::make_managed<Gtk::Button>();
                remove->set_name("framework-milestone-remove");
                remove->set_image_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_BUTTON);
                remove->set_relief(Gtk::RELIEF_NONE);
                remove->set_tooltip_text("Remove period");
                a11y::setName(*remove, "Remove period");
                remove->signal_clicked().connect([this, alive, i] {
                    if (!alive || i >= rows_.size()) return;
                    keepTyping();
                    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
                    rebuildLater();
                });
                card->pack_start(*remove, Gtk::PACK_SHRINK);
            }
            content->pack_start(*card, Gtk::PACK_SHRINK);
        }
        if (canEdit_) {
            auto* add = Gtk::make_managed<Gtk::Button>();
            add->set_name("framework-milestone-add");
            auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
            face->pack_start(*icon, Gtk::PACK_SHRINK);
            face->pack_start(*Gtk::make_managed<Gtk::Label>("Add period"), Gtk::PACK_SHRINK);
            add->add(*face);
            add->set_halign(Gtk::ALIGN_START);
            a11y::setName(*add, "Add period");
            add->signal_clicked().connect([this, alive] {
                if (!alive) return;
                keepTyping();
                std::vector<MilestoneDraft> drafts;
                for (const Row& r : rows_) drafts.push_back(r.draft);
                const CivilDate today =
                    CivilDate::fromDateTime(platform::read(container_, cohortDashboardClockProvider)->now());
                rows_.push_back({frameworkProposedPeriod(drafts, today), nullptr});
                rebuildLater();
            });
            content->pack_start(*add, Gtk::PACK_SHRINK);
        }
        shell("Assessment periods such as Milestone weeks. Sign-offs are grouped by the period their sign-off date "
              "falls in; periods may not overlap.",
              canEdit_, *content, true);
    }

    void onSave() override {
        keepTyping();
        std::vector<MilestoneDraft> drafts;
        for (const Row& r : rows_) drafts.push_back(r.draft);
        FrameworkSave<DeanMilestone> check = frameworkMilestonesToSave(drafts);
        if (check.error) {
            setError(*check.error);
            return;
        }
        auto api = platform::read(container_, cbdeDeanApiProvider);
        send(api->putMilestones(schoolId_, std::move(check.list)), "Milestone periods saved").ignore();
    }

    bool canEdit_ = false;
    std::vector<Row> rows_;
};

}  // namespace

// The page.

CompetencyFrameworkPage::CompetencyFrameworkPage(platform::ProviderContainer& container, std::string schoolId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), schoolId_(std::move(schoolId)) {
    set_name("competency-framework-page");
    set_hexpand(true);
    set_vexpand(true);
    pack_start(*PageBar::withBack("Competency framework", *this), Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    tabs_.set_name("framework-tabs");
    tabs_.get_style_context()->add_class("linked");
    for (FrameworkTab t : {FrameworkTab::minimums, FrameworkTab::epaDomains, FrameworkTab::milestones,
                           FrameworkTab::exams}) {
        auto* b = Gtk::make_managed<Gtk::RadioButton>(tabGroup_, frameworkTabTitle(t));
        b->set_mode(false);
        b->set_name("framework-tab");
        b->get_style_context()->add_class("framework-tab");
        a11y::setRole(*b, ATK_ROLE_PAGE_TAB);
        b->signal_toggled().connect([this, alive, t, b] {
            if (alive && b->get_active() && !switching_) showTab(t);
        });
        tabButtons_.push_back(b);
        tabs_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    auto* strip = Gtk::make_managed<Gtk::ScrolledWindow>();
    strip->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    strip->set_propagate_natural_height(true);
    tabs_.set_margin_start(16);
    tabs_.set_margin_end(16);
    tabs_.set_margin_top(4);
    tabs_.set_margin_bottom(4);
    strip->add(tabs_);
    pack_start(*strip, Gtk::PACK_SHRINK);
    frame_.set_name("framework-body");
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    framework_ = platform::listen(container_, competencyFrameworkProvider(schoolId_),
                                  [this](const auto*, const auto&) { render(); });
    show_all();
    render();
}

CompetencyFrameworkPage::~CompetencyFrameworkPage() {
    framework_.close();
    lifetime_.end();
}

Future<void> CompetencyFrameworkPage::open(Gtk::Widget& from, const std::string& schoolId) {
    platform::Router* router = platform::routerOf(from);
    if (router == nullptr) co_return;
    auto closed = router->pushNamed("cbde-competency-framework", {{"schoolId", schoolId}});
    co_await std::move(closed);
}

Gtk::RadioButton& CompetencyFrameworkPage::tabButton(FrameworkTab tab) {
    return *tabButtons_[static_cast<std::size_t>(tab)];
}

void CompetencyFrameworkPage::showTab(FrameworkTab tab) {
    // A tab's edits do not outlive it.
    tab_ = tab;
    switching_ = true;
    tabButton(tab).set_active(true);
    switching_ = false;
    if (view_) {
        platform::discardChild(frame_, *view_);
        view_ = nullptr;
    }
    render();
}

void CompetencyFrameworkPage::render() {
    const auto v = platform::read(container_, competencyFrameworkProvider(schoolId_));
    const CompetencyFramework* f = v.valueOrNull();
    if (f && view_ && v.isLoading()) return;
    for (Gtk::Widget* child : frame_.get_children())
        if (child != view_) platform::discardChild(frame_, *child);
    auto alive = lifetime_.token();
    if (v.hasError() && !v.isLoading()) {
        if (view_) platform::discardChild(frame_, *view_);
        view_ = nullptr;
        auto* error = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
            .title = "Couldn't load the competency framework.",
            .onRetry = [this, alive] {
                if (alive) container_.invalidate(competencyFrameworkProvider(schoolId_).def());
            }});
        error->set_name("framework-error");
        error->set_vexpand(true);
        frame_.pack_start(*error, Gtk::PACK_EXPAND_WIDGET);
        error->show_all();
        return;
    }
    if (!f) {
        auto* spinner = mLoadingSpinner("Loading the competency framework");
        spinner->set_name("framework-loading");
        spinner->set_vexpand(true);
        frame_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        spinner->show();
        return;
    }
    if (!f->features.competencyFramework) {
        if (view_) platform::discardChild(frame_, *view_);
        view_ = nullptr;
        auto* notice = frameworkLabel("The competency framework is not turned on for this school yet. Counts still "
                                      "show on the dashboard. Contact Quorvane support to enable it.");
        notice->set_name("framework-off");
        notice->set_justify(Gtk::JUSTIFY_CENTER);
        notice->set_xalign(0.5);
        notice->set_margin_top(48);
        notice->set_margin_start(48);
        notice->set_margin_end(48);
        frame_.pack_start(*notice, Gtk::PACK_SHRINK);
        notice->show();
        return;
    }
    if (view_) {
        view_->setFramework(*f);
        return;
    }
    switch (tab_) {
        case FrameworkTab::minimums: view_ = Gtk::make_managed<MinimumsTab>(container_, schoolId_, *f); break;
        case FrameworkTab::epaDomains: view_ = Gtk::make_managed<EpaTab>(container_, schoolId_, *f); break;
        case FrameworkTab::milestones: view_ = Gtk::make_managed<MilestonesTab>(container_, schoolId_, *f); break;
        case FrameworkTab::exams: view_ = Gtk::make_managed<ExamsTab>(container_, schoolId_, *f); break;
    }
    frame_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    view_->show();
}

}  // namespace quorvane
