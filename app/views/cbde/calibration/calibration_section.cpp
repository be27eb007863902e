#include "app/views/cbde/calibration/calibration_section.h"

#include <glibmm/main.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>

#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_report_widgets.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

Gtk::Label* muted(const std::string& text) {
    auto* label = calibrationSmallText(text);
    label->get_style_context()->add_class("dim-label");
    return label;
}

// Pushes `path`; `after` runs when that page is gone, while `alive` holds.
void pushThen(Gtk::Widget& from, const std::string& path, platform::WidgetLifetime::Token alive,
              std::function<void()> after) {
    platform::Router* router = platform::routerOf(from);
    if (!router) return;
    auto closed = router->push(path);
    if (!after) {
        closed.ignore();
        return;
    }
    closed.onResult([alive, after = std::move(after)](const std::any*, std::exception_ptr) {
        if (alive) after();
    });
}

Gtk::Box* infoCard(const std::string& name, const std::string& title, const std::string& subtitle) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->set_name(name);
    card->get_style_context()->add_class("calibration-case-card");
    auto* icon = Gtk::make_managed<MIcon>("info_outline", 22);
    a11y::exclude(*icon);
    icon->set_valign(Gtk::ALIGN_START);
    card->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*calibrationStyledText(title, "text-title-small"), Gtk::PACK_SHRINK);
    text->pack_start(*muted(subtitle), Gtk::PACK_SHRINK);
    card->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return card;
}

// A card that is one button: icon, title, optional subtitle and a chevron.
Gtk::Button* linkCard(const std::string& name, const std::string& icon, const std::string& title,
                      const std::optional<std::string>& subtitle) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("calibration-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
    a11y::exclude(*glyph);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*calibrationStyledText(title, "text-body-medium"), Gtk::PACK_SHRINK);
    if (subtitle) text->pack_start(*muted(*subtitle), Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 20);
    a11y::exclude(*chevron);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    button->add(*row);
    a11y::setName(*button, subtitle ? title + ", " + *subtitle : title);
    return button;
}

Gtk::Button* roundTile(const CalibrationRoundSummary& round, std::function<void()> onTap) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("calibration-round-tile-" + round.id);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("calibration-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    text->pack_start(*calibrationStyledText(round.name, "text-body-medium"), Gtk::PACK_SHRINK);
    const std::string first = calibrationRoundTileFirstLine(round);
    const std::string second = calibrationRoundTileSecondLine(round);
    text->pack_start(*calibrationStyledText(first, "text-body-small"), Gtk::PACK_SHRINK);
    auto* line = calibrationStyledText(second, "text-body-small");
    line->set_name("calibration-round-tile-line");
    text->pack_start(*line, Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* chip = Gtk::make_managed<CalibrationStatusChip>(round.isClosed());
    chip->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*chip, Gtk::PACK_SHRINK);
    button->add(*row);
    a11y::setName(*button, round.name + ", " + chip->text() + ", " + first + ", " + second);
    button->signal_clicked().connect(std::move(onTap));
    return button;
}

