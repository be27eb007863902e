#include "app/views/veska_chat/genui/components/notification_digest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"
#include "platform/time/clock.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::size_t kDigestShownRows = 3;
constexpr const char* kDigestDot = " \u00B7 ";

std::string digestText(const Json& object, const char* key) { return dentalTrim(veskaTextForm(veskaField(object, key))); }

std::optional<long long> digestWholeNumber(const std::string& text) {
    const std::string t = dentalTrim(text);
    if (t.empty()) return std::nullopt;
    const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
    const char* end = t.data() + t.size();
    long long v = 0;
    auto [at, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || at != end) return std::nullopt;
    return v;
}

Gtk::Button* digestTextButton(const std::string& label, const std::string& key) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    a11y::setKey(*button, key);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_size_request(48, 48);
    return button;
}

}  // namespace

std::optional<VeskaDigestItem> VeskaDigestItem::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaDigestItem item;
    item.id = digestText(element, "id");
    item.title = digestText(element, "title");
    if (item.id.empty() || item.title.empty()) return std::nullopt;
    item.at = digestText(element, "at");
    if (auto actor = digestText(element, "actorName"); !actor.empty()) item.actorName = actor;
    return item;
}

std::optional<VeskaDigestGroup> VeskaDigestGroup::fromJson(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    VeskaDigestGroup group;
    group.kind = digestText(element, "kind");
    if (group.kind.empty()) return std::nullopt;
    if (const Json* items = veskaField(element, "items"); items && items->is_array()) {
        for (const auto& e : *items) {
            auto item = VeskaDigestItem::fromJson(e);
            if (!item) continue;
            if (std::any_of(group.items.begin(), group.items.end(), [&](const auto& i) { return i.id == item->id; }))
                continue;
            group.items.push_back(std::move(*item));
        }
    }
    const long long listed = static_cast<long long>(group.items.size());
    const Json* count = veskaField(element, "count");
    std::optional<long long> n;
    if (count && count->is_number()) {
        const double d = std::trunc(count->get<double>());
        if (std::isfinite(d) && std::fabs(d) < 1e15) n = static_cast<long long>(d);
    } else {
        n = digestWholeNumber(veskaTextForm(count));
    }
    group.count = std::max(n.value_or(listed), listed);
    return group;
}

std::string VeskaDigestGroup::label() const { return veskaDigestKindLabel(kind); }

std::vector<VeskaDigestGroup> veskaDigestGroups(const Json& value) {
    std::vector<VeskaDigestGroup> out;
    if (!value.is_array()) return out;
    for (const auto& element : value) {
        auto group = VeskaDigestGroup::fromJson(element);
        if (!group) continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto& g) { return g.kind == group->kind; })) continue;
        out.push_back(std::move(*group));
    }
    return out;
}

std::string veskaDigestKindLabel(const std::string& kind) {
    static const std::vector<std::pair<const char*, const char*>> labels{
        {"comment", "Comments"}, {"mention", "Mentions"}, {"invite", "Invites"},  {"space", "Spaces"},
        {"case", "Cases"},       {"follow", "Follows"},   {"message", "Messages"}};
    for (const auto& [one, label] : labels)
        if (kind == one || kind == std::string(one) + "s") return label;
    return veskaDigestTitleCase(kind);
}

std::string veskaDigestTitleCase(const std::string& kind) {
    std::string spaced;
    for (char c : kind) {
        const bool joiner = c == '_' || c == '-' || c == '.';
        if (joiner) {
            if (spaced.empty() || spaced.back() != ' ') spaced += ' ';
        } else {
            spaced += c;
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (char c : spaced) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return "Other";
    words[0][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0][0])));
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::optional<std::string> veskaDigestWhen(const std::string& at, const platform::DateTime& now) {
    if (at.empty()) return std::nullopt;
    const auto then = platform::DateTime::parse(at);
    if (!then) return at;
    const long long seconds = now.difference(*then).count() / 1000000;
    if (seconds < 60) return std::string("Just now");
    const long long minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    if (hours < 24) return std::to_string(hours) + "h ago";
    if (days < 30) return std::to_string(days) + "d ago";
    if (days >= 365) return std::to_string(days / 365) + "y ago";
    return std::to_string(days / 30) + "mo ago";
}

