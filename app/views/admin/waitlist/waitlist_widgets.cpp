#include "app/views/admin/waitlist/waitlist_widgets.h"

#include <glibmm/ustring.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

std::string upper(const std::string& text) { return Glib::ustring(text).uppercase().raw(); }
std::string lower(const std::string& text) { return Glib::ustring(text).lowercase().raw(); }

std::string firstLetterUpper(const std::string& word) {
    if (word.empty()) return "";
    Glib::ustring u(word);
    return Glib::ustring(1, u[0]).uppercase().raw();
}

Gtk::Label* waitlistLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

struct BadgeStyle {
    const char* icon;
    const char* tone;
    const char* styleClass;
};

BadgeStyle badgeStyleOf(const std::string& status) {
    const std::string s = lower(status);
    if (s == "pending") return {"pending_actions", "pending", "waitlist-badge-pending"};
    if (s == "approved") return {"check_circle", "approved", "waitlist-badge-approved"};
    if (s == "rejected") return {"cancel", "rejected", "waitlist-badge-rejected"};
    if (s == "expired") return {"timer_off", "neutral", "waitlist-badge-neutral"};
    if (s == "withdrawn") return {"person_off", "neutral", "waitlist-badge-neutral"};
    return {"help", "neutral", "waitlist-badge-neutral"};
}

// One information row of a card: a small icon, "Label:" and the value on one line.
Gtk::Widget* waitlistInfoRow(const std::string& icon, const std::string& label, const std::string& value) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 16), Gtk::PACK_SHRINK);
    row->pack_start(*waitlistLabel(label + ":", "waitlist-info-label"), Gtk::PACK_SHRINK);
    auto* v = waitlistLabel(value, nullptr);
    v->set_ellipsize(Pango::ELLIPSIZE_END);
    v->set_single_line_mode(true);
    row->pack_start(*v, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

}  // namespace

std::string waitlistInitials(const std::string& name) {
    const std::string trimmed = platform::asciiTrim(name);
    if (trimmed.empty()) return "?";
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (true) {
        const auto space = trimmed.find(' ', start);
        pieces.push_back(trimmed.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (pieces.empty() || pieces.front().empty()) return "?";
    // A second piece left empty by two spaces in a row adds nothing.
    if (pieces.size() == 1) return firstLetterUpper(pieces[0]);
    return firstLetterUpper(pieces[0]) + firstLetterUpper(pieces[1]);
}

std::string waitlistRelativeDate(const platform::DateTime& applied, const platform::DateTime& now) {
    const std::int64_t elapsed = now.microsecondsSinceEpoch() - applied.microsecondsSinceEpoch();
    // A date ahead of the clock counts as today.
    const std::int64_t days = elapsed <= 0 ? 0 : elapsed / 86'400'000'000LL;
    if (days == 0) return "Today";
    if (days == 1) return "Yesterday";
    if (days < 7) return std::to_string(days) + " days ago";
    if (days < 30) {
        const std::int64_t weeks = days / 7;
        return weeks == 1 ? "1 week ago" : std::to_string(weeks) + " weeks ago";
    }
    const std::int64_t months = days / 30;
    return months == 1 ? "1 month ago" : std::to_string(months) + " months ago";
}

std::string waitlistRoleLabel(const std::string& key) {
    if (key == "practiceOwner") return "Practice Owner";
    if (key == "associate") return "Associate";
    if (key == "programDirector") return "Program Director";
    if (key == "researcher") return "Researcher";
    if (key == "facultyMember") return "Faculty Member";
    return key;
}

std::vector<std::string> waitlistRoleLabels(const WaitlistApplication& application) {
    static const char* const kOrder[] = {"practiceOwner", "associate", "programDirector", "researcher", "facultyMember"};
    const auto roles = application.professionalRoles();
    std::vector<std::string> out;
    for (const char* key : kOrder) {
        auto found = roles.find(key);
        if (found != roles.end() && found->second) out.push_back(waitlistRoleLabel(key));
    }
    return out;
}

Gtk::Widget* waitlistRoleChips(const WaitlistApplication& application) {
    const auto labels = waitlistRoleLabels(application);
    if (labels.empty()) return nullptr;
    auto* row = Gtk::make_managed<platform::ChipRow>(6, 6);
    row->set_name("waitlist-role-chips");
    for (const auto& text : labels) {
        auto* chip = waitlistLabel(text, "waitlist-role-chip");
        row->append(*chip);
    }
    return row;
}

Gtk::Label* waitlistText(const std::string& text, const char* styleClass) {
    auto* label = waitlistLabel(text, styleClass);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return label;
}

Gtk::Widget* waitlistIconLabel(const std::string& icon, const std::string& text, const char* styleClass) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (styleClass) row->get_style_context()->add_class(styleClass);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 16), Gtk::PACK_SHRINK);
    auto* label = waitlistLabel(text, nullptr);
    label->set_line_wrap(true);
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// -- the badge -----------------------------------------------------------------

