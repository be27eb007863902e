#include "app/views/admin/widgets/bulk_member_invite_sheet_view.h"

#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/utils/unicode_text.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

using Sheet = BulkMemberInviteSheet;
constexpr std::size_t kMaxFileBytes = 1048576;
constexpr const char* kUnreadable = "Could not read that file.";
constexpr const char* kNoRows = "Paste at least one email address.";

Gtk::Label* label(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

const char* toneClass(Sheet::Tone tone) {
    switch (tone) {
        case Sheet::Tone::success: return "bulk-invite-success";
        case Sheet::Tone::warning: return "bulk-invite-warning";
        case Sheet::Tone::error: return "bulk-invite-error";
        case Sheet::Tone::muted: break;
    }
    return "muted";
}

void setTone(Gtk::Widget& w, const char* cssClass) {
    auto style = w.get_style_context();
    for (const char* c : {"bulk-invite-success", "bulk-invite-warning", "bulk-invite-error", "muted"})
        style->remove_class(c);
    style->add_class(cssClass);
}

// A tile: the address, its details, a status line, and a remove button.
struct TileParts {
    Gtk::Label* title;
    Gtk::Label* detail;
    Gtk::Box* status;
    MIcon* statusIcon;
    Gtk::Label* statusText;
    Gtk::Button* remove;
};

TileParts partsOf(Gtk::Widget& tile) {
    return *static_cast<TileParts*>(tile.get_data("bulk-invite-tile"));
}

}  // namespace

BulkMemberInviteSheetView::BulkMemberInviteSheetView(platform::ProviderContainer& container, BulkInviteSpace space,
                                                     std::function<void()> close, platform::FileChooser choose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      space_(std::move(space)),
      domains_(Sheet::_domains(space_.allowedEmailDomains)),
      choices_(Sheet::_roleChoices(space_.isSchoolSpace)),
      close_(std::move(close)),
      choose_(std::move(choose)) {
    set_name("bulkInvite.sheet");
    get_style_context()->add_class("bulk-invite-sheet");
    if (space_.isSchoolSpace) defaultType_ = MemberTypeCopy::dentalStudent;

    auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
    handle->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*handle, Gtk::PACK_SHRINK);

    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = label("Bulk invite to " + (space_.spaceName.empty() ? std::string("this space") : space_.spaceName),
                        "bulk-invite-title");
    title->set_name("bulkInvite.title");
    titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    closeButton_ = Gtk::make_managed<Gtk::Button>();
    closeButton_->set_name("bulkInvite.close");
    closeButton_->add(*Gtk::make_managed<MIcon>("close", 20));
    closeButton_->set_relief(Gtk::RELIEF_NONE);
    closeButton_->set_tooltip_text("Close");
    a11y::setName(*closeButton_, "Close");
    closeButton_->signal_clicked().connect([this] {
        if (!sending_ && close_) close_();
    });
    titleRow->pack_end(*closeButton_, Gtk::PACK_SHRINK);
    pack_start(*titleRow, Gtk::PACK_SHRINK);

    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    buildInput();
    showStage(Stage::input);

    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, canAssignAdminsProvider(space_.spaceId),
                                     [this, alive](const platform::AsyncValue<bool>& value) {
                                         if (!alive) return;
                                         const bool may = value.valueOrNull() && *value.valueOrNull();
                                         if (may == mayAssignAdmins_) return;
                                         mayAssignAdmins_ = may;
                                         if (!may && defaultAccess_ == "admin") memberSegment_.set_active(true);
                                         refreshControls();
                                     });
    // The directory may still be on its way when the sheet opens: each
    // member's address joins the review's skips as it arrives.
    if (!space_.memberUserIds.empty())
        platform::ProviderBinding::watch(*this, container_, allUsersControllerProvider,
                                         [this, alive](const platform::AsyncValue<MemberList>& value) {
                                             if (!alive) return;
                                             const MemberList* users = value.valueOrNull();
                                             if (!users) return;
                                             bool added = false;
                                             for (const UserModel& u : *users) {
                                                 if (!u.id || !u.email || !space_.memberUserIds.count(*u.id)) continue;
                                                 std::string email = text::toLower(text::trim(*u.email));
                                                 if (!email.empty()) added |= space_.memberEmails.insert(std::move(email)).second;
                                             }
                                             if (added && list_ && stage_ == Stage::preview && !sending_) renderPreview();
                                         });
}

