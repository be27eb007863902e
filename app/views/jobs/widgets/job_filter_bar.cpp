#include "app/views/jobs/widgets/job_filter_bar.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>

#include "app/views/jobs/providers/jobs_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {
namespace {

// The widget of that name at or below `w`.
Gtk::Widget* jobsNamed(Gtk::Widget* w, const std::string& name) {
    if (!w) return nullptr;
    if (w->get_name() == name) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Widget* found = jobsNamed(child, name)) return found;
    return nullptr;
}

std::string textBelow(Gtk::Widget* w) {
    if (dynamic_cast<MIcon*>(w)) return "";
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) return l->get_text();
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) {
            std::string t = textBelow(child);
            if (!t.empty()) return t;
        }
    return "";
}

// One menu chip: `subject` names it while nothing is chosen.
Gtk::Widget* jobMenuChip(const char* key, const std::string& subject, const std::optional<std::string>& chosenText,
                         std::vector<platform::ChoiceOption> options, std::optional<std::string> chosen, bool offerAny,
                         bool alwaysSelected, std::function<void(const std::optional<std::string>&)> onChosen) {
    const std::string label = chosenText.value_or(subject);
    auto* chip = Gtk::make_managed<MMenuChip>(platform::MenuChip::Params{.label = label,
                                                                        .options = std::move(options),
                                                                        .chosen = std::move(chosen),
                                                                        .offerAny = offerAny,
                                                                        .alwaysSelected = alwaysSelected,
                                                                        .onChosen = std::move(onChosen)});
    a11y::setKey(*chip, key);
    a11y::setName(*chip, chosenText ? subject + ": " + *chosenText : subject);
    return chip;
}

}  // namespace

const std::vector<JobPosition>& JobFilterBar::specialties() {
    static const std::vector<JobPosition> list{
        JobPosition::generalDentist,         JobPosition::endodontist,
        JobPosition::oralSurgeon,            JobPosition::orthodontist,
        JobPosition::pediatricDentist,       JobPosition::periodontist,
        JobPosition::prosthodontist,         JobPosition::dentalAnesthesiologist,
        JobPosition::oralMedicineSpecialist, JobPosition::oralPathologist,
        JobPosition::oralRadiologist,        JobPosition::dentalPublicHealthSpecialist,
        JobPosition::orofacialPainSpecialist};
    return list;
}

const std::vector<std::string>& JobFilterBar::stateCodes() {
    static const std::vector<std::string> codes{
        "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA",
        "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR",
        "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "PR", "GU", "VI", "AS", "MP"};
    return codes;
}

const std::vector<int>& JobFilterBar::radii() {
    static const std::vector<int> list{10, 25, 50, 100, 250};
    return list;
}

bool JobFilterBar::anyChosen(const JobFilters& f) {
    return f.role || f.specialty || f.state || f.workplace || f.nearMe;
}

JobFilterBar::JobFilterBar(platform::ProviderContainer& container, std::optional<std::string> spaceId)
    : container_(container), spaceId_(std::move(spaceId)) {
    set_name("job-filter-bar");
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    set_propagate_natural_height(true);
    row_.set_margin_start(16);
    row_.set_margin_end(16);
    row_.set_margin_top(8);
    row_.set_margin_bottom(8);
    add(row_);
    a11y::setName(*this, "Filters");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, jobFiltersControllerProvider(spaceId_),
                                     [this, alive](const JobFilters& filters) {
                                         if (!alive) return;
                                         if (!rendered_) return render(filters);
                                         // Not from inside the control that chose: it goes with the old row.
                                         platform::EventLoop::current().post([this, alive, filters] {
                                             if (alive) render(filters);
                                         });
                                     });
}

JobFilterBar::~JobFilterBar() { lifetime_.end(); }

Gtk::Widget* JobFilterBar::control(const std::string& key) const {
    return jobsNamed(const_cast<Gtk::Box*>(&row_), key);
}

std::string JobFilterBar::labelOf(const std::string& key) const { return textBelow(control(key)); }

void JobFilterBar::apply(const JobFilters& next) {
    platform::notifier(container_, jobFiltersControllerProvider(spaceId_))->setState(next);
}

