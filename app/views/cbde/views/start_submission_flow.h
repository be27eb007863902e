#pragma once
// A student submits one of his cases to a course he is enrolled in: the
// course, optionally one of its assignments, and the procedure category;
// Continue tags the case, creates its submission (or takes the one that
// already exists for that course), closes and opens the self-assessment.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/cbde/cbde_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class AssignmentPicker;
class MButton;

// The form itself; the holder closes it through `close`, and `next` opens
// the self-assessment after a successful start.
class StartSubmissionForm : public Gtk::Box {
public:
    using Next = std::function<platform::Future<void>(std::optional<std::string> organizationId, std::string categoryId,
                                                      CaseSubmissionModel submission)>;
    StartSubmissionForm(platform::ProviderContainer& container, std::string caseId, std::string studentUserId,
                        std::function<void()> close, Next next);
    ~StartSubmissionForm() override;

    void selectCourse(std::optional<std::string> courseId);
    void selectAssignment(std::optional<std::string> assignmentId);
    void selectCategory(std::optional<std::string> categoryId);
    bool canContinue() const;
    // The Continue steps; completes when they end (after the next step).
    platform::Future<void> continueSubmission();

    const std::optional<std::string>& selectedCourse() const { return course_; }
    const std::optional<std::string>& selectedAssignment() const { return assignment_; }
    const std::optional<std::string>& selectedCategory() const { return category_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& errorText() const { return error_; }
    MButton* continueButton() const { return continue_; }

private:
    void render();
    void renderCourses();
    void renderCategories();
    void renderButtons();

    platform::ProviderContainer& container_;
    std::string caseId_;
    std::string studentUserId_;
    std::function<void()> close_;
    Next next_;
    std::optional<std::string> course_;
    std::optional<std::string> assignment_;
    std::optional<std::string> category_;
    bool busy_ = false;
    std::optional<std::string> error_;
    Gtk::Box title_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box courseSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box pickerSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box categorySlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box errorSlot_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
    // What the slots show now (-1 nothing, 0 loading, 1 failed, 2 empty, 3 the list).
    int courseState_ = -1;
    int categoryState_ = -1;
    bool setting_ = false;
    Gtk::ComboBoxText* courseCombo_ = nullptr;
    Gtk::ComboBoxText* categoryCombo_ = nullptr;
    AssignmentPicker* picker_ = nullptr;
    std::string pickerCourse_;
    MButton* continue_ = nullptr;
    platform::ProviderSubscription coursesWatch_;
    platform::ProviderSubscription categoriesWatch_;
    platform::ProviderSubscription memberWatch_;
    platform::WidgetLifetime lifetime_;
};

struct StartSubmissionFlow {
    // Opens the form over `context`; completes when it closes (and, after a
    // start, when the self-assessment closes).
    static platform::Future<void> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                       std::string caseId, std::string studentUserId);
};

// The student chooses one of his cases, then submits it through the form.
platform::Future<void> pickCaseAndSubmit(Gtk::Widget& context, platform::ProviderContainer& container,
                                         std::string studentUserId);

}  // namespace quorvane