BulkMemberInviteSheetView::~BulkMemberInviteSheetView() { lifetime_.end(); }

bool BulkMemberInviteSheetView::adminOffered() const { return mayAssignAdmins_; }

void BulkMemberInviteSheetView::buildInput() {
    input_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_end(4);
    scroller->add(*column);
    input_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    column->pack_start(*label("Paste email addresses, or upload a CSV with columns email, first name, last name, "
                              "member type and access. A header row is optional.",
                              "muted"),
                       Gtk::PACK_SHRINK);

    // The paste box, its two-line hint drawn over it while it is empty.
    paste_.set_name("bulkInvite.input");
    paste_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    paste_.set_accepts_tab(false);
    paste_.set_left_margin(8);
    paste_.set_top_margin(8);
    a11y::setName(paste_, "Email addresses or CSV rows");
    auto* pasteScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    pasteScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    pasteScroll->set_min_content_height(6 * 20);
    pasteScroll->set_max_content_height(12 * 20);
    pasteScroll->set_propagate_natural_height(true);
    pasteScroll->set_shadow_type(Gtk::SHADOW_IN);
    pasteScroll->add(paste_);
    pasteHint_.set_text("ana@harbor.example, ben@harbor.example\nor paste CSV rows: email, first name, last name, "
                        "type, access");
    pasteHint_.set_xalign(0);
    pasteHint_.set_yalign(0);
    pasteHint_.set_margin_start(10);
    pasteHint_.set_margin_top(8);
    pasteHint_.get_style_context()->add_class("muted");
    pasteHint_.set_no_show_all(true);
    a11y::exclude(pasteHint_);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*pasteScroll);
    overlay->add_overlay(pasteHint_);
    overlay->set_overlay_pass_through(pasteHint_, true);
    pasteHint_.show();
    paste_.get_buffer()->signal_changed().connect(
        [this] { pasteHint_.set_visible(paste_.get_buffer()->size() == 0); });
    column->pack_start(*overlay, Gtk::PACK_SHRINK);
    inputErrorLabel_.set_name("bulkInvite.inputError");
    inputErrorLabel_.set_xalign(0);
    inputErrorLabel_.set_line_wrap(true);
    inputErrorLabel_.get_style_context()->add_class("bulk-invite-error");
    inputErrorLabel_.set_no_show_all(true);
    a11y::setLiveRegion(inputErrorLabel_);
    column->pack_start(inputErrorLabel_, Gtk::PACK_SHRINK);

    auto* upload = Gtk::make_managed<Gtk::Button>();
    upload->set_name("bulkInvite.uploadCsv");
    auto* uploadBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    uploadBox->pack_start(*Gtk::make_managed<MIcon>("upload", 18), Gtk::PACK_SHRINK);
    uploadBox->pack_start(*Gtk::make_managed<Gtk::Label>("Upload CSV"), Gtk::PACK_SHRINK);
    upload->add(*uploadBox);
    upload->set_halign(Gtk::ALIGN_START);
    upload->get_style_context()->add_class("bulk-invite-outlined");
    a11y::setName(*upload, "Upload CSV");
    auto alive = lifetime_.token();
    upload->signal_clicked().connect([this, alive] {
        if (alive) uploadCsv().ignore();
    });
    column->pack_start(*upload, Gtk::PACK_SHRINK);

    column->pack_start(*label("Default member type", "bulk-invite-heading"), Gtk::PACK_SHRINK);
    column->pack_start(*label("Used for rows that do not say.", "muted"), Gtk::PACK_SHRINK);
    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    for (MemberTypeCopy type : choices_) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(Sheet::_roleLabel(type, space_.isSchoolSpace));
        chip->set_name("bulkInvite.memberType." + std::string(type.code()));
        chip->get_style_context()->add_class("bulk-invite-chip");
        chip->set_active(defaultType_ == type);
        chip->signal_toggled().connect([this, type, chip] {
            if (choosingType_) return;
            selectType(chip->get_active() ? std::optional<MemberTypeCopy>(type) : std::nullopt);
        });
        typeChips_.emplace_back(type, chip);
        chips->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    column->pack_start(*chips, Gtk::PACK_SHRINK);

    column->pack_start(*label("Default access", "bulk-invite-heading"), Gtk::PACK_SHRINK);
    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    segments->set_name("bulkInvite.access");
    segments->get_style_context()->add_class("linked");
    segments->set_halign(Gtk::ALIGN_START);
    memberSegment_.set_label("Member");
    memberSegment_.set_name("bulkInvite.access.member");
    adminSegment_.set_label("Admin");
    adminSegment_.set_name("bulkInvite.access.admin");
    adminSegment_.join_group(memberSegment_);
    for (Gtk::RadioButton* s : {&memberSegment_, &adminSegment_}) {
        s->set_mode(false);
        s->get_style_context()->add_class("bulk-invite-segment");
        segments->pack_start(*s, Gtk::PACK_SHRINK);
    }
    memberSegment_.set_active(true);
    memberSegment_.signal_toggled().connect([this] { defaultAccess_ = memberSegment_.get_active() ? "member" : "admin"; });
    adminSegment_.set_no_show_all(true);
    column->pack_start(*segments, Gtk::PACK_SHRINK);
    if (space_.isCourseSpace)
        column->pack_start(*label("Faculty default to Admin access in a course so they can grade. Put \"Member\" in an "
                                  "access column to override.",
                                  "bulk-invite-small-muted"),
                           Gtk::PACK_SHRINK);
    else if (space_.isSchoolSpace)
        column->pack_start(*label("Faculty default to Member access at the school level; they get Admin in the "
                                  "courses they teach. Put \"Admin\" in an access column for deans and course "
                                  "directors.",
                                  "bulk-invite-small-muted"),
                           Gtk::PACK_SHRINK);

    column->pack_start(*label("Personal note (optional)", "bulk-invite-heading"), Gtk::PACK_SHRINK);
    platform::CountedTextParams noteParams;
    noteParams.maxLength = 1000;
    noteParams.accessibleName = "Personal note (optional)";
    note_ = Gtk::make_managed<platform::CountedTextView>(std::move(noteParams), 2, 4);
    note_->set_name("bulkInvite.note");
    column->pack_start(*note_, Gtk::PACK_SHRINK);
    column->pack_start(*label("Sent to everyone. Leave blank for a note addressed to each person by name.", "muted"),
                       Gtk::PACK_SHRINK);

    auto* reviewButton = Gtk::make_managed<Gtk::Button>("Review list");
    reviewButton->set_name("bulkInvite.review");
    reviewButton->set_size_request(-1, 48);
    reviewButton->get_style_context()->add_class("suggested-action");
    reviewButton->signal_clicked().connect([this] { review(); });
    input_->pack_start(*reviewButton, Gtk::PACK_SHRINK);
    body_->pack_start(*input_, Gtk::PACK_EXPAND_WIDGET);
}

