#include "app/views/cbde/widgets/course_cases_tab.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <cctype>

#include "app/models/cases/case_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/semantic_labels.h"
#include "app/views/cbde/rubrics/grading_rubric.h"
#include "app/views/cbde/widgets/faculty_grading_sheet.h"
#include "app/views/shared/images/signed_network_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

constexpr int kInboxPageSize = 50;
constexpr int kThumbSize = 56;
constexpr int kThumbDecodeWidth = 168;

void inboxClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

std::string lowered(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

Gtk::Widget* neutralSquare(const char* icon, const std::string& name) {
    auto* square = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    square->set_name(name);
    square->set_size_request(kThumbSize, kThumbSize);
    square->get_style_context()->add_class("surface-container-highest");
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    square->set_valign(Gtk::ALIGN_CENTER);
    image->set_size_request(kThumbSize, kThumbSize);
    square->pack_start(*image, Gtk::PACK_SHRINK);
    return square;
}

Gtk::Widget* thumbnailOf(const std::shared_ptr<const CaseModel>& c) {
    const std::optional<PhotoModel> photo = c ? c->postImage() : std::nullopt;
    if (!photo) return neutralSquare("image-x-generic-symbolic", "inbox-thumb-placeholder");
    SignedNetworkImage::Params p;
    p.photo = *photo;
    p.tier = ImageTier::thumb;
    p.width = kThumbSize;
    p.height = kThumbSize;
    p.cacheWidth = kThumbDecodeWidth;
    p.cornerRadius = 8;
    p.fit = ImageFit::cover;
    // The index and count only once the details (all photos) are in.
    const int count = static_cast<int>(c->photos().size());
    p.semanticLabel = count > 1 ? casePhotoSemanticLabel(photo->caption, 0, count) : casePhotoSemanticLabel(photo->caption);
    p.errorBuilder = [](const std::string&, std::exception_ptr) -> Gtk::Widget* {
        return neutralSquare("image-missing-symbolic", "inbox-thumb-broken");
    };
    return Gtk::make_managed<SignedNetworkImage>(std::move(p));
}

// Six rows shaped like a row: a square beside two bars.
Gtk::Widget* inboxSkeleton() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    box->set_name("inbox-skeleton");
    a11y::setName(*box, "Loading submissions");
    for (int i = 0; i < 6; ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_margin_start(16);
        row->set_margin_top(8);
        row->set_margin_bottom(8);
        auto* square = Gtk::make_managed<Gtk::Box>();
        square->set_size_request(kThumbSize, kThumbSize);
        square->get_style_context()->add_class("skeleton");
        row->pack_start(*square, Gtk::PACK_SHRINK);
        auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        bars->set_valign(Gtk::ALIGN_CENTER);
        for (auto [w, h] : {std::pair{180, 14}, std::pair{120, 12}}) {
            auto* bar = Gtk::make_managed<Gtk::Box>();
            bar->set_size_request(w, h);
            bar->set_halign(Gtk::ALIGN_START);
            bar->get_style_context()->add_class("skeleton");
            bars->pack_start(*bar, Gtk::PACK_SHRINK);
        }
        row->pack_start(*bars, Gtk::PACK_SHRINK);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return box;
}

const std::vector<std::optional<CaseSubmissionStatus>>& chipOrder() {
    static const std::vector<std::optional<CaseSubmissionStatus>> order{
        CaseSubmissionStatus::selfSubmitted, CaseSubmissionStatus::facultyReviewing, CaseSubmissionStatus::signedOff,
        CaseSubmissionStatus::needsWork, std::nullopt};
    return order;
}

std::string chipLabel(const std::optional<CaseSubmissionStatus>& s) {
    return s ? caseSubmissionStatusLabel(*s) : "All";
}

std::string chipKey(const std::optional<CaseSubmissionStatus>& s) {
    if (!s) return "inbox-filter-all";
    switch (*s) {
        case CaseSubmissionStatus::draft: return "inbox-filter-draft";
        case CaseSubmissionStatus::selfSubmitted: return "inbox-filter-awaiting";
        case CaseSubmissionStatus::facultyReviewing: return "inbox-filter-in-review";
        case CaseSubmissionStatus::signedOff: return "inbox-filter-signed-off";
        case CaseSubmissionStatus::needsWork: return "inbox-filter-needs-work";
    }
    return "inbox-filter";
}

}  // namespace

std::string caseSubmissionStatusLabel(CaseSubmissionStatus status) {
    switch (status) {
        case CaseSubmissionStatus::draft: return "Draft";
        case CaseSubmissionStatus::selfSubmitted: return "Awaiting grading";
        case CaseSubmissionStatus::facultyReviewing: return "In review";
        case CaseSubmissionStatus::signedOff: return "Signed off";
        case CaseSubmissionStatus::needsWork: return "Needs work";
    }
    return "";
}

