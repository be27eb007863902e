#include "app/views/veska_chat/genui/veska_case_results_card.h"

#include <gtkmm/button.h>

#include <nlohmann/json.hpp>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"

namespace quorvane {

namespace {

std::string caseRowTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string caseRowText(const nlohmann::ordered_json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? caseRowTrimmed(it->get<std::string>()) : std::string();
}

constexpr const char* kCaseMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::optional<std::string> veskaCaseDate(const nlohmann::ordered_json& value) {
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
    } else if (!value.is_null()) {
        text = value.dump();
    }
    if (text.empty()) return std::nullopt;
    const auto parsed = platform::DateTime::parse(text);
    if (!parsed) return std::nullopt;
    // A zone designator or offset after the date: the calendar day in UTC.
    const bool zoned = text.size() > 10 && text.find_first_of("Z+-", 10) != std::string::npos;
    const platform::CivilDate day = zoned ? parsed->toUtc().date() : parsed->date();
    return std::to_string(day.day()) + " " + kCaseMonths[day.month() - 1] + " " + std::to_string(day.year());
}

std::vector<VeskaCaseRow> veskaCaseRows(const VeskaToolRun& run) {
    std::vector<VeskaCaseRow> rows;
    for (const auto& c : run.cases()) {
        if (!c.is_object()) continue;
        VeskaCaseRow row;
        row.id = caseRowText(c, "id");
        if (row.id.empty()) continue;
        row.title = caseRowText(c, "title");
        if (row.title.empty()) row.title = "Untitled case";
        std::vector<std::string> parts;
        if (auto it = c.find("created_at"); it != c.end())
            if (auto d = veskaCaseDate(*it)) parts.push_back(*d);
        if (auto code = caseRowText(c, "primary_cdt_code"); !code.empty()) parts.push_back(code);
        if (!parts.empty()) row.subtitle = parts.size() == 2 ? parts[0] + " · " + parts[1] : parts[0];
        rows.push_back(std::move(row));
    }
    return rows;
}

VeskaCaseResultsCard::VeskaCaseResultsCard(const VeskaToolRun& run, std::function<void(const std::string&)> onOpen,
                                           std::function<void(const std::string&, const std::string&)> onPin,
                                           std::optional<std::string> pinnedCaseId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    installVeskaCardStyles();
    const auto rows = veskaCaseRows(run);
    empty_ = rows.empty() && !run.summary;
    if (empty_) {
        set_no_show_all(true);
        hide();
        return;
    }
    set_name("veska-case-results-card");
    get_style_context()->add_class("veska-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* folder = Gtk::make_managed<MIcon>("folder_open", 18);
    folder->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*folder);
    header->pack_start(*folder, Gtk::PACK_SHRINK);
    const std::string summary = run.summary ? *run.summary
                                            : std::to_string(rows.size()) + (rows.size() == 1 ? " case" : " cases");
    header->pack_start(*veskaCardLabel(summary, "veska-card-title", "veska-case-results-summary"), Gtk::PACK_EXPAND_WIDGET);
    pack_start(*header, Gtk::PACK_SHRINK);
    const std::size_t shown = std::min<std::size_t>(rows.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
        const VeskaCaseRow& r = rows[i];
        const bool pinned = pinnedCaseId && *pinnedCaseId == r.id;
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        line->set_name("veska-case-result-" + r.id);
        auto* open = Gtk::make_managed<Gtk::Button>();
        open->set_relief(Gtk::RELIEF_NONE);
        open->set_name("veska-case-result-open-" + r.id);
        open->set_size_request(-1, 48);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        auto* title = veskaCardLabel(r.title);
        title->set_line_wrap(false);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        words->pack_start(*title, Gtk::PACK_SHRINK);
        if (r.subtitle) {
            auto* sub = veskaCardLabel(*r.subtitle, "veska-muted veska-small");
            sub->set_line_wrap(false);
            sub->set_ellipsize(Pango::ELLIPSIZE_END);
            words->pack_start(*sub, Gtk::PACK_SHRINK);
        }
        open->add(*words);
        a11y::setName(*open, r.subtitle ? r.title + ", " + *r.subtitle : r.title);
        const std::string id = r.id;
        open->signal_clicked().connect([onOpen, id] {
            if (onOpen) onOpen(id);
        });
        line->pack_start(*open, Gtk::PACK_EXPAND_WIDGET);
        if (pinned) {
            auto* mark = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            mark->set_name("veska-case-result-pinned-" + r.id);
            auto* check = Gtk::make_managed<MIcon>("check", 16);
            a11y::exclude(*check);
            mark->pack_start(*check, Gtk::PACK_SHRINK);
            mark->pack_start(*veskaCardLabel("Pinned", "veska-muted"), Gtk::PACK_SHRINK);
            mark->set_valign(Gtk::ALIGN_CENTER);
            line->pack_end(*mark, Gtk::PACK_SHRINK);
        } else {
            auto* pin = Gtk::make_managed<Gtk::Button>("Use in this chat");
            pin->set_relief(Gtk::RELIEF_NONE);
            pin->set_name("veska-case-result-pin-" + r.id);
            pin->set_size_request(48, 48);
            pin->set_valign(Gtk::ALIGN_CENTER);
            a11y::setName(*pin, "Use in this chat: " + r.title);
            const std::string title = r.title;
            pin->signal_clicked().connect([onPin, id, title] {
                if (onPin) onPin(id, title);
            });
            line->pack_end(*pin, Gtk::PACK_SHRINK);
        }
        pack_start(*line, Gtk::PACK_SHRINK);
    }
    if (rows.size() > 5) {
        pack_start(*veskaCardLabel("+" + std::to_string(rows.size() - 5) + " more", "veska-muted veska-small",
                                   "veska-case-results-more"),
                   Gtk::PACK_SHRINK);
    }
}

}  // namespace quorvane