void BulkMemberInviteSheetView::selectType(std::optional<MemberTypeCopy> type) {
    defaultType_ = type;
    choosingType_ = true;
    for (auto& [t, chip] : typeChips_) chip->set_active(type == t);
    choosingType_ = false;
}

void BulkMemberInviteSheetView::setInputError(const std::string& text) {
    inputError_ = text;
    inputErrorLabel_.set_text(text);
    inputErrorLabel_.set_visible(!text.empty());
}

std::string BulkMemberInviteSheetView::pasteText() const {
    return const_cast<Gtk::TextView&>(paste_).get_buffer()->get_text();
}

void BulkMemberInviteSheetView::setPasteText(const std::string& text) { paste_.get_buffer()->set_text(text); }

void BulkMemberInviteSheetView::setNote(const std::string& text) { note_->setText(text); }

platform::Future<void> BulkMemberInviteSheetView::uploadCsv() {
    auto alive = lifetime_.token();
    std::vector<platform::TextFileType> types{{"CSV", {"*.csv", "*.txt"}, {"text/csv", "text/plain"}}};
    auto opening = platform::openTextFile(*this, "Upload CSV", std::move(types), kMaxFileBytes, choose_);
    const std::optional<platform::TextFileRead> read = co_await std::move(opening);
    if (!alive || !read) co_return;
    if (read->content) {
        setPasteText(read->content->text);
        setInputError("");
    } else {
        setInputError(kUnreadable);
    }
}

void BulkMemberInviteSheetView::review() {
    std::vector<BulkInviteDraftRow> rows = parseBulkInviteInput(pasteText());
    if (rows.empty()) {
        setInputError(kNoRows);
        return;
    }
    drafts_ = std::move(rows);
    removed_.clear();
    setInputError("");
    showStage(Stage::preview);
}