std::string caseSubmissionStatusTone(CaseSubmissionStatus status) {
    switch (status) {
        case CaseSubmissionStatus::draft: return "surface-container-highest";
        case CaseSubmissionStatus::selfSubmitted: return "primary-container";
        case CaseSubmissionStatus::facultyReviewing: return "secondary-container";
        case CaseSubmissionStatus::signedOff: return "tertiary-container";
        case CaseSubmissionStatus::needsWork: return "error-container";
    }
    return "";
}

// -- a row ---------------------------------------------------------------------

SubmissionInboxRow::SubmissionInboxRow(platform::ProviderContainer& container, CaseSubmissionModel submission,
                                       std::string spaceId, SubmissionInboxKind kind)
    : container_(container), submission_(std::move(submission)), spaceId_(std::move(spaceId)), kind_(kind) {
    set_name("inbox-row-" + submission_.id);
    set_relief(Gtk::RELIEF_NONE);
    add(content_);
    content_.set_margin_start(8);
    content_.set_margin_end(8);
    content_.set_margin_top(6);
    content_.set_margin_bottom(6);
    auto alive = lifetime_.token();
    signal_clicked().connect([this, alive] {
        if (alive) open();
    });
    auto again = [this, alive](const auto*, const auto&) {
        if (alive) render();
    };
    if (kind_ == SubmissionInboxKind::course)
        watches_.push_back(
            platform::listen(container_, assignmentsProvider(AssignmentsKey{spaceId_, false}), again, false));
    watches_.push_back(platform::listen(container_, userProfessionalNameProvider(submission_.studentId), again, false));
    if (submission_.claimedBy)
        watches_.push_back(platform::listen(container_, userByIdProvider(*submission_.claimedBy), again, false));
    // The prefetch first: a case already loaded makes the row tappable at once.
    startPrefetch(container_, *this);
    render();
}

SubmissionInboxRow::~SubmissionInboxRow() {
    for (auto& w : watches_) w.close();
    lifetime_.end();
}

std::optional<AssignmentModel> SubmissionInboxRow::assignment() const {
    if (kind_ != SubmissionInboxKind::course || !submission_.assignmentId) return std::nullopt;
    const auto v = platform::read(container_, assignmentsProvider(AssignmentsKey{spaceId_, false}));
    const auto* list = v.valueOrNull();
    if (!list || v.hasError()) return std::nullopt;
    for (const auto& a : *list)
        if (a.id == *submission_.assignmentId && !a.archivedAt) return a;
    return std::nullopt;
}

bool SubmissionInboxRow::late() const { return isSubmissionLate(assignment(), submission_); }

void SubmissionInboxRow::render() {
    inboxClear(content_);
    const auto c = loadedCase();
    const std::optional<AssignmentModel> a = assignment();
    const bool isLate = isSubmissionLate(a, submission_);
    const std::string title = c ? c->title() : "";
    const std::string student = platform::read(container_, userProfessionalNameProvider(submission_.studentId));

    content_.pack_start(*thumbnailOf(c), Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title.empty() ? "Untitled case" : title);
    t->set_xalign(0);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    t->get_style_context()->add_class("title");
    column->pack_start(*t, Gtk::PACK_SHRINK);
    auto* s = Gtk::make_managed<Gtk::Label>(student);
    s->set_xalign(0);
    s->set_ellipsize(Pango::ELLIPSIZE_END);
    s->get_style_context()->add_class("muted");
    column->pack_start(*s, Gtk::PACK_SHRINK);
    auto* pills = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (a) pills->pack_start(*makeGradingPill(a->name, "document-edit-symbolic", nullptr, "inbox-pill-assignment"), Gtk::PACK_SHRINK);
    if (isLate) pills->pack_start(*makeGradingPill("Late", nullptr, "error-container", "inbox-pill-late"), Gtk::PACK_SHRINK);
    const std::string tone = caseSubmissionStatusTone(submission_.status);
    pills->pack_start(*makeGradingPill(caseSubmissionStatusLabel(submission_.status), nullptr, tone.c_str(), "inbox-status-badge"), Gtk::PACK_SHRINK);
    if (submission_.claimedBy) {
        const auto who = platform::read(container_, userByIdProvider(*submission_.claimedBy));
        pills->pack_start(*makeGradingPill("Claimed by " + (who ? who->displayName() : std::string("a colleague")),
                              "changes-prevent-symbolic", nullptr, "inbox-pill-claimed"), Gtk::PACK_SHRINK);
    }
    column->pack_start(*pills, Gtk::PACK_SHRINK);
    content_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    content_.pack_start(*chevron, Gtk::PACK_SHRINK);

    // The label begins with the case's own title, even an empty one.
    std::vector<std::string> parts{c ? title : "untitled case", "by " + student};
    if (a) parts.push_back("in " + a->name);
    parts.push_back(lowered(caseSubmissionStatusLabel(submission_.status)));
    if (isLate) parts.push_back("late");
    parts.push_back("tap to grade");
    label_.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) label_ += (i ? ", " : "") + parts[i];
    a11y::setName(*this, label_);
    set_sensitive(static_cast<bool>(c));
    content_.show_all();
}