WaitlistStatusBadge::WaitlistStatusBadge(const std::string& status) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    const BadgeStyle style = badgeStyleOf(status);
    tone_ = style.tone;
    icon_ = style.icon;
    set_name("waitlist-status-badge");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("waitlist-badge");
    get_style_context()->add_class(style.styleClass);
    pack_start(*Gtk::make_managed<MIcon>(icon_, 14), Gtk::PACK_SHRINK);
    label_.set_text(upper(status));
    pack_start(label_, Gtk::PACK_SHRINK);
    a11y::setName(*this, "Status: " + upper(status));
}

// -- one application's card ----------------------------------------------------

WaitlistApplicationItem::WaitlistApplicationItem(WaitlistApplication application, Actions actions,
                                                 platform::DateTime now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), application_(std::move(application)) {
    set_name("waitlist-application-item");
    const WaitlistApplication& a = application_;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* avatar = waitlistLabel(waitlistInitials(a.displayName()), "waitlist-avatar");
    avatar->set_xalign(0.5);
    avatar->set_size_request(48, 48);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    header->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    names->set_valign(Gtk::ALIGN_CENTER);
    auto* name = waitlistLabel(a.displayName(), "waitlist-name");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    names->pack_start(*name, Gtk::PACK_SHRINK);
    auto* email = waitlistLabel(a.email, "muted");
    email->set_ellipsize(Pango::ELLIPSIZE_END);
    names->pack_start(*email, Gtk::PACK_SHRINK);
    header->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
    header->pack_end(*Gtk::make_managed<WaitlistStatusBadge>(a.status), Gtk::PACK_SHRINK);
    body->pack_start(*header, Gtk::PACK_SHRINK);

    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    if (auto title = a.professionalTitle()) info->pack_start(*waitlistInfoRow("work_outline", "Position", *title), Gtk::PACK_SHRINK);
    if (auto practice = a.practiceName()) info->pack_start(*waitlistInfoRow("business", "Practice", *practice), Gtk::PACK_SHRINK);
    if (a.npiNumber) info->pack_start(*waitlistInfoRow("badge", "NPI", *a.npiNumber), Gtk::PACK_SHRINK);
    info->pack_start(*waitlistInfoRow("schedule", "Applied", waitlistRelativeDate(a.appliedAt, now)), Gtk::PACK_SHRINK);
    body->pack_start(*info, Gtk::PACK_SHRINK);
    if (Gtk::Widget* roles = waitlistRoleChips(a)) body->pack_start(*roles, Gtk::PACK_SHRINK);
    if (a.isRejected() && a.rejectionReason) {
        auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        note->set_name("waitlist-rejection-note");
        note->get_style_context()->add_class("waitlist-error-box");
        auto* icon = Gtk::make_managed<MIcon>("info_outline", 16);
        icon->set_valign(Gtk::ALIGN_START);
        note->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*waitlistLabel("Rejection Reason:", "waitlist-strong"), Gtk::PACK_SHRINK);
        auto* reason = waitlistLabel(*a.rejectionReason, nullptr);
        reason->set_line_wrap(true);
        texts->pack_start(*reason, Gtk::PACK_SHRINK);
        note->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        body->pack_start(*note, Gtk::PACK_SHRINK);
    }

    // The card opens the application; its decision buttons sit below it.
    auto* card = Gtk::make_managed<MCard>(MCard::Params{
        .child = body, .onTap = actions.onTap, .semanticLabel = "Open application from " + a.displayName()});
    card->set_name("waitlist-item-open");
    open_ = card;
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    frame->get_style_context()->add_class("waitlist-card");
    frame->pack_start(*card, Gtk::PACK_SHRINK);
    if (a.status == "pending") {
        frame->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        buttons->set_homogeneous(true);
        buttons->set_margin_start(16);
        buttons->set_margin_end(16);
        buttons->set_margin_top(12);
        buttons->set_margin_bottom(12);
        approve_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Approve",
                                                              .onPressed = actions.onApprove,
                                                              .variant = MButtonVariant::primary,
                                                              .icon = std::string("check_circle"),
                                                              .expand = true,
                                                              .key = "waitlist-item-approve"});
        approve_->get_style_context()->add_class("waitlist-approve");
        a11y::setName(*approve_, "Approve application from " + a.displayName());
        reject_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Reject",
                                                             .onPressed = actions.onReject,
                                                             .variant = MButtonVariant::secondary,
                                                             .icon = std::string("cancel"),
                                                             .expand = true,
                                                             .key = "waitlist-item-reject"});
        reject_->get_style_context()->add_class("waitlist-reject");
        a11y::setName(*reject_, "Reject application from " + a.displayName());
        buttons->pack_start(*approve_, Gtk::PACK_EXPAND_WIDGET);
        buttons->pack_start(*reject_, Gtk::PACK_EXPAND_WIDGET);
        frame->pack_start(*buttons, Gtk::PACK_SHRINK);
    }
    pack_start(*frame, Gtk::PACK_SHRINK);
    show_all();
}