class AdminRounds : public Gtk::Box {
public:
    AdminRounds(platform::ProviderContainer& container, std::string schoolId)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), schoolId_(std::move(schoolId)) {
        set_name("calibration-admin-rounds");
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        list->set_border_width(16);
        list->set_valign(Gtk::ALIGN_START);
        auto* heading = calibrationStyledText("Faculty calibration", "text-title-medium");
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        list->pack_start(*heading, Gtk::PACK_SHRINK);
        list->pack_start(*muted("Faculty grade the same anonymized cases blind on one rubric version. You get "
                                "agreement per rubric item, can record the agreed score after discussion, and export "
                                "the evidence for your CODA site visit. Calibration grades never count toward a "
                                "student's record."),
                         Gtk::PACK_SHRINK);
        auto* wrap = Gtk::make_managed<Gtk::FlowBox>();
        wrap->set_selection_mode(Gtk::SELECTION_NONE);
        wrap->set_homogeneous(false);
        wrap->set_min_children_per_line(2);
        wrap->set_max_children_per_line(2);
        wrap->set_column_spacing(8);
        wrap->set_row_spacing(8);
        wrap->set_halign(Gtk::ALIGN_START);
        auto alive = lifetime_.token();
        auto* create = calibrationActionButton("calibration-new-round", "add", "New round", true);
        create->signal_clicked().connect([this, alive] {
            if (alive) pushThen(*this, CalibrationPaths::newRound(schoolId_), alive, [this] { refresh(); });
        });
        auto* library = calibrationActionButton("calibration-exemplar-library", "bookmark_border", "Exemplar library", false);
        library->signal_clicked().connect([this, alive] {
            if (alive) pushThen(*this, CalibrationPaths::exemplars(schoolId_), alive, {});
        });
        for (Gtk::Button* b : {create, library}) {
            wrap->add(*b);
            // The flow box's children take no focus of their own: Tab goes to the buttons.
            if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(b->get_parent())) child->set_can_focus(false);
        }
        list->pack_start(*wrap, Gtk::PACK_SHRINK);
        list->pack_start(rounds_, Gtk::PACK_SHRINK);
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->add(*calibrationTopAligned(Gtk::make_managed<MPageWidth>(960, list)));
        auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
            if (alive) refresh();
            return platform::makeReadyFuture();
        });
        pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
        platform::ProviderBinding::watch(*this, container_, schoolCalibrationRoundsProvider(schoolId_),
                                         [this, alive](const auto&) {
                                             Glib::signal_idle().connect_once([this, alive] {
                                                 if (alive) render();
                                             });
                                         });
        show_all_children();
        render();
    }
    ~AdminRounds() override { lifetime_.end(); }

private:
    void refresh() { platform::invalidate(container_, schoolCalibrationRoundsProvider(schoolId_)); }

    void render() {
        const auto state = platform::read(container_, schoolCalibrationRoundsProvider(schoolId_));
        const CalibrationSchoolRounds* loaded = state.valueOrNull();
        for (Gtk::Widget* child : rounds_.get_children()) platform::discardChild(rounds_, *child);
        auto alive = lifetime_.token();
        if (state.hasError() && !state.isLoading()) {
            rounds_.pack_start(*Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()),
                                                                      [this, alive] {
                                                                          if (alive) refresh();
                                                                      }),
                               Gtk::PACK_SHRINK);
        } else if (loaded) {
            if (loaded->rounds.empty())
                rounds_.pack_start(*infoCard("calibration-no-rounds", "No calibration rounds yet",
                                             "Start one with 3 to 10 submitted cases and at least two faculty "
                                             "graders."),
                                   Gtk::PACK_SHRINK);
            for (const CalibrationRoundSummary& r : loaded->rounds) {
                const std::string path = CalibrationPaths::round(r.id);
                rounds_.pack_start(*roundTile(r,
                                              [this, alive, path] {
                                                  if (alive) pushThen(*this, path, alive, [this] { refresh(); });
                                              }),
                                   Gtk::PACK_SHRINK);
            }
            if (!loaded->trend.empty()) {
                rounds_.pack_start(*calibrationHeading("Trend across rounds"), Gtk::PACK_SHRINK);
                rounds_.pack_start(*Gtk::make_managed<CalibrationTrendTable>(loaded->trend), Gtk::PACK_SHRINK);
            }
        } else {
            auto* spinner = calibrationSpinner();
            spinner->set_margin_top(24);
            spinner->set_margin_bottom(24);
            rounds_.pack_start(*spinner, Gtk::PACK_SHRINK);
        }
        rounds_.show_all();
    }

    platform::ProviderContainer& container_;
    std::string schoolId_;
    Gtk::Box rounds_{Gtk::ORIENTATION_VERTICAL, 8};
    platform::WidgetLifetime lifetime_;
};

