#include "app/views/cbde/views/my_progress_page.h"

#include "app/providers/user/current_uid_provider.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/levelbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/config/router/records/cases.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/views/start_submission_flow.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

std::string progressTrim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

Gtk::Label* progressText(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

Gtk::Label* progressDigits(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<span size='x-large' weight='bold'>" + Glib::Markup::escape_text(text) + "</span>");
    l->get_style_context()->add_class("accent");
    return l;
}

Gtk::Widget* progressDivider() {
    auto* d = Gtk::make_managed<Gtk::Separator>();
    d->set_opacity(0.2);
    return d;
}

}  // namespace

std::vector<CompetencyCategoryProgress> progressCategoryOrder(std::vector<CompetencyCategoryProgress> categories) {
    std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) {
        if (a.signedOffCount != b.signedOffCount) return a.signedOffCount > b.signedOffCount;
        return a.displayName < b.displayName;
    });
    return categories;
}

std::string progressNeedsWorkText(int count) {
    return count == 1 ? "1 needs work" : std::to_string(count) + " need work";
}

std::string progressCategoryLabel(const CompetencyCategoryProgress& c) {
    std::string out = c.displayName + ": " + std::to_string(c.signedOffCount);
    if (c.minimumRequired) out += " of " + std::to_string(*c.minimumRequired);
    out += " signed off";
    if (c.needsWorkCount > 0) out += ", " + std::to_string(c.needsWorkCount) + " need work";
    return out;
}

double progressBarFraction(int signedOff, std::optional<int> minimum) {
    if (!minimum || *minimum < 1) return 0;
    return std::clamp(static_cast<double>(signedOff) / *minimum, 0.0, 1.0);
}

std::string feedbackRowTitle(const CbdeFeedbackItem& item) {
    const std::string title = progressTrim(item.caseTitle.value_or(""));
    if (!title.empty()) return title;
    if (item.procedure && !item.procedure->empty()) return *item.procedure;
    return "Untitled case";
}

std::string feedbackRowSubtitle(const CbdeFeedbackItem& item, const std::optional<std::string>& reviewerName) {
    std::vector<std::string> parts;
    const std::string title = feedbackRowTitle(item);
    if (item.procedure && !item.procedure->empty() && *item.procedure != title) parts.push_back(*item.procedure);
    if (reviewerName) {
        const std::string name = progressTrim(*reviewerName);
        if (!name.empty()) parts.push_back(name);
    }
    parts.push_back(platform::formatDatePattern(item.createdAt.toLocal(), "MMM d"));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " \u00b7 ") + p;
    return out;
}

MyProgressPage::MyProgressPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("my-progress-page");
    set_hexpand(true);
    set_vexpand(true);
    memberId_ = platform::read(container_, currentUserIdProvider);
    // Opened first, before the member's record has loaded: the signed-in
    // member's stored id says whose progress this is.
    if (!memberId_ || memberId_->empty()) memberId_ = platform::read(container_, currentUIDProvider);
    if (memberId_ && memberId_->empty()) memberId_.reset();

    auto* bar = Gtk::make_managed<PageBar>(
        "My Progress", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                        .tooltip = [] { return std::string("Back"); },
                                        .visible = [this] { return routerCanGoBack(*this); },
                                        .onPressed = [this] { routerGoBack(*this); }});
    bar_.pack_start(*bar, Gtk::PACK_EXPAND_WIDGET);
    if (memberId_) {
        auto* submit = Gtk::make_managed<Gtk::Button>();
        submit->set_name("my-progress-submit");
        submit->set_image_from_icon_name("document-new-symbolic", Gtk::ICON_SIZE_BUTTON);
        submit->set_relief(Gtk::RELIEF_NONE);
        submit->set_tooltip_text("Submit a case");
        a11y::setName(*submit, "Submit a case");
        auto alive = lifetime_.token();
        submit->signal_clicked().connect([this, alive] {
            if (alive) submitACase();
        });
        bar_.pack_start(*submit, Gtk::PACK_SHRINK);
    }
    pack_start(bar_, Gtk::PACK_SHRINK);

    if (!memberId_) {
        auto* none = centredLabel("Sign in to view your competency progress.", nullptr);
        none->set_name("my-progress-not-signed-in");
        none->set_vexpand(true);
        pack_start(*none, Gtk::PACK_EXPAND_WIDGET);
        show_all();
        return;
    }
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    content_.set_name("my-progress-body");
    scrolled->add(content_);
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    progress_ = platform::listen(container_, competencyProgressProvider(*memberId_),
                                 [this](const auto*, const auto&) { render(); });
    feedback_ = platform::listen(container_, studentFeedbackProvider(*memberId_),
                                 [this](const auto*, const auto&) { render(); });
    render();
    show_all();
}

