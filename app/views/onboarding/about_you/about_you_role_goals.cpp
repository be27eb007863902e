#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <ctime>

#include "app/views/onboarding/about_you/about_you_choices.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_steps.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_chip.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

struct RoleRowSpec {
    ProfessionalRole role;
    const char* icon;
};

// The rows in declaration order of the roles.
const RoleRowSpec kRoleRows[] = {
    {ProfessionalRole::dentalStudent, "school_outlined"},
    {ProfessionalRole::resident, "badge_outlined"},
    {ProfessionalRole::generalDentist, "medical_services_outlined"},
    {ProfessionalRole::specialist, "star_outline_rounded"},
    {ProfessionalRole::hygienist, "clean_hands_outlined"},
    {ProfessionalRole::dentalAssistant, "volunteer_activism_outlined"},
    {ProfessionalRole::frontDesk, "support_agent_outlined"},
    {ProfessionalRole::officeManager, "business_center_outlined"},
    {ProfessionalRole::faculty, "menu_book_outlined"},
    {ProfessionalRole::practiceOwner, "storefront_outlined"},
};

const char* goalIcon(UserGoal goal) {
    switch (goal) {
        case UserGoal::ceLicense: return "workspace_premium_outlined";
        case UserGoal::myCertificates: return "verified_user_outlined";
        case UserGoal::secondOpinions: return "forum_outlined";
        case UserGoal::mentorship: return "diversity_3_outlined";
        case UserGoal::jobs: return "work_outline_rounded";
        case UserGoal::boardPrep: return "quiz_outlined";
        case UserGoal::referrals: return "call_made_rounded";
        case UserGoal::studyClub: return "groups_outlined";
        case UserGoal::practiceWebsite: return "language_rounded";
        case UserGoal::practiceCompliance: return "shield_outlined";
        case UserGoal::supplyCosts: return "shopping_bag_outlined";
        case UserGoal::insurance: return "receipt_long_outlined";
        case UserGoal::staffHr: return "badge_outlined";
    }
    return "flag_outlined";
}

int localYear() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts.tm_year + 1900;
}

// A drop-down over `years`, showing `chosen` only when it is one of them.
void showYear(Gtk::ComboBoxText& box, const std::vector<int>& years, std::optional<int> chosen) {
    int index = -1;
    if (chosen) {
        auto it = std::find(years.begin(), years.end(), *chosen);
        if (it != years.end()) index = static_cast<int>(it - years.begin());
    }
    if (box.get_active_row_number() != index) box.set_active(index);
}

Gtk::Label* fieldLabel(const std::string& text) {
    auto* label = aboutYouText(text, "about-you-field-label");
    label->set_margin_top(8);
    return label;
}

Gtk::Box* revealPanel(std::vector<Gtk::Widget*> contents) {
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    panel->set_margin_start(4);
    panel->set_margin_end(4);
    panel->set_margin_top(8);
    for (Gtk::Widget* w : contents) panel->pack_start(*w, Gtk::PACK_SHRINK);
    return panel;
}

}  // namespace

RoleStep::RoleStep(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    a11y::setKey(*this, "aboutYou.roleStep");
    const AboutYouState state = platform::read(container_, aboutYouControllerProvider);
    const int year = localYear();
    for (int y = year; y <= year + 6; ++y) {
        classYears_.push_back(y);
        classYear_.append("Class of " + std::to_string(y));
    }
    for (int y = year; y <= year + 5; ++y) {
        finishingYears_.push_back(y);
        finishingYear_.append(std::to_string(y));
    }
    for (const RoleRowSpec& spec : kRoleRows) {
        const ProfessionalRole role = spec.role;
        auto* row = Gtk::make_managed<AboutYouChoiceRow>(std::string(role.label()), spec.icon, state.has(role),
                                                         lifetime_.guard([this, role] { controller()->toggleRole(role); }));
        a11y::setKey(*row, "aboutYou.role." + std::string(role.token()));
        rows_.emplace_back(role, row);
        pack_start(*row, Gtk::PACK_SHRINK);
        Gtk::Widget* content = nullptr;
        if (role == ProfessionalRole::dentalStudent) content = studentPanel();
        else if (role == ProfessionalRole::resident) content = residentPanel();
        else if (role == ProfessionalRole::specialist) content = specialtyPanel();
        else if (role == ProfessionalRole::faculty) content = facultyPanel();
        if (content) {
            AboutYouReveal* r = reveal(*content);
            panels_[role.index()] = r;
            pack_start(*r, Gtk::PACK_SHRINK);
        }
        auto* gap = Gtk::make_managed<Gtk::Box>();
        gap->set_size_request(-1, 8);
        pack_start(*gap, Gtk::PACK_SHRINK);
    }
    npiReveal_ = reveal(*npiBody());
    pack_start(*npiReveal_, Gtk::PACK_SHRINK);
    show_all_children();
    npiChecking_.set_visible(false);
    platform::ProviderBinding::watch(*this, container_, aboutYouControllerProvider,
                                     lifetime_.guard([this](const AboutYouState& s) { update(s); }));
}

