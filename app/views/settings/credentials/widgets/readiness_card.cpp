#include "app/views/settings/credentials/widgets/readiness_card.h"

#include <gtkmm/button.h>
#include <gtkmm/expander.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

#include "app/models/credential_vault/vault_dates.h"
#include "app/utils/regex.h"
#include "app/utils/unicode_text.h"
#include "app/views/settings/credentials/bulk/ce_file_sources.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"

namespace quorvane {

namespace {

constexpr const char* kNeverSubmits = "Quorvane never submits a renewal.";
constexpr const char* kAddItUnder = "Add it under Credentials & CE.";

std::string replaceAllOf(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

Gtk::Label* vaultCardLine(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->get_style_context()->add_class(styleClass);
    return label;
}

std::string vaultLowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<GapAddTarget> gapAddTarget(const ReadinessItem& gap) {
    static const std::map<std::string, std::string> kinds{{"license_on_file", "state_license"},
                                                          {"cpr_current", "life_support"},
                                                          {"dea_active", "dea_registration"},
                                                          {"csrs_registered", "pdmp_registration"}};
    if (auto it = kinds.find(gap.id); it != kinds.end()) return GapAddTarget{it->second};
    if (gap.id.rfind("ce_", 0) == 0 || gap.hoursNeeded) return GapAddTarget{};
    return std::nullopt;
}

void openGapAdd(Gtk::Widget& context, const ReadinessItem& gap) {
    const std::optional<GapAddTarget> target = gapAddTarget(gap);
    platform::Router* router = platform::routerOf(context);
    if (!target || !router) return;
    if (target->kind)
        router->pushNamed("credential-new", {}, {}, std::any(*target->kind)).ignore();
    else
        router->pushNamed("ce-entry-new").ignore();
}

bool gapIsOverdue(const ReadinessItem& gap) {
    const std::string text = vaultLowerAscii(gap.status + " " + gap.detail.value_or(""));
    for (const char* word : {"overdue", "expired", "past due"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

std::string gapDetailText(const ReadinessItem& gap, bool hasShortcut) {
    const std::string addWord = ceUsesTouchAdd ? "Tap to add" : "Add";
    static const Regex moreHours(R"(\b(\d+(?:\.\d+)?) more hours\b)");
    std::string text = moreHours.replaceAll(validUtf8(gap.detail.value_or("")),
                                            [](std::string_view subject, const Regex::Match& m) {
                                                const std::string number(m.group(subject, 1));
                                                // Locale-free: the detail's decimal point is always '.'.
                                                double value = 0;
                                                std::from_chars(number.data(), number.data() + number.size(), value);
                                                if (value == 1.0) return number + " more hour";
                                                return std::string(subject.substr(m.begin, m.end - m.begin));
                                            });
    if (const std::size_t at = text.find(kAddItUnder); at != std::string::npos)
        return text.replace(at, std::string(kAddItUnder).size(), addWord + ".");
    if (!hasShortcut) return text;
    return text.empty() ? addWord : text + " " + addWord + ".";
}

std::vector<std::string> readinessNotes(const std::vector<std::string>& notes) {
    std::vector<std::string> out;
    for (const std::string& note : notes) {
        const std::string cleaned = text::trim(replaceAllOf(note, kNeverSubmits, ""));
        if (!cleaned.empty()) out.push_back(cleaned);
    }
    return out;
}

VaultProgressRing::VaultProgressRing(double value, const std::string& centre, int size,
                                     const std::string& accessibleName)
    : value_(std::clamp(value, 0.0, 1.0)) {
    set_name("credentialVault.ring");
    area_.set_size_request(size, size);
    area_.get_style_context()->add_class("vault-ring");
    area_.signal_draw().connect(sigc::mem_fun(*this, &VaultProgressRing::draw));
    add(area_);
    centre_.set_text(centre);
    centre_.get_style_context()->add_class("vault-ring-text");
    centre_.set_halign(Gtk::ALIGN_CENTER);
    centre_.set_valign(Gtk::ALIGN_CENTER);
    add_overlay(centre_);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    a11y::setRole(*this, ATK_ROLE_PROGRESS_BAR);
    a11y::setName(*this, accessibleName);
    show_all_children();
}

bool VaultProgressRing::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = area_.get_allocated_width();
    const double h = area_.get_allocated_height();
    const double stroke = std::max(4.0, std::min(w, h) / 10.0);
    const double radius = std::min(w, h) / 2.0 - stroke / 2.0;
    auto style = area_.get_style_context();
    Gdk::RGBA track;
    if (!style->lookup_color("surface_container_highest", track)) track.set_rgba(0.5, 0.5, 0.5, 0.25);
    const Gdk::RGBA fill = style->get_color(style->get_state());
    cr->set_line_width(stroke);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->arc(w / 2, h / 2, radius, 0, 2 * std::numbers::pi);
    cr->set_source_rgba(track.get_red(), track.get_green(), track.get_blue(), track.get_alpha());
    cr->stroke();
    if (value_ > 0) {
        const double start = -std::numbers::pi / 2;
        cr->arc(w / 2, h / 2, radius, start, start + value_ * 2 * std::numbers::pi);
        cr->set_source_rgba(fill.get_red(), fill.get_green(), fill.get_blue(), fill.get_alpha());
        cr->stroke();
    }
    return false;
}

ReadinessCard::ReadinessCard(const CredentialReadiness& readiness, std::function<void(const ReadinessItem&)> onGap)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("credentialVault.readinessCard");
    get_style_context()->add_class("vault-card");
    pack_start(*vaultCardLine(readiness.title.value_or("Renewal readiness"), "vault-card-title"), Gtk::PACK_SHRINK);

    auto* hero = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    const std::string percent = std::to_string(readiness.scorePercent) + "%";
    ring_ = Gtk::make_managed<VaultProgressRing>(std::clamp(readiness.scorePercent, 0, 100) / 100.0, percent, 72,
                                                  "Readiness " + percent);
    hero->pack_start(*ring_, Gtk::PACK_SHRINK);
    auto* summary = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    summary->set_valign(Gtk::ALIGN_CENTER);
    summary->pack_start(*vaultCardLine(std::to_string(readiness.satisfied) + " of " + std::to_string(readiness.required) +
                                      " done",
                                  "vault-card-figure"),
                        Gtk::PACK_SHRINK);
    std::vector<std::string> cycle;
    if (readiness.cycle.phase) cycle.push_back(readiness.cycle.phaseLabel());
    if (readiness.cycle.renewalDue) cycle.push_back("Renewal due " + displayDate(readiness.cycle.renewalDue));
    if (!cycle.empty()) {
        std::string line = cycle.front();
        if (cycle.size() > 1) line += " \u00b7 " + cycle.back();
        auto* cycleLine = vaultCardLine(line, "vault-card-muted");
        cycleLine->set_name("credentialVault.readinessCycle");
        summary->pack_start(*cycleLine, Gtk::PACK_SHRINK);
    }
    hero->pack_start(*summary, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*hero, Gtk::PACK_SHRINK);

    const std::size_t missing = readiness.missingCertificates.size();
    if (readiness.showAuditReady() || missing > 0) {
        Gtk::Widget* badge = nullptr;
        if (readiness.showAuditReady())
            badge = Gtk::make_managed<SmallChip>("Audit-ready", "@primary_container", "@on_primary_container",
                                                 std::string("verified"));
        else
            badge = Gtk::make_managed<SmallChip>(missing == 1 ? std::string("1 entry missing a certificate")
                                                              : std::to_string(missing) + " entries missing certificates",
                                                 "@error_container", "@on_error_container", std::string("warning"));
        badge->set_name("credentialVault.auditBadge");
        pack_start(*badge, Gtk::PACK_SHRINK);
    }

    if (!readiness.gaps.empty()) {
        pack_start(*vaultCardLine("What is left (" + std::to_string(readiness.gaps.size()) + ")", "vault-card-heading"),
                   Gtk::PACK_SHRINK);
        for (const ReadinessItem& gap : readiness.gaps) {
            const bool tappable = gapAddTarget(gap).has_value() && onGap;
            const bool overdue = gapIsOverdue(gap);
            const std::string detail = gapDetailText(gap, tappable);
            std::string status = overdue ? "Overdue" : "To do";
            if (!detail.empty()) status += " \u00b7 " + detail;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* icon = Gtk::make_managed<MIcon>(overdue ? "error_outline" : "radio_button_unchecked", 20);
            icon->get_style_context()->add_class(overdue ? "vault-error-text" : "vault-card-muted");
            icon->set_valign(Gtk::ALIGN_START);
            row->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            texts->pack_start(*vaultCardLine(gap.label, "vault-gap-label"), Gtk::PACK_SHRINK);
            texts->pack_start(*vaultCardLine(status, overdue ? "vault-gap-overdue" : "vault-gap-detail"), Gtk::PACK_SHRINK);
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            if (!tappable) {
                row->set_name("credentialVault.gapRow." + gap.id);
                pack_start(*row, Gtk::PACK_SHRINK);
                continue;
            }
            auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 20);
            chevron->set_valign(Gtk::ALIGN_CENTER);
            row->pack_start(*chevron, Gtk::PACK_SHRINK);
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_name("credentialVault.gap." + gap.id);
            button->set_relief(Gtk::RELIEF_NONE);
            button->get_style_context()->add_class("vault-gap-button");
            button->set_size_request(-1, 48);
            button->add(*row);
            a11y::setName(*button, gap.label + ": " + status);
            button->signal_clicked().connect([onGap, gap] { onGap(gap); });
            pack_start(*button, Gtk::PACK_SHRINK);
        }
    }

    std::vector<const ReadinessItem*> met;
    for (const ReadinessItem& item : readiness.items)
        if (item.status == "met") met.push_back(&item);
    if (!met.empty()) {
        done_ = Gtk::make_managed<Gtk::Expander>("Done (" + std::to_string(met.size()) + ")");
        done_->set_name("credentialVault.readiness.done");
        done_->set_expanded(false);
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        list->set_margin_top(6);
        for (const ReadinessItem* item : met) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* icon = Gtk::make_managed<MIcon>("check_circle", 18);
            icon->get_style_context()->add_class("vault-card-muted");
            row->pack_start(*icon, Gtk::PACK_SHRINK);
            row->pack_start(*vaultCardLine(item->label, "vault-card-muted"), Gtk::PACK_EXPAND_WIDGET);
            list->pack_start(*row, Gtk::PACK_SHRINK);
        }
        done_->add(*list);
        pack_start(*done_, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

}  // namespace quorvane