void BulkMemberInviteSheetView::back() {
    if (sending_ || stage_ != Stage::preview) return;
    showStage(Stage::input);
}

void BulkMemberInviteSheetView::showStage(Stage stage) {
    stage_ = stage;
    if (previewStage_) {
        body_->remove(*previewStage_);
        delete previewStage_;
        previewStage_ = nullptr;
        list_ = nullptr;
    }
    input_->set_visible(stage == Stage::input);
    if (stage == Stage::input) {
        input_->show_all();
        inputErrorLabel_.set_visible(!inputError_.empty());
        pasteHint_.set_visible(paste_.get_buffer()->size() == 0);
        refreshControls();
        return;
    }
    previewStage_ = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8);
    body_->pack_start(*previewStage_, Gtk::PACK_EXPAND_WIDGET);
    summary_ = label("", "bulk-invite-summary");
    summary_->set_name(stage == Stage::preview ? "bulkInvite.summary" : "bulkInvite.resultSummary");
    a11y::setLiveRegion(*summary_);
    previewStage_->pack_start(*summary_, Gtk::PACK_SHRINK);
    banner_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    banner_->set_name("bulkInvite.banner");
    banner_->get_style_context()->add_class("bulk-invite-banner");
    banner_->pack_start(*Gtk::make_managed<MIcon>(stage == Stage::preview ? "warning_amber" : "mark_email_unread", 20),
                        Gtk::PACK_SHRINK);
    bannerText_ = label("");
    banner_->pack_start(*bannerText_, Gtk::PACK_EXPAND_WIDGET);
    banner_->show_all();
    banner_->set_no_show_all(true);
    previewStage_->pack_start(*banner_, Gtk::PACK_SHRINK);

    const bool results = stage == Stage::results;
    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string&) { return 0; };
    builder.create = [this, results](int) { return makeTile(results); };
    builder.bind = [this, results](Gtk::Widget& row, const std::string& key) {
        results ? bindResultTile(row, key) : bindPreviewTile(row, key);
    };
    builder.estimatedHeight = [](int) { return 64.0; };
    builder.accessibleName = [this, results](const std::string& key) {
        const std::size_t i = std::stoul(key);
        if (results) {
            const auto& o = outcomes_[i];
            return (o.row.draft.email.empty() ? o.row.draft.raw : o.row.draft.email) + ", " +
                   Sheet::resultLine(o).text;
        }
        // A row takes the focus, so it says whom it is for and why it is
        // skipped, if it is.
        if (i >= shown_.size()) return std::string();
        const BulkInvitePreviewRow& r = shown_[i].second;
        std::string name = r.draft.email.empty() ? r.draft.raw : r.draft.email;
        if (const auto issue = Sheet::_previewIssueText(r)) name += ", " + *issue;
        return name;
    };
    platform::VirtualList::Options options;
    options.accessibleName = results ? "Results" : "Rows to invite";
    list_ = platform::VirtualList::create(std::move(builder), options);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(list_->widget());
    previewStage_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    progressLabel_ = label("", "muted");
    progressLabel_->set_name("bulkInvite.progress");
    progressLabel_->set_no_show_all(true);
    a11y::setLiveRegion(*progressLabel_);
    previewStage_->pack_start(*progressLabel_, Gtk::PACK_SHRINK);

    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    previewStage_->pack_start(*bottom, Gtk::PACK_SHRINK);
    backButton_ = sendButton_ = nullptr;
    if (results) {
        auto* done = Gtk::make_managed<Gtk::Button>("Done");
        done->set_name("bulkInvite.done");
        done->set_size_request(-1, 48);
        done->get_style_context()->add_class("suggested-action");
        done->signal_clicked().connect([this] {
            if (close_) close_();
        });
        bottom->pack_start(*done, Gtk::PACK_EXPAND_WIDGET);
    } else {
        backButton_ = Gtk::make_managed<Gtk::Button>("Back");
        backButton_->set_name("bulkInvite.back");
        backButton_->set_relief(Gtk::RELIEF_NONE);
        backButton_->signal_clicked().connect([this] { back(); });
        bottom->pack_start(*backButton_, Gtk::PACK_SHRINK);
        sendButton_ = Gtk::make_managed<Gtk::Button>();
        sendButton_->set_name("bulkInvite.send");
        sendButton_->get_style_context()->add_class("suggested-action");
        auto alive = lifetime_.token();
        sendButton_->signal_clicked().connect([this, alive] {
            if (alive) send().ignore();
        });
        bottom->pack_end(*sendButton_, Gtk::PACK_SHRINK);
        // The pending invitations are watched only while the review is up.
        platform::ProviderBinding::watch(*previewStage_, container_, spaceInvitesByEndpointProvider(space_.spaceId),
                                         [this, alive](const platform::AsyncValue<std::vector<InviteModel>>&) {
                                             if (alive && list_ && stage_ == Stage::preview) renderPreview();
                                         });
    }
    previewStage_->show_all();
    results ? renderResults() : renderPreview();
}

