#include "app/views/cbde/views/education_dev_page.h"

#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/stackswitcher.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/widgets/course_assignments_tab.h"
#include "app/views/cbde/widgets/course_cases_tab.h"
#include "app/views/cbde/widgets/space_request_status_badge.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

EducationDevPage::EducationDevPage() {
    set_name("education-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_border_width(24);
    auto* title = Gtk::make_managed<Gtk::Label>("Courses");
    title->set_xalign(0);
    title->get_style_context()->add_class("title");
    column_.pack_start(*title, Gtk::PACK_SHRINK);
    courses_.set_name("education-dev-courses");
    column_.pack_start(courses_, Gtk::PACK_SHRINK);
    auto* schoolsTitle = Gtk::make_managed<Gtk::Label>("Schools");
    schoolsTitle->set_xalign(0);
    schoolsTitle->get_style_context()->add_class("title");
    column_.pack_start(*schoolsTitle, Gtk::PACK_SHRINK);
    schools_.set_name("education-dev-schools");
    column_.pack_start(schools_, Gtk::PACK_SHRINK);
    // The space request pill in every status the console meets.
    auto* pills = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    pills->set_name("education-dev-request-pills");
    for (const char* status : {"pending", "contacted", "approved", "closed", "on_hold"})
        pills->pack_start(*Gtk::make_managed<SpaceRequestStatusBadge>(status), Gtk::PACK_SHRINK);
    column_.pack_start(*pills, Gtk::PACK_SHRINK);
    column_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    tabSlot_.set_name("education-dev-tab-slot");
    column_.pack_start(tabSlot_, Gtk::PACK_EXPAND_WIDGET);
    add(column_);
    show_all();
    signal_realize().connect([this] { attach(); });
}

EducationDevPage::~EducationDevPage() {
    spaces_.close();
    manage_.close();
}

void EducationDevPage::attach() {
    if (container_) return;
    container_ = platform::ProviderScope::of(*this);
    if (container_) showCourses(*container_);
}

void EducationDevPage::showCourses(platform::ProviderContainer& container) {
    const auto member = platform::read(container, currentUserIdProvider);
    if (!member) return;
    auto fill = [this](const platform::AsyncValue<std::vector<SpaceModel>>& v) {
        for (Gtk::Widget* child : courses_.get_children()) courses_.remove(*child);
        for (Gtk::Widget* child : schools_.get_children()) schools_.remove(*child);
        v.when(
            [this](const std::vector<SpaceModel>& spaces) {
                for (const SpaceModel& s : spaces) {
                    const bool school = s.templateId == "dental_school" || s.type == SpaceType::dentalSchool;
                    if (!school || s.subspaceKind == SubspaceKind::course) continue;
                    const std::string id = s.id;
                    const std::string name = s.name;
                    auto* open = Gtk::make_managed<MButton>(MButton::Params{
                        .label = name,
                        .onPressed = [this, id, name] { openSchool(id, name); },
                        .variant = MButtonVariant::secondary,
                        .key = "education-school-" + id});
                    a11y::setName(*open, name + ", open its pending sign-offs");
                    schools_.pack_start(*open, Gtk::PACK_SHRINK);
                }
                schools_.show_all();
                int shown = 0;
                for (const SpaceModel& s : spaces) {
                    if (s.subspaceKind != SubspaceKind::course) continue;
                    const std::string id = s.id;
                    const std::string name = s.name;
                    auto* open = Gtk::make_managed<MButton>(MButton::Params{
                        .label = name,
                        .onPressed = [this, id, name] { openCourse(id, name); },
                        .variant = MButtonVariant::secondary,
                        .key = "education-course-" + id});
                    a11y::setName(*open, name + ", open its tabs");
                    courses_.pack_start(*open, Gtk::PACK_SHRINK);
                    ++shown;
                }
                if (shown == 0) courses_.pack_start(*Gtk::make_managed<Gtk::Label>("You are in no course."), Gtk::PACK_SHRINK);
                return 0;
            },
            [this](std::exception_ptr) {
                courses_.pack_start(*Gtk::make_managed<Gtk::Label>("Couldn't load your courses."), Gtk::PACK_SHRINK);
                return 0;
            },
            [this] {
                courses_.pack_start(*Gtk::make_managed<Gtk::Label>("Loading courses…"), Gtk::PACK_SHRINK);
                return 0;
            });
        courses_.show_all();
    };
    spaces_ = platform::listen(container, userSpacesProvider(*member), [fill](const auto*, const auto& v) { fill(v); });
    fill(platform::read(container, userSpacesProvider(*member)));
}

void EducationDevPage::openCourse(const std::string& courseSpaceId, const std::string& courseName) {
    if (!container_) return;
    for (Gtk::Widget* child : tabSlot_.get_children()) tabSlot_.remove(*child);
    manage_.close();
    auto* heading = Gtk::make_managed<Gtk::Label>(courseName);
    heading->set_name("education-dev-course-title");
    heading->set_xalign(0);
    tabSlot_.pack_start(*heading, Gtk::PACK_SHRINK);
    tabSlot_.show_all();
    // The host decides who sees the tab: those who may manage the course.
    auto decide = [this, courseSpaceId](const platform::AsyncValue<bool>& v) {
        const bool* may = v.valueOrNull();
        if (!may || v.isLoading()) return;
        for (Gtk::Widget* child : tabSlot_.get_children())
            if (dynamic_cast<Gtk::Stack*>(child)) return;
        if (!*may) return;
        auto* stack = Gtk::make_managed<Gtk::Stack>();
        stack->set_name("education-dev-course-tabs");
        stack->set_size_request(-1, 520);
        auto* cases = Gtk::make_managed<CourseCasesTab>(*container_, courseSpaceId, [stack] {
            stack->set_visible_child("assignments");
        });
        stack->add(*cases, "cases", "Cases");
        stack->add(*Gtk::make_managed<CourseAssignmentsTab>(*container_, courseSpaceId), "assignments", "Assignments");
        auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
        switcher->set_stack(*stack);
        tabSlot_.pack_start(*switcher, Gtk::PACK_SHRINK);
        tabSlot_.pack_start(*stack, Gtk::PACK_EXPAND_WIDGET);
        tabSlot_.show_all();
        stack->set_visible_child("assignments");
    };
    manage_ = platform::listen(*container_, canManageSpaceProvider(courseSpaceId),
                               [decide](const auto*, const auto& v) { decide(v); });
    decide(platform::read(*container_, canManageSpaceProvider(courseSpaceId)));
}

}  // namespace quorvane

namespace quorvane {

void EducationDevPage::openSchool(const std::string& schoolSpaceId, const std::string& schoolName) {
    if (!container_) return;
    for (Gtk::Widget* child : tabSlot_.get_children()) tabSlot_.remove(*child);
    manage_.close();
    auto* heading = Gtk::make_managed<Gtk::Label>(schoolName + " \u00b7 Pending sign-offs");
    heading->set_name("education-dev-course-title");
    heading->set_xalign(0);
    tabSlot_.pack_start(*heading, Gtk::PACK_SHRINK);
    auto* inbox = Gtk::make_managed<CrossCourseInboxTab>(*container_, schoolSpaceId);
    inbox->set_size_request(-1, 520);
    tabSlot_.pack_start(*inbox, Gtk::PACK_EXPAND_WIDGET);
    tabSlot_.show_all();
}

}  // namespace quorvane