void SubmissionInboxRow::open() {
    const auto c = loadedCase();
    if (!c) return;
    const GradingRubricScope scope = gradingRubricScope(container_, submission_, spaceId_);
    const std::optional<std::string> category = kind_ == SubmissionInboxKind::course
                                                    ? resolveGradingCategoryId(submission_, assignment())
                                                    : resolveGradingCategoryId(submission_);
    FacultyGradingSheet::Args args{c, submission_, category, scope.organizationId,
                                   scope.spaceId.empty() ? std::nullopt : std::optional(scope.spaceId)};
    FacultyGradingSheet::show(*this, container_, std::move(args)).ignore();
}

// -- the tab -------------------------------------------------------------------

SubmissionInboxTab::SubmissionInboxTab(platform::ProviderContainer& container, std::string spaceId,
                                       SubmissionInboxKind kind, std::function<void()> createAssignment)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      spaceId_(std::move(spaceId)),
      kind_(kind),
      createAssignment_(std::move(createAssignment)) {
    auto* chips = Gtk::make_managed<Gtk::ScrolledWindow>();
    chips->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    chipRow_.set_name("inbox-filter-row");
    chipRow_.set_margin_start(16);
    chipRow_.set_margin_end(16);
    chipRow_.set_margin_top(8);
    chipRow_.set_margin_bottom(8);
    chips->add(chipRow_);
    pack_start(*chips, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    body_.set_name("inbox-body");
    scrolled->add(body_);
    auto alive = lifetime_.token();
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    if (kind_ == SubmissionInboxKind::course)
        assignments_ = platform::listen(
            container_, assignmentsProvider(AssignmentsKey{spaceId_, false}),
            [this, alive](const auto*, const auto&) {
                // Only the empty state tells of the assignments.
                if (alive && rows_.empty()) render();
            },
            false);
    renderChips();
    watchList();
    show_all();
}

SubmissionInboxTab::~SubmissionInboxTab() {
    list_.close();
    assignments_.close();
    lifetime_.end();
}

const platform::FutureProviderFamily<CaseSubmissionList, CourseSubmissionsKey>& SubmissionInboxTab::family() const {
    return kind_ == SubmissionInboxKind::course ? courseSubmissionsProvider : crossCourseSubmissionsProvider;
}

CourseSubmissionsKey SubmissionInboxTab::listKey() const {
    return CourseSubmissionsKey{spaceId_, kInboxPageSize, 0, filter_};
}

void SubmissionInboxTab::setFilter(std::optional<CaseSubmissionStatus> status) {
    if (status == filter_) return;
    filter_ = status;
    renderChips();
    watchList();
}

void SubmissionInboxTab::watchList() {
    list_.close();
    auto alive = lifetime_.token();
    list_ = platform::listen(
        container_, family()(listKey()),
        [this, alive](const auto*, const auto&) {
            if (!alive || renderQueued_) return;
            renderQueued_ = true;
            auto token = lifetime_.token();
            Glib::signal_idle().connect_once([this, token] {
                if (!token) return;
                renderQueued_ = false;
                render();
            });
        },
        false);
    render();
}

Future<void> SubmissionInboxTab::refresh() {
    platform::ProviderContainer* c = &container_;
    const auto provider = family()(listKey());
    platform::invalidate(*c, provider);
    auto arriving = platform::readFuture(*c, provider);
    try {
        co_await std::move(arriving);
    } catch (...) {
        // The tab shows the failure itself.
    }
}

void SubmissionInboxTab::renderChips() {
    inboxClear(chipRow_);
    chips_.clear();
    for (const auto& status : chipOrder()) {
        const bool selected = status == filter_;
        auto* chip = Gtk::make_managed<Gtk::Button>(chipLabel(status));
        chip->set_name(chipKey(status));
        chip->set_size_request(-1, 48);
        chip->get_style_context()->add_class("chip");
        if (selected) {
            chip->get_style_context()->add_class("primary-container");
            if (auto* label = dynamic_cast<Gtk::Label*>(chip->get_child()))
                label->set_markup("<b>" + Glib::Markup::escape_text(chipLabel(status)) + "</b>");
        } else {
            chip->get_style_context()->add_class("outlined");
        }
        a11y::setName(*chip, chipLabel(status) + " filter" + (selected ? ", selected" : ""));
        a11y::setSelection(*chip, true, selected);
        auto alive = lifetime_.token();
        chip->signal_clicked().connect([this, alive, status] {
            if (!alive) return;
            // Deferred: the chip row is rebuilt, this chip with it.
            Glib::signal_idle().connect_once([this, alive, status] {
                if (alive) setFilter(status);
            });
        });
        chips_.push_back(chip);
        chipRow_.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    chipRow_.show_all();
}

Gtk::Widget* SubmissionInboxTab::emptyState() {
    MEmptyState::Params p;
    p.compact = true;
    if (kind_ == SubmissionInboxKind::school) {
        if (!filter_) {
            p.title = "Nothing to sign off.";
            p.message = std::string(
                "Submissions logged outside a course (extramural rotations, clinic encounters) appear here for any "
                "school admin to claim and sign off.");
        } else {
            p.title = "No submissions from outside a course match this filter.";
        }
    } else {
        if (!filter_) p.title = "No submissions yet. Set up the first assignment to get students going.";
        else
            switch (*filter_) {
                case CaseSubmissionStatus::selfSubmitted:
                    p.title = "Nothing is waiting to be graded. New submissions appear here.";
                    break;
                case CaseSubmissionStatus::facultyReviewing: p.title = "No cases are being graded right now."; break;
                case CaseSubmissionStatus::signedOff: p.title = "No signed-off cases yet."; break;
                case CaseSubmissionStatus::needsWork: p.title = "No cases are waiting on student revisions."; break;
                case CaseSubmissionStatus::draft: p.title = "No submissions yet."; break;
            }
        const auto v = platform::read(container_, assignmentsProvider(AssignmentsKey{spaceId_, false}));
        const auto* list = v.valueOrNull();
        const bool none = list && !v.isLoading() && !v.hasError() && list->empty();
        if (none && createAssignment_) {
            p.message = std::string("This course has no assignments yet.");
            p.actionLabel = std::string("Create an assignment");
            p.onAction = createAssignment_;
            p.actionKey = "inbox-create-assignment";
        }
    }
    auto* empty = Gtk::make_managed<MEmptyState>(std::move(p));
    empty->set_name("inbox-empty");
    return empty;
}

void SubmissionInboxTab::render() {
    inboxClear(body_);
    rows_.clear();
    const auto v = platform::read(container_, family()(listKey()));
    platform::ProviderContainer* c = &container_;
    if (v.hasError() && !v.isLoading()) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        box->set_name("inbox-error");
        box->set_margin_top(48);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DND);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(kind_ == SubmissionInboxKind::course
                                                       ? "Couldn't load submissions for this course."
                                                       : "Couldn't load submissions from outside a course.");
        text->set_line_wrap(true);
        box->pack_start(*text, Gtk::PACK_SHRINK);
        const CourseSubmissionsKey key = listKey();
        const auto* fam = &family();
        auto* retry = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Retry",
            .onPressed = [c, fam, key] { platform::invalidate(*c, (*fam)(key)); },
            .variant = MButtonVariant::primary,
            .key = "inbox-retry"});
        retry->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*retry, Gtk::PACK_SHRINK);
        body_.pack_start(*box, Gtk::PACK_SHRINK);
    } else if (!v.valueOrNull()) {
        body_.pack_start(*inboxSkeleton(), Gtk::PACK_SHRINK);
    } else if (v.valueOrNull()->empty()) {
        body_.pack_start(*emptyState(), Gtk::PACK_SHRINK);
    } else {
        for (const CaseSubmissionModel& s : *v.valueOrNull()) {
            if (!rows_.empty()) body_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
            auto* row = Gtk::make_managed<SubmissionInboxRow>(container_, s, spaceId_, kind_);
            rows_.push_back(row);
            body_.pack_start(*row, Gtk::PACK_SHRINK);
        }
    }
    body_.show_all();
}

CourseCasesTab::CourseCasesTab(platform::ProviderContainer& container, std::string courseSpaceId,
                               std::function<void()> createAssignment)
    : SubmissionInboxTab(container, std::move(courseSpaceId), SubmissionInboxKind::course, std::move(createAssignment)) {
    set_name("course-cases-tab");
}

CrossCourseInboxTab::CrossCourseInboxTab(platform::ProviderContainer& container, std::string schoolSpaceId)
    : SubmissionInboxTab(container, std::move(schoolSpaceId), SubmissionInboxKind::school, {}) {
    set_name("cross-course-inbox-tab");
}

EvaluationImportEntry::EvaluationImportEntry(SpaceModel space, Gtk::Widget& child, bool importEnabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), space_(std::move(space)), importEnabled_(importEnabled) {
    set_name("evaluation-import-entry");
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace quorvane
