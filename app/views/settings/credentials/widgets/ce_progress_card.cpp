#include "app/views/settings/credentials/widgets/ce_progress_card.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "app/models/credential_vault/vault_dates.h"
#include "app/utils/unicode_text.h"
#include "app/views/settings/credentials/widgets/readiness_card.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_overlays.h"
#include "platform/time/clock.h"
#include "platform/time/date_format.h"

namespace quorvane {

namespace {

platform::CivilDate localToday() { return platform::Clock::system().now().toLocal().date(); }

}  // namespace

std::vector<CeCategoryProgress> ceCategoryProgress(const CredentialReadiness& readiness) {
    std::vector<const ReadinessItem*> requirements;
    for (const ReadinessItem& item : readiness.items) requirements.push_back(&item);
    for (const ReadinessItem& gap : readiness.gaps) requirements.push_back(&gap);
    std::vector<CeCategoryProgress> out;
    for (const auto& [key, hours] : readiness.ce.hoursByCategory) {
        std::optional<double> required;
        for (const ReadinessItem* r : requirements)
            if (r->id.rfind("ce_" + key, 0) == 0 && r->hoursNeeded) {
                required = r->hoursNeeded;
                break;
            }
        if (hours > 0 || required) out.push_back({key, hours, required});
    }
    return out;
}

std::string shortCeCategoryLabel(const std::string& key, const std::string& label) {
    const std::string text = vaultLowerAscii(key + " " + label);
    auto has = [&text](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string::npos; });
    };
    if (has({"non-clinical", "non_clinical", "practice"})) return "Practice mgmt";
    if (has({"controlled", "prescrib"})) return "Prescribing";
    if (has({"mental", "substance"})) return "Mental health";
    if (has({"cpr", "bls", "life support"})) return "CPR/BLS";
    return label;
}

std::string relativeDays(int days) {
    if (days < 0) return std::to_string(-static_cast<long long>(days)) + "d overdue";
    if (days == 0) return "today";
    return "in " + std::to_string(days) + "d";
}

std::string ceShortDate(const std::optional<std::string>& date, const platform::CivilDate& today) {
    const std::optional<platform::DateTime> moment = parseVaultDate(date);
    if (!moment) return "-";
    return platform::formatDateSkeleton(*moment, moment->year() == today.year() ? "MMMd" : "yMMMd");
}

std::string ceRulesTitle(const std::optional<std::string>& jurisdiction) {
    const std::string j = text::trim(jurisdiction.value_or(""));
    return j.empty() ? "Rules and audits" : j + " rules and audits";
}

CeProgressFigures ceProgressFigures(const CeSummary& ce) {
    CeProgressFigures f;
    f.hasRequirement = ce.requiredHours && *ce.requiredHours > 0;
    if (f.hasRequirement) {
        const double required = *ce.requiredHours;
        f.ring = std::clamp(ce.countedHours / required, 0.0, 1.0);
        f.figure = formatHours(ce.countedHours) + " / " + formatHours(required) + " h";
        const double toGo = std::max(0.0, ce.remainingHours ? *ce.remainingHours : required - ce.countedHours);
        if (toGo == 0) {
            f.status = "Requirement met";
        } else if (ce.year) {
            const auto yearEnd = platform::DateTime::local(*ce.year, 12, 31);
            f.status = formatHours(toGo) + " h to go by " + platform::formatDateSkeleton(yearEnd, "MMMd");
        } else {
            f.status = formatHours(toGo) + " h to go";
        }
    } else {
        f.figure = formatHours(ce.countedHours) + " h";
        f.status = "Counted this year";
    }
    if (ce.draftCount > 0)
        f.drafts = std::to_string(ce.draftCount) + " draft " + (ce.draftCount == 1 ? "entry" : "entries") + " (" +
                   formatHours(ce.draftHours) + " h) not counted until confirmed";
    return f;
}

platform::Future<void> showCeRulesSheet(Gtk::Widget& context, const CredentialReadiness& readiness) {
    const std::vector<std::string> notes = readinessNotes(readiness.notes);
    auto shown = showMSheet(
        context,
        [notes](MSheetHandle&) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_name("credentialVault.ceRulesSheet");
            for (const std::string& note : notes) box->pack_start(*vaultCardLine(note, "ce-rules-note"), Gtk::PACK_SHRINK);
            auto* promise = vaultCardLine("", "ce-rules-note");
            promise->set_markup("<i>" + Glib::Markup::escape_text("Quorvane never submits a renewal.") + "</i>");
            promise->set_name("credentialVault.ceRulesPromise");
            box->pack_start(*promise, Gtk::PACK_SHRINK);
            box->show_all();
            return box;
        },
        ceRulesTitle(readiness.jurisdiction));
    return std::move(shown).then([](const std::optional<std::any>&) {}).catchError([](std::exception_ptr) {});
}