RoleStep::~RoleStep() { lifetime_.end(); }

std::shared_ptr<AboutYouController> RoleStep::controller() {
    return platform::notifier(container_, aboutYouControllerProvider);
}

AboutYouReveal* RoleStep::reveal(Gtk::Widget& content) { return Gtk::make_managed<AboutYouReveal>(content); }

AboutYouReveal::AboutYouReveal(Gtk::Widget& content) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), content_(&content) {
    size_ = Gtk::make_managed<platform::AnimatedSize>();
    content.set_valign(Gtk::ALIGN_START);
    size_->add(content);
    size_->setSize(platform::AnimatedSize::followChild, 0);
    pack_start(*size_, Gtk::PACK_SHRINK);
    size_->show_all();
    set_no_show_all(true);
    hide();
}

void AboutYouReveal::setRevealed(bool revealed) {
    if (revealed == revealed_) return;
    revealed_ = revealed;
    platform::TweenOptions options;
    options.duration = MMotion::of(*this, std::chrono::milliseconds(200));
    options.curve = platform::Curve::easeOutCubic;
    options.reducedMotion = options.duration.count() == 0;
    if (revealed) {
        show();
        content_->set_visible(true);
        // Open, it follows its content (a panel that grows as it is used).
        size_->openToChild(get_allocated_width(), options, [this, alive = lifetime_.token()] { return alive && revealed_; })
            .ignore();
        return;
    }
    auto done = size_->closeToNothing(options);
    done.then([this, alive = lifetime_.token()](platform::TweenEnd) {
        if (alive && !revealed_) hide();
    }).ignore();
}

Gtk::Widget* RoleStep::studentPanel() {
    const AboutYouState state = platform::read(container_, aboutYouControllerProvider);
    DentalSchoolSelectorCompact::Params p;
    p.label = "Dental school";
    p.initialSchool = state.school;
    p.initialSchoolId = state.schoolId;
    p.onSchoolSelected = lifetime_.guard([this](const DentalSchoolModel& school) { controller()->setSchool(school); });
    school_ = Gtk::make_managed<DentalSchoolSelectorCompact>(container_, std::move(p));
    a11y::setKey(classYear_, "aboutYou.classYear");
    nameAboutYouDropDown(classYear_, "Class year");
    classYear_.signal_changed().connect(lifetime_.guard([this] {
        const int i = classYear_.get_active_row_number();
        if (updating_ || i < 0) return;
        controller()->setClassYear(classYears_[static_cast<std::size_t>(i)]);
    }));
    return revealPanel({school_, fieldLabel("Class year"), &classYear_});
}

Gtk::Widget* RoleStep::residentPanel() {
    const AboutYouState state = platform::read(container_, aboutYouControllerProvider);
    residency_ = Gtk::make_managed<ResidencyProgramSelectorCompact>(
        state.residencyProgram,
        lifetime_.guard([this](ResidencyProgram programme) { controller()->setResidencyProgram(programme); }),
        "Residency program", std::nullopt);
    residency_->set_hexpand(true);
    nameAboutYouDropDown(finishingYear_, "Finishing year");
    finishingYear_.signal_changed().connect(lifetime_.guard([this] {
        const int i = finishingYear_.get_active_row_number();
        if (updating_ || i < 0) return;
        controller()->setResidencyYear(finishingYears_[static_cast<std::size_t>(i)]);
    }));
    return revealPanel({residency_, fieldLabel("Finishing year"), &finishingYear_});
}