void JobFilterBar::render(const JobFilters& f) {
    // The keyboard stays on the control it was on.
    std::string focused;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()))
        if (Gtk::Widget* focus = top->get_focus(); focus && focus->is_ancestor(row_)) focused = focus->get_name();
    rendered_ = true;
    for (Gtk::Widget* child : row_.get_children()) platform::discardChild(row_, *child);

    using Options = std::vector<platform::ChoiceOption>;
    Options roles;
    for (JobRole r : JobRole::values()) roles.push_back({std::string(r.wire()), std::string(r.label())});
    row_.pack_start(*jobMenuChip(kRoleKey, "Role", f.role ? std::optional<std::string>(f.role->label()) : std::nullopt,
                                 roles, f.role ? std::optional<std::string>(f.role->wire()) : std::nullopt, true, false,
                                 [this, f](const std::optional<std::string>& id) {
                                     apply(f.copyWith([id] {
                                         return id ? std::optional<JobRole>(JobRole::fromWire(*id)) : std::nullopt;
                                     }));
                                 }),
                    Gtk::PACK_SHRINK);

    Options positions;
    for (JobPosition p : specialties()) positions.push_back({std::string(p.name()), std::string(p.label())});
    row_.pack_start(
        *jobMenuChip(kSpecialtyKey, "Specialty",
                     f.specialty ? std::optional<std::string>(f.specialty->label()) : std::nullopt, positions,
                     f.specialty ? std::optional<std::string>(f.specialty->name()) : std::nullopt, true, false,
                     [this, f](const std::optional<std::string>& id) {
                         apply(f.copyWith({}, [id] { return id ? JobPosition::tryParse(*id) : std::nullopt; }));
                     }),
        Gtk::PACK_SHRINK);

    Options states;
    for (const std::string& code : stateCodes()) states.push_back({code, code});
    row_.pack_start(*jobMenuChip(kStateKey, "State", f.state, states, f.state, true, false,
                                 [this, f](const std::optional<std::string>& id) {
                                     apply(f.copyWith({}, {}, [id] { return id; }));
                                 }),
                    Gtk::PACK_SHRINK);

    Options places;
    for (JobWorkplace w : JobWorkplace::values()) places.push_back({std::string(w.wire()), std::string(w.label())});
    row_.pack_start(
        *jobMenuChip(kWorkplaceKey, "Workplace",
                     f.workplace ? std::optional<std::string>(f.workplace->label()) : std::nullopt, places,
                     f.workplace ? std::optional<std::string>(f.workplace->wire()) : std::nullopt, true, false,
                     [this, f](const std::optional<std::string>& id) {
                         apply(f.copyWith({}, {}, {}, [id] {
                             return id ? std::optional<JobWorkplace>(JobWorkplace::fromWire(*id)) : std::nullopt;
                         }));
                     }),
        Gtk::PACK_SHRINK);

    const std::string miles = std::to_string(f.radiusMiles) + " mi";
    // The kit's filter chip, so it stands as tall as the menu chips beside it.
    auto* near = Gtk::make_managed<MFilterChips>(platform::FilterChips::Params{
        .options = {{"near", f.nearMe ? "Within " + miles : "Near me", "",
                     f.nearMe ? "Near me: within " + miles : "Near me"}},
        .selected = f.nearMe ? std::vector<std::string>{"near"} : std::vector<std::string>{},
        .accessibleName = "Distance",
        .onChanged = [this, f](const std::vector<std::string>& on) { apply(f.copyWith({}, {}, {}, {}, !on.empty())); }});
    near->set_valign(Gtk::ALIGN_CENTER);
    a11y::setKey(*near->chip("near"), kNearMeKey);
    row_.pack_start(*near, Gtk::PACK_SHRINK);

    if (f.nearMe) {
        Options radius;
        for (int r : radii()) radius.push_back({std::to_string(r), std::to_string(r) + " miles"});
        row_.pack_start(*jobMenuChip(kRadiusKey, "Radius", miles, radius, std::to_string(f.radiusMiles), false, true,
                                     [this, f](const std::optional<std::string>& id) {
                                         if (id) apply(f.copyWith({}, {}, {}, {}, {}, std::stoi(*id)));
                                     }),
                        Gtk::PACK_SHRINK);
    }
    if (anyChosen(f)) {
        auto* clear = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Clear",
            .onPressed =
                [this] {
                    auto alive = lifetime_.token();
                    platform::EventLoop::current().post([this, alive] {
                        if (alive) platform::notifier(container_, jobFiltersControllerProvider(spaceId_))->clear();
                    });
                },
            .variant = MButtonVariant::tertiary,
            .key = kClearKey});
        a11y::setName(*clear, "Clear filters");
        clear->set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(*clear, Gtk::PACK_SHRINK);
    }
    row_.show_all();
    if (!focused.empty()) {
        Gtk::Widget* again = control(focused);
        if (!again) again = control(kNearMeKey);
        if (again) again->grab_focus();
    }
}

}  // namespace quorvane
