#include "app/views/cbde/views/education_dev_page.h"

#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/widgets/course_assignments_tab.h"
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
        v.when(
            [this](const std::vector<SpaceModel>& spaces) {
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
            if (dynamic_cast<CourseAssignmentsTab*>(child)) return;
        if (*may) tabSlot_.pack_start(*Gtk::make_managed<CourseAssignmentsTab>(*container_, courseSpaceId),
                                      Gtk::PACK_EXPAND_WIDGET);
        tabSlot_.show_all();
    };
    manage_ = platform::listen(*container_, canManageSpaceProvider(courseSpaceId),
                               [decide](const auto*, const auto& v) { decide(v); });
    decide(platform::read(*container_, canManageSpaceProvider(courseSpaceId)));
}

}  // namespace quorvane