MyProgressPage::~MyProgressPage() {
    progress_.close();
    feedback_.close();
    for (auto& r : reviewers_) r.close();
    lifetime_.end();
}

Future<void> MyProgressPage::refresh() {
    if (!memberId_) co_return;
    platform::ProviderContainer& c = container_;
    const std::string id = *memberId_;
    c.invalidate(competencyProgressProvider(id).def());
    c.invalidate(studentFeedbackProvider(id).def());
    auto arriving = platform::readFuture(c, competencyProgressProvider(id));
    try {
        co_await std::move(arriving);
    } catch (...) {
        // The page shows the failure itself.
    }
}

void MyProgressPage::submitACase() {
    const auto id = platform::read(container_, currentUserIdProvider);
    if (!id || id->empty()) {
        if (auto* r = platform::routerOf(*this)) CreateCasePageRoute{}.push(*r).ignore();
        return;
    }
    pickCaseAndSubmit(*this, container_, *id).ignore();
}

void MyProgressPage::render() {
    for (Gtk::Widget* child : content_.get_children()) platform::discardChild(content_, *child);
    const auto v = platform::read(container_, competencyProgressProvider(*memberId_));
    auto alive = lifetime_.token();
    v.when(
        [&](const CompetencyProgressModel& progress) {
            if (progress.categories.empty()) {
                auto* empty = Gtk::make_managed<MEmptyState>(MEmptyState::Params{
                    .title = "Submit a case to start tracking your sign-offs.",
                    .message = std::string("Cases appear here grouped by procedure category."),
                    .icon = std::string("assignment"),
                    .actionLabel = std::string("Submit a case"),
                    .onAction =
                        [this, alive] {
                            if (alive) submitACase();
                        },
                    .actionKey = "my-progress-empty-submit",
                    .compact = true});
                content_.pack_start(*empty, Gtk::PACK_SHRINK);
                return 0;
            }
            content_.pack_start(*buildList(progress), Gtk::PACK_SHRINK);
            return 0;
        },
        [&](std::exception_ptr) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_name("my-progress-error");
            box->set_border_width(32);
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DND);
            icon->set_pixel_size(32);
            box->pack_start(*icon, Gtk::PACK_SHRINK);
            box->pack_start(*centredLabel("Couldn't load your progress.", nullptr), Gtk::PACK_SHRINK);
            auto* retry = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Retry",
                .onPressed =
                    [this, alive] {
                        if (alive) container_.invalidate(competencyProgressProvider(*memberId_).def());
                    },
                .variant = MButtonVariant::primary,
                .key = "my-progress-retry"});
            retry->set_halign(Gtk::ALIGN_CENTER);
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            content_.pack_start(*box, Gtk::PACK_SHRINK);
            return 0;
        },
        [&] {
            auto* skeleton = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            skeleton->set_name("my-progress-loading");
            a11y::setName(*skeleton, "Loading your progress");
            for (int i = 0; i < 6; ++i) {
                if (i > 0) skeleton->pack_start(*progressDivider(), Gtk::PACK_SHRINK);
                auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
                row->set_size_request(-1, 48);
                row->set_border_width(12);
                auto* bar = Gtk::make_managed<Gtk::Box>();
                bar->get_style_context()->add_class("skeleton-bar");
                row->pack_start(*bar, Gtk::PACK_EXPAND_WIDGET);
                auto* end = Gtk::make_managed<Gtk::Box>();
                end->set_size_request(32, -1);
                end->get_style_context()->add_class("skeleton-bar");
                row->pack_start(*end, Gtk::PACK_SHRINK);
                skeleton->pack_start(*row, Gtk::PACK_SHRINK);
            }
            content_.pack_start(*skeleton, Gtk::PACK_SHRINK);
            return 0;
        });
    content_.show_all();
}