Gtk::Widget* RoleStep::specialtyPanel() {
    std::vector<platform::ChoiceOption> options;
    for (JobPosition p : JobPosition::specialists()) options.push_back({std::string(p.name()), std::string(p.label())});
    const AboutYouState state = platform::read(container_, aboutYouControllerProvider);
    std::optional<std::string> selected;
    if (state.specialty) selected = std::string(state.specialty->name());
    specialties_ = Gtk::make_managed<MChoiceChips>(platform::ChoiceChips::Params{
        .options = options,
        .selected = selected,
        .allowClear = true,
        .accessibleName = "Which one?",
        .onChanged = lifetime_.guard([this](const std::optional<std::string>& id) {
            if (updating_) return;
            std::optional<JobPosition> chosen;
            if (id)
                for (JobPosition p : JobPosition::specialists())
                    if (p.name() == *id) chosen = p;
            controller()->setSpecialty(chosen);
        })});
    specialties_->get_style_context()->add_class("about-you-specialties");
    for (const auto& o : options)
        // The kit chip keeps its own accessible: the key is its widget name.
        if (auto* chip = specialties_->chip(o.id)) chip->set_name("aboutYou.specialty." + o.id);
    return revealPanel({Gtk::make_managed<AboutYouLabel>("Which one?"), specialties_});
}

Gtk::Widget* RoleStep::facultyPanel() {
    const AboutYouState state = platform::read(container_, aboutYouControllerProvider);
    DentalSchoolSelectorCompact::Params p;
    p.label = "Where do you teach?";
    p.initialSchoolId = state.facultySchoolId;
    p.onSchoolSelected = lifetime_.guard([this](const DentalSchoolModel& school) { controller()->setFacultySchool(school); });
    facultySchool_ = Gtk::make_managed<DentalSchoolSelectorCompact>(container_, std::move(p));
    return revealPanel({facultySchool_});
}

Gtk::Widget* RoleStep::npiBody() {
    a11y::setKey(npi_, "aboutYou.npiField");
    a11y::setName(npi_, "Your NPI (optional)");
    npi_.set_placeholder_text("10 digits");
    npi_.set_max_length(10);
    npi_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    // Digits only: anything else typed or pasted is refused.
    npi_.signal_insert_text().connect(
        [this](const Glib::ustring& text, int*) {
            for (gunichar c : text)
                if (c < '0' || c > '9') {
                    npi_.signal_insert_text().emission_stop();
                    return;
                }
        },
        false);
    npi_.signal_changed().connect(lifetime_.guard([this] {
        if (updating_) return;
        controller()->checkNpi(npi_.get_text()).ignore();
    }));
    npiChecking_.get_style_context()->add_class("about-you-thin-progress");
    npiChecking_.set_pulse_step(0.2);
    a11y::setName(npiChecking_, "Checking your NPI");
    npiIcon_ = Gtk::make_managed<MIcon>("check_circle", 18);
    a11y::exclude(*npiIcon_);
    npiText_.set_xalign(0);
    npiText_.set_line_wrap(true);
    npiText_.get_style_context()->add_class("about-you-text");
    a11y::setKey(npiText_, "aboutYou.npiStatus");
    a11y::setLiveRegion(npiText_);
    npiLine_.pack_start(*npiIcon_, Gtk::PACK_SHRINK);
    npiLine_.pack_start(npiText_, Gtk::PACK_EXPAND_WIDGET);
    npiLine_.set_no_show_all(true);
    return revealPanel({fieldLabel("Your NPI (optional)"), &npi_, &npiChecking_, &npiLine_});
}

AboutYouChoiceRow* RoleStep::roleRow(ProfessionalRole role) const {
    for (const auto& [r, row] : rows_)
        if (r == role) return row;
    return nullptr;
}

AboutYouReveal* RoleStep::panel(ProfessionalRole role) const {
    auto it = panels_.find(role.index());
    return it == panels_.end() ? nullptr : it->second;
}

void RoleStep::update(const AboutYouState& s) {
    updating_ = true;
    for (const auto& [role, row] : rows_) {
        row->setSelected(s.has(role));
        if (AboutYouReveal* r = panel(role)) r->setRevealed(s.has(role));
    }
    npiReveal_->setRevealed(s.asksNpi());
    showYear(classYear_, classYears_, s.classYear);
    showYear(finishingYear_, finishingYears_, s.residencyYear);
    if (residency_) {
        SearchableResidencyProgramSelector::Params p;
        p.selectedProgram = s.residencyProgram;
        p.onChanged = lifetime_.guard([this](ResidencyProgram programme) { controller()->setResidencyProgram(programme); });
        p.label = std::string("Residency program");
        p.compact = true;
        residency_->setParams(std::move(p));
    }
    if (specialties_) {
        std::optional<std::string> selected;
        if (s.specialty) selected = std::string(s.specialty->name());
        if (specialties_->selected() != selected) specialties_->setSelected(selected);
    }
    npiChecking_.set_visible(s.npi.status == NpiFieldStatus::checking);
    if (s.npi.status == NpiFieldStatus::checking) npiChecking_.pulse();
    const bool hasMessage = s.npi.message.has_value() && !s.npi.message->empty();
    npiText_.set_text(s.npi.message.value_or(""));
    npiLine_.set_visible(hasMessage);
    npiText_.set_visible(hasMessage);
    auto iconStyle = npiIcon_->get_style_context();
    iconStyle->remove_class("about-you-accent");
    iconStyle->remove_class("about-you-muted");
    if (s.npi.status == NpiFieldStatus::verified) {
        npiIcon_->setIcon("check_circle");
        iconStyle->add_class("about-you-accent");
        npiIcon_->set_visible(hasMessage);
    } else if (s.npi.status == NpiFieldStatus::nameMismatch || s.npi.status == NpiFieldStatus::problem) {
        npiIcon_->setIcon("info_outlined");
        iconStyle->add_class("about-you-muted");
        npiIcon_->set_visible(hasMessage);
    } else {
        npiIcon_->set_visible(false);
    }
    updating_ = false;
}

