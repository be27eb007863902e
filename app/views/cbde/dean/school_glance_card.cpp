#include "app/views/cbde/dean/school_glance_card.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include <any>
#include <utility>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/cbde.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/spaces.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "app/views/spaces/detail/space_header.h"
#include "app/views/spaces/detail/space_labels.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr const char* kDeanCss =
    ".school-glance-card { border: 1px solid @outline_variant; border-radius: 16px; padding: 16px; "
    "background-color: @surface; }\n"
    ".school-glance-heading { font-size: 16px; font-weight: 600; color: @on_surface; }\n"
    ".school-glance-chip { border-radius: 8px; padding: 4px 10px; background-color: @surface_container_highest; "
    "color: @on_surface; }\n"
    ".school-glance-muted { font-size: 12px; color: @on_surface_variant; }\n"
    ".school-step-title { color: @on_surface; }\n"
    ".school-step-icon { color: @on_surface_variant; }\n"
    "button.school-step-action { background-image: none; background-color: transparent; border: none; "
    "box-shadow: none; color: @primary; }\n"
    "button.dean-entry-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 12px 16px; "
    "background-image: none; background-color: @surface; box-shadow: none; }\n"
    ".dean-entry-icon { color: @primary; }\n"
    ".dean-entry-title { font-weight: 600; color: @on_surface; }\n"
    ".dean-entry-subtitle { font-size: 12px; color: @on_surface_variant; }\n";

void ensureDeanStyles() {
    static bool done = false;
    if (!done) done = platform::addStylesAboveTheme(kDeanCss);
}

Gtk::Label* text(const std::string& value, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(value);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

MIcon* icon(const std::string& name, double size, const char* styleClass) {
    auto* glyph = Gtk::make_managed<MIcon>(name, size);
    if (styleClass) glyph->get_style_context()->add_class(styleClass);
    a11y::exclude(*glyph);
    return glyph;
}

Gtk::Widget* chip(const std::string& iconName, const std::string& label) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    box->get_style_context()->add_class("school-glance-chip");
    // Its own width, not the line's share.
    box->set_halign(Gtk::ALIGN_START);
    box->pack_start(*icon(iconName, 16, nullptr), Gtk::PACK_SHRINK);
    box->pack_start(*text(label, nullptr), Gtk::PACK_SHRINK);
    return box;
}

std::string courseSubtitle(const SchoolOverviewCourse& course) {
    std::string out;
    const auto join = [&out](const std::string& part) { out += (out.empty() ? "" : " · ") + part; };
    if (auto term = courseTermLabel(course.start, course.end)) join(*term);
    join(schoolGlancePlural(course.students, "student", "students"));
    join(schoolGlancePlural(course.activeAssignments, "assignment", "assignments"));
    return out;
}

void pushAdminTab(Gtk::Widget& from, const std::string& spaceId, const char* tab) {
    platform::Router* router = platform::routerOf(from);
    if (!router) return;
    AdminSpaceDetailPageRoute route;
    route.spaceId = spaceId;
    route.tab = tab;
    route.push(*router).ignore();
}

}  // namespace

std::string schoolGlancePlural(int count, const std::string& singular, const std::string& plural) {
    return count == 1 ? "1 " + singular : std::to_string(count) + " " + plural;
}

SchoolGlanceCard::SchoolGlanceCard(const SpaceModel& school, const SchoolOverview& overview)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), school_(school) {
    ensureDeanStyles();
    set_name("school-glance-card");
    get_style_context()->add_class("school-glance-card");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(12);

    auto* heading = text("Your school at a glance", "school-glance-heading");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);

    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_name("school-glance-chips");
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_homogeneous(false);
    chips->set_column_spacing(8);
    chips->set_row_spacing(8);
    chips->set_min_children_per_line(2);
    chips->set_max_children_per_line(8);
    chips->set_can_focus(false);
    chips_.push_back(schoolGlancePlural(overview.faculty, "faculty", "faculty"));
    chips->add(*chip("school", chips_.back()));
    chips_.push_back(schoolGlancePlural(overview.students, "student", "students"));
    chips->add(*chip("person", chips_.back()));
    chips_.push_back(schoolGlancePlural(overview.pendingInvites, "pending invite", "pending invites"));
    chips->add(*chip("mail", chips_.back()));
    if (overview.clinics > 0) {
        chips_.push_back(schoolGlancePlural(overview.clinics, "clinic", "clinics"));
        chips->add(*chip("local_hospital", chips_.back()));
    }
    for (Gtk::Widget* child : chips->get_children()) child->set_can_focus(false);
    pack_start(*chips, Gtk::PACK_SHRINK);

    pack_start(*Gtk::make_managed<SpaceSectionLabel>("Courses"), Gtk::PACK_SHRINK);
    if (overview.courses.empty()) {
        MEmptyState::Params empty;
        empty.title = "No courses yet";
        empty.message = "Add one under Manage Space, Subspaces.";
        empty.compact = true;
        auto* state = Gtk::make_managed<MEmptyState>(std::move(empty));
        state->set_name("school-glance-no-courses");
        pack_start(*state, Gtk::PACK_SHRINK);
    }
    for (const SchoolOverviewCourse& course : overview.courses) {
        courseIds_.push_back(course.id);
        const std::string id = course.id;
        auto* tile = Gtk::make_managed<SchoolCourseTile>(course.name, courseSubtitle(course), [this, id] {
            platform::Router* router = platform::routerOf(*this);
            if (!router || id.empty()) return;
            SpaceDetailPageRoute route;
            route.spaceId = id;
            route.push(*router).ignore();
        });
        tile->set_name("school-glance-course-" + id);
        pack_start(*tile, Gtk::PACK_SHRINK);
    }

    const std::vector<SchoolNextStep> steps = schoolNextSteps(overview.checklist);
    for (const SchoolNextStep& s : steps)
        if (!s.done) open_.push_back(s);
    if (open_.empty()) return;
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    header->pack_start(*Gtk::make_managed<SpaceSectionLabel>("Next steps"), Gtk::PACK_EXPAND_WIDGET);
    auto* tally = text(std::to_string(steps.size() - open_.size()) + " of " + std::to_string(steps.size()) + " done",
                       "school-glance-muted");
    tally->set_name("school-glance-done");
    tally->set_line_wrap(false);
    header->pack_end(*tally, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    for (const SchoolNextStep& s : open_) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_size_request(-1, 48);
        row->set_name(std::string("school-step-") + std::to_string(static_cast<int>(s.step)));
        auto* mark = icon("radio_button_unchecked", 20, "school-step-icon");
        mark->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*mark, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->set_valign(Gtk::ALIGN_CENTER);
        texts->pack_start(*text(s.title, "school-step-title"), Gtk::PACK_SHRINK);
        if (s.hint) texts->pack_start(*text(*s.hint, "school-glance-muted"), Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (s.actionLabel) {
            auto* action = Gtk::make_managed<Gtk::Button>(*s.actionLabel);
            action->get_style_context()->add_class("school-step-action");
            action->set_valign(Gtk::ALIGN_CENTER);
            action->set_name(row->get_name() + "-action");
            a11y::setName(*action, *s.actionLabel + ": " + s.title);
            const SchoolStep step = s.step;
            action->signal_clicked().connect([this, step] { openStep(step); });
            row->pack_end(*action, Gtk::PACK_SHRINK);
        }
        pack_start(*row, Gtk::PACK_SHRINK);
    }
}