std::unordered_set<std::string> BulkMemberInviteSheetView::pendingInviteEmails() const {
    std::unordered_set<std::string> out;
    const auto value = platform::read(container_, spaceInvitesByEndpointProvider(space_.spaceId));
    const auto* invites = value.valueOrNull();
    if (!invites || value.isLoading() || value.hasError()) return out;
    for (const InviteModel& i : *invites) {
        if (i.status != InviteStatus::pending || i.accepted) continue;
        if (i.inviteStatus && *i.inviteStatus != "pending") continue;
        const std::string email = text::toLower(text::trim(i.email.value_or("")));
        if (!email.empty()) out.insert(email);
    }
    return out;
}

std::vector<std::pair<std::size_t, BulkInvitePreviewRow>> BulkMemberInviteSheetView::preview() const {
    std::vector<std::size_t> positions;
    std::vector<BulkInviteDraftRow> kept;
    positions.reserve(drafts_.size());
    kept.reserve(drafts_.size());
    for (std::size_t i = 0; i < drafts_.size(); ++i) {
        if (removed_.count(i)) continue;
        positions.push_back(i);
        kept.push_back(drafts_[i]);
    }
    std::vector<BulkInvitePreviewRow> rows =
        buildBulkInvitePreview(domains_, choices_, defaultAccess_, defaultType_, space_.isCourseSpace,
                               space_.isSchoolSpace, space_.memberEmails, pendingInviteEmails(), std::move(kept));
    std::vector<std::pair<std::size_t, BulkInvitePreviewRow>> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out.emplace_back(positions[i], std::move(rows[i]));
    return out;
}

void BulkMemberInviteSheetView::removeDraftRow(std::size_t draftPosition) {
    if (sending_ || stage_ != Stage::preview || draftPosition >= drafts_.size()) return;
    removed_.insert(draftPosition);
    renderPreview();
}

void BulkMemberInviteSheetView::renderPreview() {
    if (!list_) return;
    shown_ = preview();
    std::vector<BulkInvitePreviewRow> rows;
    rows.reserve(shown_.size());
    std::size_t ready = 0;
    std::vector<std::string> keys;
    keys.reserve(shown_.size());
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        rows.push_back(shown_[i].second);
        ready += shown_[i].second.issue == BulkInviteRowIssue::none;
        keys.push_back(std::to_string(i));
    }
    const std::string summary = Sheet::previewSummary(rows);
    if (summary_->get_text() != summary) {
        summary_->set_text(summary);
        a11y::announce(*summary_, summary);
    }
    const auto banner = Sheet::offDomainBanner(rows, domains_);
    bannerText_->set_text(banner.value_or(""));
    banner_->set_visible(banner.has_value());
    // Positions shift after a removal: every built tile is bound again.
    list_->setKeys(keys);
    for (const std::string& k : keys)
        if (list_->rowContent(k)) list_->update(k);
    sendButton_->remove();
    if (sending_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        sendButton_->add(*spinner);
        a11y::setName(*sendButton_, "Sending");
    } else {
        sendButton_->add(*Gtk::make_managed<Gtk::Label>(Sheet::sendLabel(ready)));
        a11y::setName(*sendButton_, Sheet::sendLabel(ready));
    }
    sendButton_->show_all();
    sendButton_->set_sensitive(!sending_ && ready > 0);
    backButton_->set_sensitive(!sending_);
    progressLabel_->set_text(progress_);
    progressLabel_->set_visible(!progress_.empty());
    refreshControls();
}

void BulkMemberInviteSheetView::renderResults() {
    const std::string summary = Sheet::resultsSummary(outcomes_);
    summary_->set_text(summary);
    a11y::announce(*summary_, summary);
    const auto banner = Sheet::notDeliveredBanner(outcomes_);
    bannerText_->set_text(banner.value_or(""));
    banner_->set_visible(banner.has_value());
    std::vector<std::string> keys;
    keys.reserve(outcomes_.size());
    for (std::size_t i = 0; i < outcomes_.size(); ++i) keys.push_back(std::to_string(i));
    list_->setKeys(std::move(keys));
    refreshControls();
}