Gtk::Widget* MyProgressPage::buildFeedback() {
    const auto v = platform::read(container_, studentFeedbackProvider(*memberId_));
    const auto* items = v.hasError() && !v.isLoading() ? nullptr : v.valueOrNull();
    if (items == nullptr || items->empty()) return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_name("recent-feedback-section");
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Recent feedback</b>");
    title->set_xalign(0);
    title->set_margin_start(16);
    title->set_margin_top(8);
    title->set_margin_bottom(4);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    std::vector<std::string> watched;
    const std::size_t n = std::min<std::size_t>(5, items->size());
    for (std::size_t i = 0; i < n; ++i) {
        const CbdeFeedbackItem& item = (*items)[i];
        watched.push_back(item.responderId);
        const auto reviewer = platform::read(container_, userByIdProvider(item.responderId));
        std::optional<std::string> name;
        if (reviewer) name = reviewer->displayName();
        const bool needsWork = item.decision == CbdeDecision::needsWork;
        const std::string heading = feedbackRowTitle(item);
        const std::string sub = feedbackRowSubtitle(item, name);
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_name("feedback-row");
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_size_request(-1, 56);
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* t = progressText(heading);
        t->set_ellipsize(Pango::ELLIPSIZE_END);
        text->pack_start(*t, Gtk::PACK_SHRINK);
        auto* s = progressText(sub, "dim-label");
        s->set_ellipsize(Pango::ELLIPSIZE_END);
        text->pack_start(*s, Gtk::PACK_SHRINK);
        content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        auto* decision = Gtk::make_managed<Gtk::Label>();
        decision->set_markup("<b>" + Glib::Markup::escape_text(cbdeDecisionLabel(item.decision)) + "</b>");
        decision->get_style_context()->add_class(needsWork ? "error" : "accent");
        content->pack_start(*decision, Gtk::PACK_SHRINK);
        row->add(*content);
        a11y::setName(*row, heading + ", " + sub + ", " + cbdeDecisionLabel(item.decision) + ", open the case");
        const std::string caseId = item.caseId;
        row->signal_clicked().connect([this, caseId] {
            auto* r = platform::routerOf(*this);
            if (r == nullptr) return;
            CaseDetailPageRoute route;
            route.caseId = caseId;
            route.showFeedback = true;
            route.push(*r).ignore();
        });
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    auto* end = Gtk::make_managed<Gtk::Separator>();
    box->pack_start(*end, Gtk::PACK_SHRINK);
    // Names that arrive later fill the subtitles in.
    if (watched != reviewerIds_) {
        for (auto& r : reviewers_) r.close();
        reviewers_.clear();
        reviewerIds_ = watched;
        auto alive = lifetime_.token();
        for (const std::string& id : watched)
            reviewers_.push_back(platform::listen(container_, userByIdProvider(id), [this, alive](const auto*, const auto&) {
                if (!alive || renderQueued_) return;
                renderQueued_ = true;
                Glib::signal_idle().connect_once([this, alive] {
                    if (!alive) return;
                    renderQueued_ = false;
                    render();
                });
            }));
    }
    return box;
}

Gtk::Widget* MyProgressPage::buildList(const CompetencyProgressModel& progress) {
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    list->set_name("my-progress-list");
    list->set_margin_top(8);
    list->set_margin_bottom(8);
    if (Gtk::Widget* feedback = buildFeedback()) list->pack_start(*feedback, Gtk::PACK_SHRINK);

    auto* total = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    total->set_name("my-progress-total");
    total->set_border_width(16);
    auto* captions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    captions->pack_start(*progressText("Signed off", "dim-label"), Gtk::PACK_SHRINK);
    captions->pack_start(*progressText("Across all procedure categories"), Gtk::PACK_SHRINK);
    total->pack_start(*captions, Gtk::PACK_EXPAND_WIDGET);
    total->pack_start(*progressDigits(std::to_string(progress.totalSignedOff)), Gtk::PACK_SHRINK);
    a11y::merge(*total, "Signed off across all procedure categories: " + std::to_string(progress.totalSignedOff));
    list->pack_start(*total, Gtk::PACK_SHRINK);

    for (const CompetencyCategoryProgress& c : progressCategoryOrder(progress.categories)) {
        list->pack_start(*progressDivider(), Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_name("progress-category-row");
        row->set_size_request(-1, 48);
        row->set_border_width(12);
        row->set_margin_start(4);
        auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->set_markup("<b>" + Glib::Markup::escape_text(c.displayName) + "</b>");
        name->set_xalign(0);
        left->pack_start(*name, Gtk::PACK_SHRINK);
        if (c.minimumRequired) {
            auto* bar = Gtk::make_managed<Gtk::LevelBar>();
            bar->set_name("progress-category-bar");
            bar->set_min_value(0);
            bar->set_max_value(1);
            bar->set_value(progressBarFraction(c.signedOffCount, c.minimumRequired));
            bar->set_size_request(-1, 4);
            left->pack_start(*bar, Gtk::PACK_SHRINK);
        }
        if (c.needsWorkCount > 0) {
            auto* nw = progressText(progressNeedsWorkText(c.needsWorkCount), "error");
            nw->set_name("progress-category-needs-work");
            left->pack_start(*nw, Gtk::PACK_SHRINK);
        }
        row->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
        std::string count = std::to_string(c.signedOffCount);
        if (c.minimumRequired) count += "/" + std::to_string(*c.minimumRequired);
        row->pack_start(*progressDigits(count), Gtk::PACK_SHRINK);
        a11y::merge(*row, progressCategoryLabel(c));
        list->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return list;
}

}  // namespace quorvane
