#pragma once
// Grading one anonymized case of a calibration round
// ("/calibration/rounds/:roundId/cases/:slotId"): the case with its photos
// above the round's rubric, the answers kept on the device until saved.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class AssessmentDraftStorage;
class CalibrationPhotoGallery;
class DynamicAssessmentForm;
class PageBar;

// The member's draft name of one slot; none without a member.
std::optional<std::string> calibrationDraftKey(const std::optional<std::string>& memberId, const std::string& roundId,
                                               const std::string& slotId);
// The notice under the case, with or without the hidden case text.
std::string calibrationCaseNotice(bool showCaseText);

class CalibrationGradeBody : public Gtk::Box {
public:
    static constexpr platform::Duration kReturnDelay = std::chrono::milliseconds(400);

    CalibrationGradeBody(platform::ProviderContainer& container, std::string roundId, std::string slotId,
                         std::shared_ptr<AssessmentDraftStorage> drafts);
    ~CalibrationGradeBody() override;
    void update(const CalibrationRoundDetail& detail);

    bool editable() const { return editable_; }
    const std::optional<std::string>& draftKey() const { return draftKey_; }
    DynamicAssessmentForm* form() const { return form_; }
    // "Grading is closed for you in this round." while it shows.
    std::optional<std::string> closedText() const;
    std::string noticeText() const { return notice_.get_text(); }
    CalibrationPhotoGallery* gallery() const { return gallery_; }

private:
    platform::Future<void> save(nlohmann::ordered_json response);
    void renderCase();
    void renderForm();
    void fitGallery();

    platform::ProviderContainer& container_;
    std::string roundId_;
    std::string slotId_;
    std::shared_ptr<AssessmentDraftStorage> drafts_;
    std::optional<CalibrationRoundDetail> detail_;
    std::optional<std::string> member_;
    bool editable_ = false;
    std::optional<std::string> draftKey_;
    bool formReadOnly_ = false;
    bool formBuilt_ = false;
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box caseText_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label label_;
    Gtk::Box categories_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label notice_;
    Gtk::Box below_{Gtk::ORIENTATION_VERTICAL, 0};
    CalibrationPhotoGallery* gallery_ = nullptr;
    DynamicAssessmentForm* form_ = nullptr;
    Gtk::Widget* closed_ = nullptr;
    platform::TimerHandle returnTimer_;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

class CalibrationGradePage : public Gtk::Box {
public:
    // Without a store, the app's draft store of the container.
    CalibrationGradePage(platform::ProviderContainer& container, std::string roundId, std::string slotId,
                         std::shared_ptr<AssessmentDraftStorage> drafts = nullptr);
    ~CalibrationGradePage() override;
    // "loading", "error", "missing" or "grade".
    std::string shownState() const { return state_; }
    std::string title() const;
    std::string messageText() const;
    CalibrationGradeBody* body() const { return body_; }

private:
    void render();
    platform::ProviderContainer& container_;
    std::string roundId_;
    std::string slotId_;
    std::shared_ptr<AssessmentDraftStorage> drafts_;
    PageBar* bar_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* shown_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    Gtk::Widget* scroller_ = nullptr;
    CalibrationGradeBody* body_ = nullptr;
    std::string state_ = "loading";
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