AboutYouGoalTile::AboutYouGoalTile(UserGoal goal, bool selected, std::function<void()> onTap)
    : goal_(goal), onTap_(std::move(onTap)) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("about-you-goal-tile");
    set_size_request(-1, 104);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    tile_ = Gtk::make_managed<AboutYouIconTile>(goalIcon(goal));
    check_ = Gtk::make_managed<RoundCheck>(selected, 22);
    top->pack_start(*tile_, Gtk::PACK_SHRINK);
    top->pack_end(*check_, Gtk::PACK_SHRINK);
    column->pack_start(*top, Gtk::PACK_SHRINK);
    const std::string label(goal.label());
    const std::string by = goal.practiceGoal() ? "Practice software" : "Quorvane";
    auto* title = aboutYouText(label, "about-you-row-label");
    column->pack_start(*title, Gtk::PACK_SHRINK);
    column->pack_start(*aboutYouText(by, "about-you-muted"), Gtk::PACK_SHRINK);
    add(*column);
    a11y::setKey(*this, "aboutYou.goal." + std::string(goal.token()));
    a11y::setRole(*this, ATK_ROLE_TOGGLE_BUTTON);
    a11y::setName(*this, label + ", " + by);
    setSelected(selected);
    show_all_children();
}

void AboutYouGoalTile::setSelected(bool selected) {
    selected_ = selected;
    auto style = get_style_context();
    if (selected) style->add_class("selected");
    else style->remove_class("selected");
    tile_->setSelected(selected);
    check_->setSelected(selected);
    a11y::setSelection(*this, true, selected);
    a11y::setChecked(*this, selected);
}

void AboutYouGoalTile::on_clicked() {
    if (onTap_) onTap_();
}

GoalsStep::GoalsStep(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    a11y::setKey(*this, "aboutYou.goalsStep");
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*rows_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container_, aboutYouControllerProvider,
                                     [this](const AboutYouState& s) { update(s); });
}

std::vector<UserGoal> GoalsStep::shownGoals() const { return order_; }

AboutYouGoalTile* GoalsStep::tile(UserGoal goal) const {
    for (AboutYouGoalTile* t : tiles_)
        if (t->goal() == goal) return t;
    return nullptr;
}

int GoalsStep::rowCount() const { return static_cast<int>(rows_->get_children().size()); }

void GoalsStep::update(const AboutYouState& s) {
    const std::vector<UserGoal> order = aboutYouGoalsFor(s.roles);
    if (order != order_) {
        order_ = order;
        tiles_.clear();
        for (Gtk::Widget* child : rows_->get_children()) rows_->remove(*child);
        platform::ProviderContainer* container = &container_;
        for (std::size_t i = 0; i < order_.size(); i += 2) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            row->set_homogeneous(true);
            for (std::size_t j = i; j < i + 2; ++j) {
                if (j >= order_.size()) {
                    row->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
                    continue;
                }
                const UserGoal goal = order_[j];
                auto* t = Gtk::make_managed<AboutYouGoalTile>(goal, false, [container, goal] {
                    platform::notifier(*container, aboutYouControllerProvider)->toggleGoal(goal);
                });
                tiles_.push_back(t);
                row->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
            }
            rows_->pack_start(*row, Gtk::PACK_SHRINK);
        }
        rows_->show_all();
    }
    for (AboutYouGoalTile* t : tiles_)
        t->setSelected(std::find(s.goals.begin(), s.goals.end(), t->goal()) != s.goals.end());
}

}  // namespace quorvane