// -- the filter bar ------------------------------------------------------------

const std::vector<WaitlistFilters::SortEntry>& WaitlistFilters::sortEntries() {
    static const std::vector<SortEntry> entries = {
        {"Newest First", "applied_at_desc", "applied_at", "desc"}, {"Oldest First", "applied_at_asc", "applied_at", "asc"},
        {"Email A-Z", "email_asc", "email", "asc"},                {"Email Z-A", "email_desc", "email", "desc"},
        {"Status A-Z", "status_asc", "status", "asc"},             {"Status Z-A", "status_desc", "status", "desc"},
    };
    return entries;
}

WaitlistFilters::WaitlistFilters(Params params) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), params_(std::move(params)) {
    set_name("waitlist-filters");
    get_style_context()->add_class("waitlist-filters");
    auto* icon = Gtk::make_managed<MIcon>("filter_list", 20);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*waitlistLabel("Status:", "waitlist-info-label"), Gtk::PACK_SHRINK);
    struct ChipSpec {
        const char* label;
        std::optional<std::string> value;
        const char* tone;
        const char* styleClass;
    };
    const ChipSpec specs[] = {{"All", std::nullopt, "all", "waitlist-chip-all"},
                              {"Pending", std::string("pending"), "pending", "waitlist-chip-pending"},
                              {"Approved", std::string("approved"), "approved", "waitlist-chip-approved"},
                              {"Rejected", std::string("rejected"), "rejected", "waitlist-chip-rejected"}};
    auto* chips = Gtk::make_managed<platform::ChipRow>(8, 6);
    for (const ChipSpec& spec : specs) {
        auto* chip = Gtk::make_managed<Gtk::Button>(spec.label);
        chip->set_name(std::string("waitlist-chip-") + spec.tone);
        const bool selected = params_.status == spec.value;
        auto style = chip->get_style_context();
        style->add_class("waitlist-chip");
        style->add_class(spec.styleClass);
        if (selected) style->add_class("waitlist-chip-selected");
        a11y::setName(*chip, std::string("Show ") + (spec.value ? spec.label : "All") + " applications");
        a11y::setChecked(*chip, selected);
        const std::optional<std::string> value = spec.value;
        chip->signal_clicked().connect([this, value] {
            if (params_.onStatusChange) params_.onStatusChange(value);
        });
        chips->append(*chip);
        chips_.emplace_back(spec.label, chip);
    }
    pack_start(*chips, Gtk::PACK_EXPAND_WIDGET);

    sort_ = Gtk::make_managed<Gtk::Button>();
    sort_->set_name("waitlist-sort");
    sort_->set_tooltip_text("Sort options");
    a11y::setName(*sort_, "Sort options");
    sort_->get_style_context()->add_class("waitlist-sort-button");
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
    face->pack_start(*Gtk::make_managed<MIcon>("sort", 20), Gtk::PACK_SHRINK);
    face->pack_start(*Gtk::make_managed<MIcon>(params_.sortOrder == "asc" ? "arrow_upward" : "arrow_downward", 16),
                     Gtk::PACK_SHRINK);
    sort_->add(*face);
    sort_->set_valign(Gtk::ALIGN_CENTER);
    sort_->signal_clicked().connect([this] {
        std::vector<platform::MenuItem> items;
        for (const SortEntry& e : sortEntries()) {
            platform::MenuItem item;
            item.id = e.value;
            item.label = e.label;
            item.checked = params_.sortBy == e.sortBy && params_.sortOrder == e.sortOrder;
            item.name = std::string("waitlist-sort-") + e.value;
            items.push_back(std::move(item));
        }
        auto picked = platform::showPopoverMenu(*sort_, std::move(items));
        auto alive = lifetime_.token();
        picked.onResult([this, alive](const std::optional<std::string>* id, std::exception_ptr) {
            if (!alive || !id || !*id) return;
            chooseSort(**id);
        });
    });
    pack_end(*sort_, Gtk::PACK_SHRINK);
    show_all();
}