CeProgressCard::CeProgressCard(const CredentialReadiness& readiness, CategoryLabel categoryLabel,
                               std::function<platform::CivilDate()> today)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), readiness_(readiness) {
    set_name("credentialVault.ceProgressCard");
    get_style_context()->add_class("vault-card");
    const CeSummary& ce = readiness.ce;
    pack_start(*vaultCardLine(ce.year ? "CE hours (" + std::to_string(*ce.year) + ")" : std::string("CE hours"),
                         "vault-card-title"),
               Gtk::PACK_SHRINK);

    const CeProgressFigures figures = ceProgressFigures(ce);
    auto* hero = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    hero->set_name("credentialVault.ceHero");
    if (figures.hasRequirement) {
        ring_ = Gtk::make_managed<VaultProgressRing>(figures.ring, "", 56,
                                                      "CE hours " + figures.figure + ", " + figures.status);
        hero->pack_start(*ring_, Gtk::PACK_SHRINK);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*vaultCardLine(figures.figure, "ce-progress-figure"), Gtk::PACK_SHRINK);
    column->pack_start(*vaultCardLine(figures.status, "vault-card-muted"), Gtk::PACK_SHRINK);
    hero->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*hero, Gtk::PACK_SHRINK);
    if (!figures.drafts.empty()) pack_start(*vaultCardLine(figures.drafts, "ce-progress-drafts"), Gtk::PACK_SHRINK);

    const std::vector<CeCategoryProgress> categories = ceCategoryProgress(readiness);
    if (!categories.empty()) {
        auto* wrap = Gtk::make_managed<Gtk::FlowBox>();
        wrap->set_name("credentialVault.ceCategories");
        wrap->set_selection_mode(Gtk::SELECTION_NONE);
        wrap->set_column_spacing(8);
        wrap->set_row_spacing(8);
        wrap->set_max_children_per_line(12);
        wrap->set_homogeneous(false);
        for (const CeCategoryProgress& c : categories) {
            const std::string label = shortCeCategoryLabel(c.key, categoryLabel ? categoryLabel(c.key) : c.key);
            const bool met = c.required && c.hours >= *c.required;
            const std::string figure = formatHours(c.hours) + (c.required ? " / " + formatHours(*c.required) : "");
            auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            chip->set_name("credentialVault.ceCategory." + c.key);
            chip->get_style_context()->add_class(met ? "ce-category-chip-met" : "ce-category-chip");
            if (met) chip->pack_start(*Gtk::make_managed<MIcon>("check", 16), Gtk::PACK_SHRINK);
            auto* text = Gtk::make_managed<Gtk::Label>();
            text->set_markup(Glib::Markup::escape_text(label) + " <b>" + Glib::Markup::escape_text(figure) + "</b>");
            chip->pack_start(*text, Gtk::PACK_SHRINK);
            a11y::setName(*chip, label + " " + figure + (met ? ", met" : ""));
            chip->set_halign(Gtk::ALIGN_START);
            auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
            child->set_can_focus(false);
            child->set_halign(Gtk::ALIGN_START);
            child->add(*chip);
            wrap->add(*child);
        }
        pack_start(*wrap, Gtk::PACK_SHRINK);
    }

    const platform::CivilDate day = today ? today() : localToday();
    const std::size_t shown = std::min<std::size_t>(3, readiness.deadlines.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const ReadinessDeadline& d = readiness.deadlines[i];
        const bool first = i == 0;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        row->set_name("credentialVault.ceDeadline." + std::to_string(i));
        row->get_style_context()->add_class(first ? "ce-deadline-first" : "ce-deadline");
        auto* label = vaultCardLine(d.label, first ? "ce-deadline-label-first" : "ce-deadline-label");
        label->set_line_wrap(false);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        auto* when = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        when->pack_start(*vaultCardLine(ceShortDate(d.date, day), "vault-card-muted"), Gtk::PACK_SHRINK);
        if (d.daysUntil) {
            when->pack_start(*vaultCardLine("  \u00b7  ", "vault-card-muted"), Gtk::PACK_SHRINK);
            const bool urgent = first && *d.daysUntil <= 30;
            auto* days = vaultCardLine("", urgent ? "ce-deadline-urgent" : "ce-deadline-days");
            days->set_markup("<b>" + Glib::Markup::escape_text(relativeDays(*d.daysUntil)) + "</b>");
            days->set_name("credentialVault.ceDeadlineDays." + std::to_string(i));
            days_.push_back(days);
            when->pack_start(*days, Gtk::PACK_SHRINK);
        }
        row->pack_start(*when, Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    }

    rules_ = Gtk::make_managed<Gtk::Button>();
    rules_->set_name("credentialVault.ceRulesRow");
    rules_->set_relief(Gtk::RELIEF_NONE);
    rules_->set_size_request(-1, 48);
    auto* rulesLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    rulesLine->pack_start(*Gtk::make_managed<MIcon>("gavel", 20), Gtk::PACK_SHRINK);
    const std::string title = ceRulesTitle(readiness.jurisdiction);
    rulesLine->pack_start(*vaultCardLine(title, "ce-rules-title"), Gtk::PACK_EXPAND_WIDGET);
    rulesLine->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
    rules_->add(*rulesLine);
    a11y::setName(*rules_, title);
    rules_->signal_clicked().connect([this] { showCeRulesSheet(*this, readiness_).ignore(); });
    pack_start(*rules_, Gtk::PACK_SHRINK);
    show_all_children();
}

}  // namespace quorvane
