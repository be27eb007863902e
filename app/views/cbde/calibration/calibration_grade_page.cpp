#include "app/views/cbde/calibration/calibration_grade_page.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/calibration/calibration_photo_gallery.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

using platform::Future;

namespace {

const CalibrationCase* caseOf(const CalibrationRoundDetail& d, const std::string& slotId) {
    for (const CalibrationCase& c : d.cases)
        if (c.slotId == slotId) return &c;
    return nullptr;
}

}  // namespace

std::optional<std::string> calibrationDraftKey(const std::optional<std::string>& memberId, const std::string& roundId,
                                               const std::string& slotId) {
    if (!memberId || memberId->empty()) return std::nullopt;
    return CbdeDraftStore::userScopedKey("calibration", roundId + "_" + slotId, *memberId);
}

std::string calibrationCaseNotice(bool showCaseText) {
    return std::string("Anonymized calibration case. Student details are hidden") +
           (showCaseText ? "" : ", and the admin has hidden the case text") +
           ". This grade does not count toward the student's record.";
}

CalibrationGradeBody::CalibrationGradeBody(platform::ProviderContainer& container, std::string roundId,
                                           std::string slotId, std::shared_ptr<AssessmentDraftStorage> drafts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      container_(container),
      roundId_(std::move(roundId)),
      slotId_(std::move(slotId)),
      drafts_(std::move(drafts)) {
    set_name("calibration-grade-body");
    set_valign(Gtk::ALIGN_START);
    set_border_width(16);
    card_.set_name("calibration-case-card");
    card_.get_style_context()->add_class("calibration-case-card");
    label_.set_xalign(0);
    label_.get_style_context()->add_class("text-title-large");
    a11y::setRole(label_, ATK_ROLE_HEADING);
    card_.pack_start(label_, Gtk::PACK_SHRINK);
    card_.pack_start(categories_, Gtk::PACK_SHRINK);
    gallery_ = Gtk::make_managed<CalibrationPhotoGallery>(container_, roundId_, slotId_, 160);
    card_.pack_start(*gallery_, Gtk::PACK_SHRINK);
    card_.pack_start(caseText_, Gtk::PACK_SHRINK);
    notice_.set_xalign(0);
    notice_.set_line_wrap(true);
    notice_.set_name("calibration-case-notice");
    notice_.get_style_context()->add_class("text-body-small");
    notice_.get_style_context()->add_class("dim-label");
    card_.pack_start(notice_, Gtk::PACK_SHRINK);
    pack_start(card_, Gtk::PACK_SHRINK);
    pack_start(below_, Gtk::PACK_EXPAND_WIDGET);
    member_ = platform::read(container_, currentUserIdProvider);
    auto alive = lifetime_.token();
    // Another member now: nothing more is written under the one who left.
    watches_.push_back(platform::listen(container_, currentUserIdProvider, [this, alive](const auto*, const auto& now) {
        if (!alive || now == member_) return;
        if (form_) form_->abandonDraft();
    }));
    // The strip follows the window's height.
    signal_size_allocate().connect([this, alive](Gtk::Allocation&) {
        if (alive) fitGallery();
    });
}

CalibrationGradeBody::~CalibrationGradeBody() {
    for (auto& w : watches_) w.close();
    returnTimer_.cancel();
    lifetime_.end();
}

void CalibrationGradeBody::fitGallery() {
    Gtk::Widget* top = get_toplevel();
    if (!top || !top->get_is_toplevel()) return;
    const int height = calibrationGalleryHeight(top->get_allocated_height());
    if (gallery_ && gallery_->height() != height) {
        auto alive = lifetime_.token();
        // Not during this allocation: the new height asks for another.
        Glib::signal_idle().connect_once([this, alive, height] {
            if (alive && gallery_) gallery_->setHeight(height);
        });
    }
}

std::optional<std::string> CalibrationGradeBody::closedText() const {
    if (auto* m = dynamic_cast<CalibrationMessage*>(closed_)) return m->message();
    return std::nullopt;
}

void CalibrationGradeBody::update(const CalibrationRoundDetail& detail) {
    detail_ = detail;
    renderCase();
    renderForm();
    show_all();
}

void CalibrationGradeBody::renderCase() {
    const CalibrationCase* c = caseOf(*detail_, slotId_);
    if (!c) return;
    label_.set_text(c->label);
    for (Gtk::Widget* child : categories_.get_children()) platform::discardChild(categories_, *child);
    categories_.pack_start(*Gtk::make_managed<CalibrationCategoryText>(container_, c->procedureCategoryIds),
                           Gtk::PACK_SHRINK);
    for (Gtk::Widget* child : caseText_.get_children()) platform::discardChild(caseText_, *child);
    if (c->title && !c->title->empty()) {
        auto* t = Gtk::make_managed<Gtk::Label>(*c->title);
        t->set_xalign(0);
        t->set_line_wrap(true);
        t->set_name("calibration-case-title");
        t->get_style_context()->add_class("text-title-medium");
        caseText_.pack_start(*t, Gtk::PACK_SHRINK);
    }
    if (c->description && !c->description->empty()) {
        auto* t = Gtk::make_managed<Gtk::Label>(*c->description);
        t->set_xalign(0);
        t->set_line_wrap(true);
        t->set_selectable(true);
        t->set_name("calibration-case-description");
        caseText_.pack_start(*t, Gtk::PACK_SHRINK);
    }
    notice_.set_text(calibrationCaseNotice(detail_->showCaseText));
}

void CalibrationGradeBody::renderForm() {
    const CalibrationRoundDetail& d = *detail_;
    const CalibrationMyGrade* grade = d.gradeFor(slotId_);
    editable_ = d.canGrade && !(grade && grade->locked);
    draftKey_ = editable_ ? calibrationDraftKey(member_, roundId_, slotId_) : std::nullopt;
    const bool showForm = editable_ || grade;
    // The form keeps its entries across reloads; it is made again only
    // when it turns read-only or editable.
    if (showForm && form_ && formReadOnly_ == !editable_) return;
    if (!showForm && closed_) return;
    for (Gtk::Widget* child : below_.get_children()) platform::discardChild(below_, *child);
    form_ = nullptr;
    closed_ = nullptr;
    if (!showForm) {
        closed_ = Gtk::make_managed<CalibrationMessage>("lock", "Grading is closed for you in this round.");
        below_.pack_start(*closed_, Gtk::PACK_SHRINK);
        return;
    }
    DynamicAssessmentForm::Params p;
    p.schema = d.schemaJson;
    p.submitLabel = "Save grade";
    p.key = "calibration_form_" + slotId_;
    if (grade) p.initialResponse = grade->responseJson;
    p.readOnly = !editable_;
    p.draftKey = draftKey_;
    p.drafts = drafts_;
    p.onChanged = [](const nlohmann::ordered_json&) {};
    auto alive = lifetime_.token();
    p.onSubmit = [this, alive](nlohmann::ordered_json response) -> Future<void> {
        if (!alive) return platform::makeReadyFuture();
        return save(std::move(response));
    };
    formReadOnly_ = !editable_;
    form_ = Gtk::make_managed<DynamicAssessmentForm>(std::move(p));
    form_->set_name(std::string("calibration_form_") + slotId_);
    below_.pack_start(*form_, Gtk::PACK_EXPAND_WIDGET);
}

Future<void> CalibrationGradeBody::save(nlohmann::ordered_json response) {
    auto alive = lifetime_.token();
    WidgetSnackBarContext messenger(*this);
    std::shared_ptr<CalibrationApi> api = platform::read(container_, calibrationApiProvider);
    platform::ProviderContainer& container = container_;
    const std::string round = roundId_;
    const CalibrationCase* c = detail_ ? caseOf(*detail_, slotId_) : nullptr;
    const std::string label = c ? c->label : std::string("Case");
    std::exception_ptr failure;
    try {
        auto pending = api->saveGrade(roundId_, slotId_, std::move(response));
        co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive)
            SnackBarMessenger::showError(messenger,
                                         calibrationErrorText(failure) + " Your answers are kept on this device.");
        // The form keeps its entries and its draft.
        std::rethrow_exception(failure);
    }
    platform::invalidate(container, calibrationRoundProvider(round));
    platform::invalidate(container, myCalibrationRoundsProvider);
    if (!alive) co_return;
    SnackBarMessenger::showSuccess(messenger, label + " saved.");
    returnTimer_ = platform::EventLoop::current().postDelayed(kReturnDelay, [this, alive] {
        if (!alive) return;
        platform::Router* router = platform::routerOf(*this);
        if (router && router->canPop()) router->pop();
    });
}