void SchoolGlanceCard::openStep(SchoolStep step) {
    switch (step) {
        case SchoolStep::description: pushAdminTab(*this, school_.id, "details"); return;
        case SchoolStep::assignment:
            if (!courseIds_.empty()) pushAdminTab(*this, courseIds_.front(), "assignments");
            else pushAdminTab(*this, school_.id, "subspaces");
            return;
        case SchoolStep::rubric: pushAdminTab(*this, school_.id, "rubrics"); return;
        case SchoolStep::invite: pushAdminTab(*this, school_.id, "members"); return;
        case SchoolStep::studentJoined: return;
        case SchoolStep::graded:
            if (platform::Router* router = platform::routerOf(*this)) router->push(FeatureLocations::grading()).ignore();
            return;
    }
}

namespace {
// The glance's share of a 900-pixel window, leaving the tabs and posts room.
constexpr int kGlanceMaxHeight = 320;
}  // namespace

SchoolHomeGlance::SchoolHomeGlance(platform::ProviderContainer& container, const SpaceModel& school)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("school-home-glance");
    courses_ = Gtk::make_managed<SchoolCoursesSection>(container, school);
    pack_start(*courses_, Gtk::PACK_SHRINK);
    platform::ProviderBinding::watch(*this, container, schoolOverviewProvider(school.id),
                                     [this, school](const auto& value) {
                                         const SchoolOverview* overview = value.valueOrNull();
                                         if (!overview || card_) return;
                                         // The list shows itself again when its courses arrive: gone, not hidden.
                                         gtk_widget_destroy(GTK_WIDGET(courses_->gobj()));
                                         courses_ = nullptr;
                                         card_ = Gtk::make_managed<SchoolGlanceCard>(school, *overview);
                                         // Above the tabs and outside the page's scroll: a school with
                                         // many courses and steps must not make the window taller than
                                         // the screen, so the card scrolls within a bounded height.
                                         auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
                                         scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                                         scroller->set_propagate_natural_height(true);
                                         scroller->set_max_content_height(kGlanceMaxHeight);
                                         scroller->add(*card_);
                                         pack_start(*scroller, Gtk::PACK_SHRINK);
                                         scroller->show_all();
                                     });
}

DeanViewEntryCard::DeanViewEntryCard(platform::ProviderContainer& container, const SpaceModel& school)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), school_(school) {
    ensureDeanStyles();
    set_name("dean-view-entry");
    set_no_show_all(true);
    set_margin_start(12);
    set_margin_end(12);
    button_.set_name("dean-view-entry-button");
    button_.get_style_context()->add_class("dean-entry-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* glyph = icon("insights", 24, "dean-entry-icon");
    glyph->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*text("Competency dashboard", "dean-entry-title"), Gtk::PACK_SHRINK);
    texts->pack_start(*text("Cohort progress, student records and CODA exports", "dean-entry-subtitle"),
                      Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = icon("chevron_right", 20, "dean-entry-subtitle");
    chevron->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    button_.add(*row);
    a11y::setName(button_, "Competency dashboard, Cohort progress, student records and CODA exports");
    button_.signal_clicked().connect([this] { open(); });
    pack_start(button_, Gtk::PACK_SHRINK);
    button_.show_all();
    if (school.canManageSpace()) {
        show();
        return;
    }
    hide();
    platform::ProviderBinding::watch(*this, container, isFacultyOfSchoolProvider(school.id), [this](const auto& value) {
        const bool* faculty = value.valueOrNull();
        set_visible(faculty != nullptr && *faculty);
    });
}

void DeanViewEntryCard::open() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    NamedExtra extra{{"schoolName", std::any(school_.name)}};
    router->pushNamed(kCohortDashboardRouteName, {{"schoolId", school_.id}}, {}, std::any(std::move(extra))).ignore();
}

}  // namespace quorvane