Gtk::Button* WaitlistFilters::chip(const std::string& label) const {
    for (const auto& [text, button] : chips_)
        if (text == label) return button;
    return nullptr;
}

void WaitlistFilters::chooseSort(const std::string& value) {
    for (const SortEntry& e : sortEntries())
        if (value == e.value) {
            if (params_.onSortChange) params_.onSortChange(e.sortBy, e.sortOrder);
            return;
        }
}

// -- the count band ------------------------------------------------------------

WaitlistStatsSection::WaitlistStatsSection(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    set_name("waitlist-stats");
    get_style_context()->add_class("waitlist-stats");
    auto* title = waitlistLabel("Application Statistics", "waitlist-strong");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_homogeneous(true);
    struct Spec {
        const char* label;
        const platform::FutureProvider<int>* provider;
        const char* tone;
        const char* icon;
        const char* styleClass;
    };
    const Spec specs[] = {
        {"Pending", &pendingApplicationsCountProvider, "pending", "pending_actions", "waitlist-tone-pending"},
        {"Approved", &approvedApplicationsCountProvider, "approved", "check_circle", "waitlist-tone-approved"},
        {"Rejected", &rejectedApplicationsCountProvider, "rejected", "cancel", "waitlist-tone-rejected"},
        {"Total", &totalApplicationsCountProvider, "all", "people", "waitlist-tone-all"}};
    cards_.reserve(4);
    for (const Spec& spec : specs) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        card->set_name(std::string("waitlist-stat-") + spec.tone);
        card->get_style_context()->add_class("waitlist-stat-card");
        card->get_style_context()->add_class(spec.styleClass);
        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        top->pack_start(*Gtk::make_managed<MIcon>(spec.icon, 20), Gtk::PACK_SHRINK);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->set_no_show_all(true);
        spinner->start();
        top->pack_end(*spinner, Gtk::PACK_SHRINK);
        card->pack_start(*top, Gtk::PACK_SHRINK);
        auto* value = waitlistLabel("-", "waitlist-stat-value");
        card->pack_start(*value, Gtk::PACK_SHRINK);
        card->pack_start(*waitlistLabel(spec.label, "muted"), Gtk::PACK_SHRINK);
        row->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
        cards_.push_back(Card{spec.label, value, spinner, true});
        const std::size_t index = cards_.size() - 1;
        const std::string label = spec.label;
        platform::ProviderBinding::watch(*card, container, *spec.provider,
                                         [this, index, label, card](const platform::AsyncValue<int>& v) {
                                             Card& c = cards_[index];
                                             std::string text = "-";
                                             if (v.hasError())
                                                 text = "Error";
                                             else if (const int* n = v.valueOrNull())
                                                 text = std::to_string(*n);
                                             c.value->set_text(text);
                                             c.loading = v.isLoading();
                                             c.spinner->set_visible(c.loading);
                                             a11y::setName(*card, label + ": " + (c.loading && text == "-" ? "loading" : text));
                                         });
    }
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all();
}

std::string WaitlistStatsSection::valueOf(const std::string& label) const {
    for (const Card& c : cards_)
        if (c.label == label) return c.value->get_text();
    return "";
}

bool WaitlistStatsSection::loading(const std::string& label) const {
    for (const Card& c : cards_)
        if (c.label == label) return c.loading;
    return false;
}

}  // namespace quorvane