void BulkMemberInviteSheetView::refreshControls() {
    closeButton_->set_sensitive(!sending_);
    adminSegment_.set_visible(mayAssignAdmins_);
}

Gtk::Widget* BulkMemberInviteSheetView::makeTile(bool result) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_border_width(8);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* parts = new TileParts{};
    parts->title = label("", "bulk-invite-tile-title");
    parts->title->set_line_wrap(false);
    parts->title->set_ellipsize(Pango::ELLIPSIZE_END);
    lines->pack_start(*parts->title, Gtk::PACK_SHRINK);
    parts->detail = label("", "muted");
    parts->detail->set_no_show_all(true);
    lines->pack_start(*parts->detail, Gtk::PACK_SHRINK);
    parts->status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    parts->statusIcon = Gtk::make_managed<MIcon>("block", 14);
    parts->statusText = label("");
    parts->status->pack_start(*parts->statusIcon, Gtk::PACK_SHRINK);
    parts->status->pack_start(*parts->statusText, Gtk::PACK_EXPAND_WIDGET);
    parts->statusIcon->show();
    parts->statusText->show();
    parts->status->set_no_show_all(true);
    lines->pack_start(*parts->status, Gtk::PACK_SHRINK);
    row->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    parts->remove = nullptr;
    if (!result) {
        parts->remove = Gtk::make_managed<Gtk::Button>();
        parts->remove->add(*Gtk::make_managed<MIcon>("close", 18));
        parts->remove->set_relief(Gtk::RELIEF_NONE);
        parts->remove->set_valign(Gtk::ALIGN_CENTER);
        parts->remove->set_tooltip_text("Remove from list");
        a11y::setName(*parts->remove, "Remove from list");
        Gtk::Widget* self = tile;
        parts->remove->signal_clicked().connect([this, self] {
            const char* key = static_cast<const char*>(self->get_data("bulk-invite-key"));
            if (!key) return;
            const std::size_t i = std::stoul(key);
            if (i < shown_.size()) removeDraftRow(shown_[i].first);
        });
        row->pack_end(*parts->remove, Gtk::PACK_SHRINK);
    }
    tile->pack_start(*row, Gtk::PACK_SHRINK);
    tile->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    tile->set_data("bulk-invite-tile", parts, [](void* p) { delete static_cast<TileParts*>(p); });
    tile->show_all();
    return tile;
}

void BulkMemberInviteSheetView::bindPreviewTile(Gtk::Widget& tile, const std::string& key) {
    const std::size_t i = std::stoul(key);
    if (i >= shown_.size()) return;
    tile.set_data("bulk-invite-key", g_strdup(key.c_str()), g_free);
    tile.set_name(Sheet::previewRowKey(i));
    const BulkInvitePreviewRow& r = shown_[i].second;
    const TileParts p = partsOf(tile);
    const std::string address = r.draft.email.empty() ? r.draft.raw : r.draft.email;
    const auto issue = Sheet::_previewIssueText(r);
    p.title->set_text(address);
    auto titleStyle = p.title->get_style_context();
    issue ? titleStyle->add_class("bulk-invite-struck") : titleStyle->remove_class("bulk-invite-struck");
    issue ? titleStyle->add_class("muted") : titleStyle->remove_class("muted");
    std::vector<std::string> detail;
    const std::string name =
        text::trim(r.draft.firstName.value_or("") + " " + r.draft.lastName.value_or(""));
    if (!name.empty()) detail.push_back(name);
    detail.push_back(r.memberType ? Sheet::_roleLabel(*r.memberType, space_.isSchoolSpace) : "No member type");
    detail.push_back(Sheet::_accessLabel(r));
    p.detail->set_text(joined(detail, " \u00b7 "));
    p.detail->show();
    if (issue) {
        p.statusIcon->setIcon("block");
        p.statusText->set_text(*issue);
        setTone(*p.status, "bulk-invite-error");
        p.status->show();
    } else if (r.offDomain) {
        p.statusIcon->setIcon("warning_amber");
        p.statusText->set_text(Sheet::offDomainLine(domains_));
        setTone(*p.status, "bulk-invite-warning");
        p.status->show();
    } else {
        p.status->hide();
    }
    p.remove->set_sensitive(!sending_);
    a11y::setName(*p.remove, "Remove " + address + " from list");
}

