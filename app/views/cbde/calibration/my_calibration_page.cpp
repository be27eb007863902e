#include "app/views/cbde/calibration/my_calibration_page.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

std::string myCalibrationStatusLine(const CalibrationRoundSummary& r) {
    if (r.isClosed()) return "Closed " + calibrationShortDate(r.closedAt);
    if (!r.mySubmittedAt) {
        std::string line = std::to_string(r.myGraded) + " of " + std::to_string(r.cases) + " graded";
        if (r.dueAt) line += " · due " + calibrationShortDate(r.dueAt);
        return line;
    }
    return "Submitted";
}

std::string myCalibrationSubtitle(const CalibrationRoundSummary& r) {
    const std::string status = myCalibrationStatusLine(r);
    if (r.schoolName && !r.schoolName->empty()) return *r.schoolName + "\n" + status;
    return status;
}

MyCalibrationRoundTile::MyCalibrationRoundTile(const CalibrationRoundSummary& round) : id_(round.id) {
    set_name("my-calibration-round-" + round.id);
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("calibration-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(round.name);
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->get_style_context()->add_class("text-title-small");
    subtitle_.set_text(myCalibrationSubtitle(round));
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("text-body-small");
    subtitle_.get_style_context()->add_class("dim-label");
    text->pack_start(*title, Gtk::PACK_SHRINK);
    text->pack_start(subtitle_, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 20);
    a11y::exclude(*chevron);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    add(*row);
    a11y::setName(*this, round.name + ", " + myCalibrationStatusLine(round));
}

MyCalibrationPage::MyCalibrationPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("my-calibration-page");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("calibration-bar");
    bar->pack_start(*Gtk::make_managed<AppBackLeading>("/", "arrow_back", "Back"), Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Calibration");
    title->get_style_context()->add_class("text-title-large");
    title->set_xalign(0);
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*bar, Gtk::PACK_SHRINK);

    content_.set_border_width(16);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(*Gtk::make_managed<MPageWidth>(960, &content_));
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (alive) platform::invalidate(container_, myCalibrationRoundsProvider);
        return platform::makeReadyFuture();
    });
    pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    platform::ProviderBinding::watch(*this, container_, myCalibrationRoundsProvider, [this, alive](const auto&) {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive) render();
        });
    });
    render();
    show_all();
}

MyCalibrationPage::~MyCalibrationPage() { lifetime_.end(); }

std::vector<MyCalibrationRoundTile*> MyCalibrationPage::tiles(const std::string& section) const {
    for (const auto& [title, list] : sections_)
        if (title == section) return list;
    return {};
}

std::vector<std::string> MyCalibrationPage::sectionTitles() const {
    std::vector<std::string> out;
    for (const auto& s : sections_) out.push_back(s.first);
    return out;
}

std::string MyCalibrationPage::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

void MyCalibrationPage::render() {
    for (Gtk::Widget* child : content_.get_children()) platform::discardChild(content_, *child);
    sections_.clear();
    message_ = nullptr;
    const auto state = platform::read(container_, myCalibrationRoundsProvider);
    const auto* rounds = state.valueOrNull();
    auto alive = lifetime_.token();
    if (!rounds && state.hasError()) {
        state_ = "error";
        message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()));
        content_.pack_start(*message_, Gtk::PACK_EXPAND_WIDGET);
    } else if (!rounds) {
        state_ = "loading";
        content_.pack_start(*calibrationSpinner(), Gtk::PACK_EXPAND_WIDGET);
    } else if (rounds->empty()) {
        // The list reads a failed load as no rounds; this page says what went wrong.
        if (std::exception_ptr failure = myCalibrationRoundsFailure(container_)) {
            state_ = "error";
            message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(failure),
                                                             [this, alive] {
                                                                 if (alive)
                                                                     platform::invalidate(container_,
                                                                                          myCalibrationRoundsProvider);
                                                             });
        } else {
            state_ = "empty";
            message_ = Gtk::make_managed<CalibrationMessage>("fact_check",
                                                             "You haven't been invited to a calibration round.");
        }
        message_->set_margin_top(48);
        message_->set_valign(Gtk::ALIGN_START);
        content_.pack_start(*message_, Gtk::PACK_SHRINK);
    } else {
        state_ = "list";
        auto* intro = Gtk::make_managed<Gtk::Label>(
            "Grade the same anonymized cases as your colleagues, blind. Calibration grades never count toward a "
            "student.");
        intro->set_xalign(0);
        intro->set_line_wrap(true);
        intro->get_style_context()->add_class("text-body-small");
        content_.pack_start(*intro, Gtk::PACK_SHRINK);
        std::vector<const CalibrationRoundSummary*> todo, done;
        for (const auto& r : *rounds) (r.needsMyAction() ? todo : done).push_back(&r);
        auto section = [&](const std::string& heading, const std::vector<const CalibrationRoundSummary*>& list) {
            if (list.empty()) return;
            auto* h = Gtk::make_managed<Gtk::Label>(heading);
            h->set_xalign(0);
            h->set_margin_top(8);
            h->get_style_context()->add_class("text-title-small");
            h->get_style_context()->add_class("calibration-section-heading");
            a11y::setRole(*h, ATK_ROLE_HEADING);
            content_.pack_start(*h, Gtk::PACK_SHRINK);
            std::vector<MyCalibrationRoundTile*> made;
            for (const CalibrationRoundSummary* r : list) {
                auto* tile = Gtk::make_managed<MyCalibrationRoundTile>(*r);
                const std::string id = r->id;
                tile->signal_clicked().connect([this, alive, id] {
                    if (alive) open(id);
                });
                content_.pack_start(*tile, Gtk::PACK_SHRINK);
                made.push_back(tile);
            }
            sections_.emplace_back(heading, std::move(made));
        };
        section("To do", todo);
        section("Submitted and closed", done);
    }
    content_.show_all();
}

void MyCalibrationPage::open(const std::string& roundId) {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    auto closed = router->push(CalibrationPaths::round(roundId));
    platform::ProviderContainer* container = &container_;
    auto alive = lifetime_.token();
    closed.onResult([container, alive](const std::any*, std::exception_ptr) {
        if (alive) platform::invalidate(*container, myCalibrationRoundsProvider);
    });
}

}  // namespace quorvane