Gtk::Widget* facultyView(Gtk::Widget& owner, platform::WidgetLifetime::Token alive, const std::string& schoolId,
                         bool isStaff) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    list->set_name("calibration-faculty-view");
    list->set_border_width(16);
    list->set_valign(Gtk::ALIGN_START);
    list->pack_start(*infoCard("calibration-faculty-info", "Calibration rounds are run by school admins",
                               "When you're invited, the round shows up under Calibration in your navigation and in "
                               "your notifications."),
                     Gtk::PACK_SHRINK);
    Gtk::Widget* from = &owner;
    if (isStaff) {
        auto* library = linkCard("calibration-faculty-exemplars", "bookmark_border", "Exemplar library",
                                 std::string("Agreed scores from past rounds"));
        const std::string path = CalibrationPaths::exemplars(schoolId);
        library->signal_clicked().connect([from, alive, path] {
            if (alive) pushThen(*from, path, alive, {});
        });
        list->pack_start(*library, Gtk::PACK_SHRINK);
    }
    auto* mine = linkCard("calibration-faculty-my-rounds", "checklist", "My calibration rounds", std::nullopt);
    mine->signal_clicked().connect([from, alive] {
        if (alive) pushThen(*from, "/calibration", alive, {});
    });
    list->pack_start(*mine, Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(*calibrationTopAligned(Gtk::make_managed<MPageWidth>(960, list)));
    return scrolled;
}

Gtk::Widget* anchorLine(const CalibrationAnchor& anchor) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->set_margin_top(8);
    auto* head = calibrationStyledText(anchor.itemLabel.value_or(anchor.itemKey) + ": " + calibrationValueLabel(anchor.value),
                        "calibration-anchor-line");
    head->set_name("calibration-anchor-line");
    box->pack_start(*head, Gtk::PACK_SHRINK);
    box->pack_start(*calibrationSmallText(anchor.rationale), Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

std::string calibrationRoundTileFirstLine(const CalibrationRoundSummary& r) {
    return r.templateName + " v" + std::to_string(r.templateVersion);
}

std::string calibrationRoundTileSecondLine(const CalibrationRoundSummary& r) {
    std::string line = std::to_string(r.submitted) + "/" + std::to_string(r.participants) + " submitted · " +
                       std::to_string(r.cases) + " cases";
    if (r.dueAt && !r.isClosed()) line += " · due " + calibrationShortDate(r.dueAt);
    if (r.isClosed() && r.flaggedItems)
        line += " · " + std::to_string(*r.flaggedItems) + " flagged item" + (*r.flaggedItems == 1 ? "" : "s");
    return line;
}

CalibrationSection::CalibrationSection(platform::ProviderContainer& container, std::string schoolSpaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), schoolId_(std::move(schoolSpaceId)) {
    set_name("calibration-section");
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, calibrationAccessProvider(schoolId_),
                                     [this, alive](const auto&) {
                                         Glib::signal_idle().connect_once([this, alive] {
                                             if (alive) render();
                                         });
                                     });
    render();
}

CalibrationSection::~CalibrationSection() { lifetime_.end(); }

std::string CalibrationSection::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

void CalibrationSection::render() {
    const auto state = platform::read(container_, calibrationAccessProvider(schoolId_));
    const CalibrationAccess* access = state.valueOrNull();
    std::string next;
    if (state.hasError() && !state.isLoading())
        next = "error";
    else if (!access)
        next = "loading";
    else if (!access->available)
        next = "unavailable";
    else
        next = access->isAdmin ? "admin" : "faculty";
    // The same view stays: a reloaded access that changes nothing keeps the
    // admin's list where it was.
    if (shown_ && next == state_ && next != "error" && next != "faculty") return;
    if (shown_) platform::discardChild(*this, *shown_);
    shown_ = message_ = nullptr;
    state_ = next;
    auto alive = lifetime_.token();
    if (next == "error") {
        message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()),
                                                         [this, alive] {
                                                             if (alive)
                                                                 platform::invalidate(
                                                                     container_, calibrationAccessProvider(schoolId_));
                                                         });
        shown_ = message_;
    } else if (next == "loading") {
        shown_ = calibrationSpinner();
    } else if (next == "unavailable") {
        message_ = Gtk::make_managed<CalibrationMessage>("hourglass_empty",
                                                         "Faculty calibration isn't available for this space yet.");
        shown_ = message_;
    } else if (next == "admin") {
        shown_ = Gtk::make_managed<AdminRounds>(container_, schoolId_);
    } else {
        shown_ = facultyView(*this, alive, schoolId_, access->isStaff);
    }
    pack_start(*shown_, Gtk::PACK_EXPAND_WIDGET);
    shown_->show_all();
}