void BulkMemberInviteSheetView::bindResultTile(Gtk::Widget& tile, const std::string& key) {
    const std::size_t i = std::stoul(key);
    if (i >= outcomes_.size()) return;
    tile.set_name(Sheet::resultRowKey(i));
    const auto& o = outcomes_[i];
    const TileParts p = partsOf(tile);
    p.title->set_text(o.row.draft.email.empty() ? o.row.draft.raw : o.row.draft.email);
    p.detail->hide();
    const Sheet::ResultLine line = Sheet::resultLine(o);
    p.statusIcon->setIcon(line.icon);
    p.statusText->set_text(line.text);
    setTone(*p.status, toneClass(line.tone));
    p.status->show();
}

platform::Future<void> BulkMemberInviteSheetView::send() {
    if (sending_ || stage_ != Stage::preview) co_return;
    std::vector<BulkInvitePreviewRow> ready;
    for (const auto& [position, row] : shown_)
        if (row.issue == BulkInviteRowIssue::none) ready.push_back(row);
    if (ready.empty()) co_return;
    auto alive = lifetime_.token();
    sending_ = true;
    renderPreview();
    const std::string note = text::trim(note_->text());
    const auto school = Sheet::facultySchoolRecord(space_);
    // Held apart from the sheet: the batches go on, and the list is
    // refreshed, after it has closed.
    platform::ProviderContainer* container = &container_;
    const std::uint64_t scope = container->sessionScope();
    const std::string spaceId = space_.spaceId;
    const std::string spaceName = space_.spaceName;
    std::vector<Sheet::_RowOutcome> outcomes;
    outcomes.reserve(ready.size());
    bool ended = false;
    for (const auto& [start, end] : Sheet::batchesOf(ready.size())) {
        // A member who signed out takes the rest with them: nothing more
        // goes out under the next member's session.
        if (container->sessionScope() != scope) {
            ended = true;
            break;
        }
        if (alive) {
            progress_ = Sheet::sendingProgress(start + 1, end, ready.size());
            renderPreview();
            a11y::announce(*progressLabel_, progress_);
        }
        std::vector<BulkInvitePreviewRow> batch(ready.begin() + std::ptrdiff_t(start),
                                                ready.begin() + std::ptrdiff_t(end));
        std::optional<BatchSpaceInviteResult> result;
        std::exception_ptr failure;
        try {
            std::shared_ptr<InviteRepository> repository = platform::read(*container, inviteRepositoryProvider);
            auto sending = repository->createSpaceInvitesBatch(
                school, note.empty() ? std::nullopt : std::optional<std::string>(note),
                Sheet::requestRows(batch, note, spaceName), spaceId);
            result = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::string error = Sheet::batchError(result.has_value(), failure);
        auto batchOutcomes =
            Sheet::outcomesOf(batch, result, error.empty() ? std::nullopt : std::optional<std::string>(error));
        for (auto& o : batchOutcomes) outcomes.push_back(std::move(o));
    }
    if (ended || container->sessionScope() != scope) {
        // The next member sees nothing of this sheet.
        if (alive && close_) close_();
        co_return;
    }
    invalidateSpaceInvitesCache(*container, spaceId);
    if (!alive) co_return;
    sending_ = false;
    progress_.clear();
    outcomes_ = std::move(outcomes);
    showStage(Stage::results);
}

platform::Future<void> BulkMemberInviteSheet::show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                   BulkInviteSpace space, platform::FileChooser choose) {
    int height = 900;
    if (auto* top = context.get_toplevel(); top && top->get_allocated_height() > 1) height = top->get_allocated_height();
    const int sheetHeight = static_cast<int>(height * 0.88) - 32;
    platform::ProviderContainer* c = &container;
    auto shown = platform::showBottomSheet<bool>(
        context, [c, space = std::move(space), choose = std::move(choose),
                  sheetHeight](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* sheet = Gtk::make_managed<BulkMemberInviteSheetView>(
                *c, space,
                [weak] {
                    if (auto h = weak.lock()) h->dismiss();
                },
                choose);
            sheet->set_size_request(-1, std::max(200, sheetHeight));
            return sheet;
        });
    co_await std::move(shown);
}

}  // namespace quorvane