VeskaNotificationDigest::VeskaNotificationDigest(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      groups_(veskaDigestGroups(data.contains("groups") ? data["groups"] : Json())),
      markReadTool_(digestText(data, "markReadTool")),
      controls_("veska-digest", "Mark selected read", "", Gtk::ALIGN_END, [this] { markRead(false).ignore(); }, [] {},
                kPreviewNote),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    installVeskaCardStyles();
    a11y::setKey(*this, "veska-notification-digest");
    get_style_context()->add_class("veska-card");
    a11y::setKey(controls_.reviewButton(), "veska-digest-mark-selected");
    controls_.setReviewIcon("done_all");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-digest-title");
    auto* icon = Gtk::make_managed<MIcon>("notifications", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = veskaCardLabel("What you missed", "veska-card-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    auto* summary = veskaCardLabel(summaryLine(), "veska-muted", "veska-digest-summary");
    a11y::setLiveRegion(*summary);
    pack_start(*summary, Gtk::PACK_SHRINK);
    if (groups_.empty()) pack_start(*veskaCardLabel(kCaughtUp, "veska-muted", "veska-digest-empty"), Gtk::PACK_SHRINK);
    for (const auto& g : groups_) pack_start(*groupSection(g), Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-digest-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);

    buttons_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons_->set_halign(Gtk::ALIGN_END);
    markAll_ = digestTextButton("Mark everything read", "veska-digest-mark-all");
    markAll_->signal_clicked().connect([this] { markRead(true).ignore(); });
    buttons_->pack_start(*markAll_, Gtk::PACK_SHRINK);
    buttons_->pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    buttons_->show_all();
    buttons_->set_no_show_all(true);
    pack_start(*buttons_, Gtk::PACK_SHRINK);
    pack_start(controls_.previewNote(), Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaNotificationDigest::~VeskaNotificationDigest() = default;

bool VeskaNotificationDigest::offersMarkRead() const {
    return !markReadTool_.empty() &&
           std::any_of(groups_.begin(), groups_.end(), [](const auto& g) { return !g.items.empty(); });
}

std::string VeskaNotificationDigest::summaryLine() const {
    if (groups_.empty()) return "Nothing unread.";
    long long total = 0, listed = 0;
    for (const auto& g : groups_) {
        total += g.count;
        listed += static_cast<long long>(g.items.size());
    }
    std::string out = total == 1 ? "1 unread" : std::to_string(total) + " unread";
    out += kDigestDot;
    out += groups_.size() == 1 ? "in 1 group" : "across " + std::to_string(groups_.size()) + " groups";
    if (listed < total) out += kDigestDot + std::to_string(listed) + " listed here";
    return out;
}

Gtk::Widget* VeskaNotificationDigest::groupSection(const VeskaDigestGroup& g) {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    a11y::setKey(*section, "veska-digest-group-" + g.kind);
    auto* heading = veskaCardLabel(g.label() + kDigestDot + std::to_string(g.count), "veska-card-title");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    section->pack_start(*heading, Gtk::PACK_SHRINK);
    const auto listed = static_cast<long long>(g.items.size());
    if (listed < g.count)
        section->pack_start(*veskaCardLabel("Showing " + std::to_string(listed) + " of " + std::to_string(g.count) + ".",
                                            "veska-muted veska-small", "veska-digest-truncated-" + g.kind),
                            Gtk::PACK_SHRINK);
    for (const auto& item : g.items) {
        Gtk::Widget* r = digestRow(item);
        groupRows_[g.kind].push_back(r);
        section->pack_start(*r, Gtk::PACK_SHRINK);
    }
    if (g.items.size() > kDigestShownRows) {
        auto* expand = digestTextButton("", "veska-digest-expand-" + g.kind);
        expand->set_halign(Gtk::ALIGN_START);
        const std::string kind = g.kind;
        expand->signal_clicked().connect([this, kind] { toggleGroup(kind); });
        expanders_[g.kind] = expand;
        section->pack_start(*expand, Gtk::PACK_SHRINK);
    }
    return section;
}

Gtk::Widget* VeskaNotificationDigest::digestRow(const VeskaDigestItem& item) {
    std::string meta;
    if (item.actorName) meta = *item.actorName;
    if (auto when = veskaDigestWhen(item.at, platform::Clock::system().now()))
        meta += (meta.empty() ? "" : kDigestDot) + *when;
    const std::string spoken = meta.empty() ? item.title : item.title + ", " + meta;

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    content->pack_start(*veskaCardLabel(item.title), Gtk::PACK_SHRINK);
    if (!meta.empty())
        content->pack_start(*veskaCardLabel(meta, "veska-muted veska-small", "veska-digest-meta-" + item.id),
                            Gtk::PACK_SHRINK);
    Gtk::Widget* row = nullptr;
    if (offersMarkRead()) {
        auto* tick = Gtk::make_managed<Gtk::CheckButton>();
        tick->add(*content);
        // A check button holding more than a label reads as a toggle button.
        a11y::setRole(*tick, ATK_ROLE_CHECK_BOX);
        a11y::setName(*tick, spoken);
        const std::string id = item.id;
        tick->signal_toggled().connect([this, tick, id] {
            if (!flow_.editing()) return;
            if (tick->get_active()) selected_.insert(id);
            else selected_.erase(id);
            refresh();
        });
        ticks_[item.id] = tick;
        row = tick;
    } else {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->pack_start(*content, Gtk::PACK_SHRINK);
        a11y::merge(*box, spoken);
        row = box;
    }
    a11y::setKey(*row, "veska-digest-item-" + item.id);
    row->show_all();
    row->set_no_show_all(true);
    rows_[item.id] = row;
    return row;
}

std::vector<std::string> VeskaNotificationDigest::selection() const {
    std::vector<std::string> out;
    for (const auto& g : groups_)
        for (const auto& item : g.items)
            if (selected_.contains(item.id)) out.push_back(item.id);
    return out;
}

void VeskaNotificationDigest::toggleGroup(const std::string& kind) {
    if (!expanded_.erase(kind)) expanded_.insert(kind);
    refresh();
}

platform::Future<void> VeskaNotificationDigest::markRead(bool all) {
    if (!offersMarkRead() || !flow_.editing()) co_return;
    Json arguments;
    if (all) {
        arguments = Json{{"all", true}};
    } else {
        const auto ids = selection();
        if (ids.empty()) co_return;
        arguments = Json{{"ids", ids}};
    }
    auto reviewing = flow_.review(std::move(arguments), markReadTool_);
    co_await std::move(reviewing);
}

void VeskaNotificationDigest::refresh() {
    const bool browsing = flow_.editing();
    const bool previewing = flow_.previewing();
    for (auto& [id, tick] : ticks_) {
        tick->set_sensitive(browsing);
        a11y::setChecked(*tick, selected_.contains(id));
    }
    for (auto& [kind, rows] : groupRows_) {
        const bool open = expanded_.contains(kind);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->set_visible(open || i < kDigestShownRows);
        if (auto it = expanders_.find(kind); it != expanders_.end()) {
            const std::string label = open ? "Show fewer" : "Show " + std::to_string(rows.size() - kDigestShownRows) + " more";
            it->second->set_label(label);
            a11y::setExpanded(*it->second, open);
        }
    }
    veskaShowError(errorLine_, flow_.error());
    const bool asking = offersMarkRead() && (browsing || previewing);
    buttons_->set_visible(asking);
    markAll_->set_sensitive(!previewing);
    const auto chosen = selected_.size();
    controls_.setReviewLabel(chosen == 0 ? std::string("Mark selected read") : "Mark " + std::to_string(chosen) + " read");
    controls_.showReview(asking, previewing);
    if (asking) controls_.reviewButton().set_sensitive(!previewing && chosen > 0);
    controls_.previewNote().set_visible(flow_.proposal().has_value());
}

Gtk::CheckButton* VeskaNotificationDigest::tick(const std::string& id) {
    auto it = ticks_.find(id);
    return it == ticks_.end() ? nullptr : it->second;
}

Gtk::Widget* VeskaNotificationDigest::row(const std::string& id) {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

Gtk::Button* VeskaNotificationDigest::expandButton(const std::string& kind) {
    auto it = expanders_.find(kind);
    return it == expanders_.end() ? nullptr : it->second;
}

platform::genui::CatalogItem buildNotificationDigestItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json item = schema::object({{"id", schema::string("Identifier of the notification.")},
                                {"title", schema::string("One line describing what happened.")},
                                {"at", schema::string("When it happened, ISO-8601.")},
                                {"actorName", schema::string("Who caused it, when there is a person.")},
                                {"caseId", schema::string("Case it refers to, when there is one.")}},
                               {"id", "title", "at"});
    Json group = schema::object(
        {{"kind", schema::string("What the group is about, e.g. comment, invite, space.")},
         {"count", schema::integer("How many notifications of this kind are unread, even when fewer are listed below.")},
         {"items", schema::list(item, "The individual notifications to show.")}},
        {"kind", "count", "items"});
    return {"NotificationDigest",
            schema::object({{"groups", schema::list(group, "The groups, in the order to show them.")},
                            {"markReadTool", schema::string("Tool previewed when the user clears notifications, normally "
                                                            "mark_notifications_read. Omit for a read-only digest.")}},
                           {"groups"},
                           "Unread notifications grouped by what they are about. Marking them read only previews the "
                           "change; a separate confirmation performs the write."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaNotificationDigest>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