CalibrationExemplarsPage::CalibrationExemplarsPage(platform::ProviderContainer& container, std::string schoolSpaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), schoolId_(std::move(schoolSpaceId)) {
    set_name("calibration-exemplars-page");
    bar_ = PageBar::withBack("Exemplar library", *this);
    pack_start(*bar_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, calibrationExemplarsProvider(schoolId_),
                                     [this, alive](const auto&) {
                                         Glib::signal_idle().connect_once([this, alive] {
                                             if (alive) render();
                                         });
                                     });
    show_all();
    render();
}

CalibrationExemplarsPage::~CalibrationExemplarsPage() { lifetime_.end(); }

std::string CalibrationExemplarsPage::title() const { return bar_->title().get_text(); }

std::string CalibrationExemplarsPage::messageText() const {
    auto* m = dynamic_cast<CalibrationMessage*>(message_);
    return m ? m->message() : "";
}

void CalibrationExemplarsPage::render() {
    const auto state = platform::read(container_, calibrationExemplarsProvider(schoolId_));
    const std::vector<CalibrationExemplarRound>* library = state.valueOrNull();
    if (shown_) platform::discardChild(frame_, *shown_);
    shown_ = message_ = nullptr;
    auto alive = lifetime_.token();
    if (state.hasError() && !state.isLoading()) {
        state_ = "error";
        message_ = Gtk::make_managed<CalibrationMessage>("error_outline", calibrationErrorText(state.error()),
                                                         [this, alive] {
                                                             if (alive)
                                                                 platform::invalidate(
                                                                     container_, calibrationExemplarsProvider(schoolId_));
                                                         });
        shown_ = message_;
    } else if (!library) {
        state_ = "loading";
        shown_ = calibrationSpinner();
    } else if (library->empty()) {
        state_ = "empty";
        message_ = Gtk::make_managed<CalibrationMessage>(
            "bookmark_border",
            "No anchors recorded yet. They appear here after an admin records agreed scores on a closed round.");
        shown_ = message_;
    } else {
        state_ = "library";
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        list->set_name("calibration-exemplar-list");
        list->set_border_width(16);
        list->set_valign(Gtk::ALIGN_START);
        for (const CalibrationExemplarRound& round : *library) {
            auto* name = calibrationStyledText(round.roundName, "text-title-medium");
            a11y::setRole(*name, ATK_ROLE_HEADING);
            list->pack_start(*name, Gtk::PACK_SHRINK);
            std::string meta = round.templateName.value_or("");
            if (round.closedAt) meta += (meta.empty() ? "" : " · ") + ("closed " + calibrationShortDate(round.closedAt));
            if (!meta.empty()) {
                auto* line = muted(meta);
                line->set_name("calibration-exemplar-round-line");
                list->pack_start(*line, Gtk::PACK_SHRINK);
            }
            for (const CalibrationExemplarCase& c : round.cases) {
                auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                card->set_name("calibration-exemplar-case");
                card->get_style_context()->add_class("calibration-exemplar-case");
                card->pack_start(*calibrationStyledText(c.label, "text-title-small"), Gtk::PACK_SHRINK);
                if (c.title && !c.title->empty()) card->pack_start(*calibrationStyledText(*c.title, "text-body-medium"), Gtk::PACK_SHRINK);
                if (c.description && !c.description->empty())
                    card->pack_start(*calibrationSmallText(*c.description), Gtk::PACK_SHRINK);
                for (const CalibrationAnchor& a : c.anchors) card->pack_start(*anchorLine(a), Gtk::PACK_SHRINK);
                list->pack_start(*card, Gtk::PACK_SHRINK);
            }
            auto* gap = Gtk::make_managed<Gtk::Box>();
            gap->set_size_request(-1, 16);
            list->pack_start(*gap, Gtk::PACK_SHRINK);
        }
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scrolled->add(*calibrationTopAligned(Gtk::make_managed<MPageWidth>(960, list)));
        shown_ = scrolled;
    }
    frame_.pack_start(*shown_, Gtk::PACK_EXPAND_WIDGET);
    shown_->show_all();
}

}  // namespace quorvane