CalibrationGradePage::CalibrationGradePage(platform::ProviderContainer& container, std::string roundId,
                                           std::string slotId, std::shared_ptr<AssessmentDraftStorage> drafts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      roundId_(std::move(roundId)),
      slotId_(std::move(slotId)),
      drafts_(drafts ? std::move(drafts) : cbdeDraftStoreOf(container)) {
    set_name("calibration-grade-page");
    bar_ = PageBar::withBack("Calibration case", *this);
    pack_start(*bar_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, calibrationRoundProvider(roundId_), [this, alive](const auto&) {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    });
    show_all();
    render();
}

CalibrationGradePage::~CalibrationGradePage() { lifetime_.end(); }

std::string CalibrationGradePage::title() const { return bar_->title().get_text(); }

std::string CalibrationGradePage::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

void CalibrationGradePage::render() {
    const auto state = platform::read(container_, calibrationRoundProvider(roundId_));
    const CalibrationRoundDetail* detail = state.valueOrNull();
    const CalibrationCase* c = detail && !state.hasError() ? caseOf(*detail, slotId_) : nullptr;
    bar_->title().set_text(c ? c->label : std::string("Calibration case"));
    auto alive = lifetime_.token();
    if (c) {
        state_ = "grade";
        if (message_) {
            platform::discardChild(frame_, *message_);
            message_ = nullptr;
        }
        if (!body_) {
            body_ = Gtk::make_managed<CalibrationGradeBody>(container_, roundId_, slotId_, drafts_);
            auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
            scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scrolled->add(*Gtk::make_managed<MPageWidth>(960, body_));
            scroller_ = scrolled;
            frame_.pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
        }
        body_->update(*detail);
        scroller_->show_all();
        return;
    }
    // Anything but the case: the body (and its form) goes.
    if (scroller_) {
        platform::discardChild(frame_, *scroller_);
        scroller_ = nullptr;
        body_ = nullptr;
    }
    if (message_) platform::discardChild(frame_, *message_);
    message_ = nullptr;
    if (state.hasError() && !state.isLoading()) {
        state_ = "error";
        message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()),
                                                         [this, alive] {
                                                             if (alive)
                                                                 platform::invalidate(container_,
                                                                                      calibrationRoundProvider(roundId_));
                                                         });
    } else if (detail) {
        state_ = "missing";
        message_ = Gtk::make_managed<CalibrationMessage>("search_off", "This case is not part of the round.");
    } else {
        state_ = "loading";
        message_ = calibrationSpinner();
    }
    frame_.pack_start(*message_, Gtk::PACK_EXPAND_WIDGET);
    message_->show_all();
}

}  // namespace quorvane
