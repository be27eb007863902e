#pragma once
// Where a dental school sets the rules its students' sign-offs are counted
// against: minimum counts per procedure category or EPA domain, its EPA
// domains, its Milestone periods, and which course assignments are
// competency exams. One read of the framework; each list tab sends its whole
// list in one replace call, the exams tab one change at a time. Who may
// edit is the service's word (`canEdit`).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/cbde/dean_view_models.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/time/civil_date.h"

namespace quorvane {

enum class FrameworkTab { minimums, epaDomains, milestones, exams };

// What a list tab's Save sends, or the first row's problem (nothing sent).
template <class T>
struct FrameworkSave {
    std::vector<T> list;
    std::optional<std::string> error;
};

// The leaves of the EPA tree that are not archived, in list order.
std::vector<DeanEpaDomain> frameworkAssignableEpa(const std::vector<DeanEpaDomain>& domains);
// The rows of the minimums tab for a pivot.
std::vector<DeanTarget> frameworkMinimumTargets(const CompetencyFramework& framework, DeanPivot pivot);

// The texts of one minimums row as typed.
struct MinimumTexts {
    std::string targetId;
    std::string required;
    std::string exams;
};
// The whole set for the pivot and course: the rows in order, then the
// stored minimums of that pivot and course whose target has no row
// (archived or parent domains keep theirs).
FrameworkSave<DeanMinimum> frameworkMinimumsToSave(const CompetencyFramework& framework, DeanPivot pivot,
                                                    const std::optional<std::string>& courseId,
                                                    const std::vector<DeanTarget>& targets,
                                                    const std::vector<MinimumTexts>& texts);

// A domain in the EPA tab's two-level order, with its parent's label when
// it is nested.
struct GroupedEpa {
    const DeanEpaDomain* domain = nullptr;
    std::optional<std::string> parentLabel;
};
std::vector<GroupedEpa> frameworkGroupedEpa(const std::vector<DeanEpaDomain>& domains);
// "EPA 3", "Nested EPA 3.1 · under EPA 3: Name · CODA 2-10, 2-11"; none for
// a top-level domain without a number.
std::optional<std::string> frameworkEpaCaption(const DeanEpaDomain& domain, const std::optional<std::string>& parentLabel);
// "Domain", "EPA" or "Nested EPA".
std::string frameworkEpaFieldLabel(const DeanEpaDomain& domain, bool nested);

struct EpaDraft {
    std::optional<std::string> id;
    std::string name;
    std::string description;
    bool archived = false;
};
FrameworkSave<DeanEpaDomain> frameworkEpaToSave(const std::vector<EpaDraft>& drafts);

struct MilestoneDraft {
    std::optional<std::string> id;
    std::string name;
    platform::CivilDate start;
    platform::CivilDate end;
};
FrameworkSave<DeanMilestone> frameworkMilestonesToSave(const std::vector<MilestoneDraft>& drafts);
// Monday to Friday of the week 38 days after the last period's end (of
// this week without periods), named by its place.
MilestoneDraft frameworkProposedPeriod(const std::vector<MilestoneDraft>& drafts, platform::CivilDate today);
// "Mar 7, 2025".
std::string frameworkDayText(const platform::CivilDate& day);

// The exams tab's groups: a course's name (or "Course") and its
// assignments, in order of first appearance.
std::vector<std::pair<std::string, std::vector<DeanAssignment>>> frameworkExamGroups(
    const CompetencyFramework& framework);

// One tab inside its shell: the intro, the read-only note, the content and,
// while editable with a save action, the save bar.
class FrameworkTabView : public Gtk::Box {
public:
    FrameworkTabView(platform::ProviderContainer& container, std::string schoolId);
    ~FrameworkTabView() override;

    // A new framework object: the tab rebuilds from it.
    virtual void setFramework(const CompetencyFramework& framework) = 0;

    // Null while the tab shows no save bar.
    Gtk::Button* saveButton() { return save_; }
    const std::string& errorText() const { return errorText_; }
    bool saving() const { return saving_; }

protected:
    // Lays out the shell around `content`.
    void shell(const std::string& intro, bool editable, Gtk::Widget& content, bool withSave);
    void setError(std::string text);
    // The saving cycle: sends, then on success reads the framework again and
    // says `done`; a refusal's words go to the save bar.
    platform::Future<void> send(platform::Future<void> sending, std::string done);
    void snackbar(const std::string& text);
    virtual void onSave() {}

    platform::ProviderContainer& container_;
    std::string schoolId_;
    Gtk::Button* save_ = nullptr;
    Gtk::Label* error_ = nullptr;
    std::string errorText_;
    bool saving_ = false;
    platform::WidgetLifetime lifetime_;
};

class CompetencyFrameworkPage : public Gtk::Box {
public:
    CompetencyFrameworkPage(platform::ProviderContainer& container, std::string schoolId);
    ~CompetencyFrameworkPage() override;

    // Pushes the framework of `schoolId` on the router of `from`; completes
    // when the page closes.
    static platform::Future<void> open(Gtk::Widget& from, const std::string& schoolId);

    FrameworkTab tab() const { return tab_; }
    void showTab(FrameworkTab tab);
    Gtk::RadioButton& tabButton(FrameworkTab tab);
    // The shown tab's view, or null while none shows.
    FrameworkTabView* tabView() const { return view_; }
    Gtk::Widget* body() { return &frame_; }

private:
    void render();

    platform::ProviderContainer& container_;
    std::string schoolId_;
    FrameworkTab tab_ = FrameworkTab::minimums;
    Gtk::Box tabs_{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::vector<Gtk::RadioButton*> tabButtons_;
    Gtk::RadioButton::Group tabGroup_;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    FrameworkTabView* view_ = nullptr;
    bool switching_ = false;
    platform::ProviderSubscription framework_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
