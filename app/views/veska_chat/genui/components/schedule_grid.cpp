#include "app/views/veska_chat/genui/components/schedule_grid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <regex>

#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/views/veska_chat/genui/veska_preview.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kEnDash = "\u2013";
constexpr std::array<const char*, 7> kDays{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

const std::regex& timeShape() {
    static const std::regex shape("^([01]?[0-9]|2[0-3]):([0-5][0-9])$");
    return shape;
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string valueText(const Json* value) { return veskaTextForm(value); }

// The integer a whole text spells, optionally signed.
std::optional<long long> integerOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size() || text.size() - i > 15) return std::nullopt;
    for (std::size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
    return std::stoll(text);
}

int readWeeks(const Json* value) {
    double n = 0;
    if (value && value->is_number()) {
        n = std::trunc(value->get<double>());
    } else if (auto spelled = integerOf(dentalTrim(valueText(value)))) {
        n = static_cast<double>(*spelled);
    }
    if (!(n >= 1)) return 1;
    return n > 52 ? 52 : static_cast<int>(n);
}

}  // namespace

std::pair<std::string, int> veskaScheduleDay(const Json& value) {
    const std::string text = dentalTrim(valueText(&value));
    if (text.empty()) return {"Unscheduled", 99};
    if (auto n = integerOf(text)) {
        if (*n == 0) return {"Sunday", 7};
        if (*n >= 1 && *n <= 7) return {kDays[static_cast<std::size_t>(*n - 1)], static_cast<int>(*n)};
        return {text, 98};
    }
    const std::string low = lower(text);
    for (std::size_t i = 0; i < kDays.size(); ++i) {
        const std::string name = lower(kDays[i]);
        if (low == name || low == name.substr(0, 3)) return {kDays[i], static_cast<int>(i + 1)};
    }
    return {text, 98};
}

std::string veskaScheduleNormalizeTime(const std::string& text) {
    const std::string t = dentalTrim(text);
    std::smatch m;
    if (!std::regex_match(t, m, timeShape())) return t;
    std::string hour = m[1].str();
    if (hour.size() == 1) hour = "0" + hour;
    return hour + ":" + m[2].str();
}

std::optional<int> veskaScheduleMinutes(const std::string& text) {
    const std::string t = dentalTrim(text);
    std::smatch m;
    if (!std::regex_match(t, m, timeShape())) return std::nullopt;
    return std::stoi(m[1].str()) * 60 + std::stoi(m[2].str());
}

VeskaScheduleData VeskaScheduleData::fromJson(const Json& data) {
    VeskaScheduleData out;
    auto field = [&](const char* key) -> const Json* {
        auto it = data.find(key);
        return it == data.end() ? nullptr : &*it;
    };
    out.weeks = readWeeks(field("weeks"));
    const Json* editable = field("editable");
    out.editable = editable && editable->is_boolean() && editable->get<bool>();
    out.submitTool = dentalTrim(valueText(field("submitTool")));
    if (const Json* patterns = field("patterns"); patterns && patterns->is_array()) {
        int index = 0;
        for (const auto& p : *patterns) {
            const int at = index++;
            if (!p.is_object()) continue;
            VeskaSchedulePattern row;
            row.index = at;
            auto day = p.find("dayOfWeek");
            row.dayOfWeek = day == p.end() ? Json(nullptr) : *day;
            std::tie(row.dayLabel, row.dayOrder) = veskaScheduleDay(row.dayOfWeek);
            auto time = [&](const char* key) {
                auto it = p.find(key);
                return it == p.end() ? std::string() : veskaScheduleNormalizeTime(valueText(&*it));
            };
            row.startTime = time("startTime");
            row.endTime = time("endTime");
            row.locationId = dentalOptionalText(p, "locationId");
            row.locationName = dentalOptionalText(p, "locationName");
            out.patterns.push_back(std::move(row));
        }
        std::stable_sort(out.patterns.begin(), out.patterns.end(), [](const auto& a, const auto& b) {
            if (a.dayOrder != b.dayOrder) return a.dayOrder < b.dayOrder;
            return veskaScheduleMinutes(a.startTime).value_or(0) < veskaScheduleMinutes(b.startTime).value_or(0);
        });
    }
    if (const Json* exceptions = field("exceptions"); exceptions && exceptions->is_array()) {
        int index = 0;
        for (const auto& e : *exceptions) {
            const int at = index++;
            if (!e.is_object()) continue;
            VeskaScheduleException row;
            row.index = at;
            row.date = dentalText(e, "date");
            // A kind read wrongly would save a working day as a day off, so
            // only the two kinds are kept and anything else is dropped.
            row.kind = lower(dentalText(e, "kind"));
            if (row.date.empty() || (row.kind != "off" && row.kind != "extra")) continue;
            row.startTime = dentalOptionalText(e, "startTime");
            row.endTime = dentalOptionalText(e, "endTime");
            out.exceptions.push_back(std::move(row));
        }
        std::stable_sort(out.exceptions.begin(), out.exceptions.end(),
                         [](const auto& a, const auto& b) { return a.date < b.date; });
    }
    return out;
}

VeskaScheduleGrid::VeskaScheduleGrid(const Json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      data_(VeskaScheduleData::fromJson(data)),
      controls_("veska-schedule", "Review schedule", "Edit hours", Gtk::ALIGN_START, [this] { submit().ignore(); },
                [this] { flow_.back(); }),
      flow_(controls_, std::move(previewTool), std::move(runTool), [this] { refresh(); }) {
    installVeskaCardStyles();
    a11y::setKey(*this, "veska-schedule-grid");
    get_style_context()->add_class("veska-card");
    for (const auto& p : data_.patterns) patternIncluded_[p.index] = true;
    for (const auto& e : data_.exceptions) exceptionIncluded_[e.index] = true;

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*header, "veska-schedule-title");
    auto* icon = Gtk::make_managed<MIcon>("calendar_month", 20);
    icon->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*icon);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*veskaCardLabel("Your availability", "veska-card-title"), Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);

    if (data_.patterns.empty() && data_.exceptions.empty()) {
        auto* empty = veskaCardLabel(kEmpty, "veska-muted", "veska-schedule-empty");
        pack_start(*empty, Gtk::PACK_SHRINK);
    } else {
        summary_ = veskaCardLabel("", "veska-muted", "veska-schedule-summary");
        a11y::setLiveRegion(*summary_);
        pack_start(*summary_, Gtk::PACK_SHRINK);
    }
    for (const auto& p : data_.patterns) pack_start(*patternRow(p), Gtk::PACK_SHRINK);
    if (!data_.exceptions.empty()) {
        pack_start(*veskaCardLabel("Exceptions", "veska-card-title", "veska-schedule-exceptions-heading"), Gtk::PACK_SHRINK);
        for (const auto& e : data_.exceptions) pack_start(*exceptionRow(e), Gtk::PACK_SHRINK);
    }

    note_ = veskaCardLabel(kNote, "veska-muted veska-small", "veska-schedule-note");
    note_->set_no_show_all(true);
    pack_start(*note_, Gtk::PACK_SHRINK);

    veskaErrorLine(errorLine_, "veska-schedule-error");
    pack_start(errorLine_, Gtk::PACK_SHRINK);

    pack_start(controls_.reviewButton(), Gtk::PACK_SHRINK);
    pack_start(controls_.previewNote(), Gtk::PACK_SHRINK);
    pack_start(controls_.actionHolder(), Gtk::PACK_SHRINK);
    pack_start(controls_.editButton(), Gtk::PACK_SHRINK);
    refresh();
}

VeskaScheduleGrid::~VeskaScheduleGrid() = default;

Gtk::Widget* VeskaScheduleGrid::patternRow(const VeskaSchedulePattern& p) {
    const std::string index = std::to_string(p.index);
    std::string spoken = p.dayLabel + ", " + p.startTime + kEnDash + p.endTime;
    if (p.locationName) spoken += ", at " + *p.locationName;

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->pack_start(*veskaCardLabel(p.dayLabel), Gtk::PACK_SHRINK);
    if (!data_.editable)
        line->pack_start(*veskaCardLabel(p.startTime + kEnDash + p.endTime, "veska-muted", "veska-schedule-hours-" + index),
                         Gtk::PACK_SHRINK);
    if (p.locationName) line->pack_start(*veskaCardChip("place", *p.locationName, "veska-schedule-location-" + index), Gtk::PACK_SHRINK);
    content->pack_start(*line, Gtk::PACK_SHRINK);

    if (!data_.editable) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        a11y::setKey(*row, "veska-schedule-pattern-" + index);
        row->pack_start(*content, Gtk::PACK_SHRINK);
        a11y::merge(*row, spoken);
        return row;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* tick = Gtk::make_managed<Gtk::CheckButton>();
    a11y::setKey(*tick, "veska-schedule-pattern-" + index);
    // A check button holding more than a label reads as a toggle button.
    a11y::setRole(*tick, ATK_ROLE_CHECK_BOX);
    tick->add(*content);
    tick->set_active(true);
    a11y::setName(*tick, spoken);
    const int at = p.index;
    tick->signal_toggled().connect([this, tick, at] {
        patternIncluded_[at] = tick->get_active();
        refresh();
    });
    patternTicks_[at] = tick;
    row->pack_start(*tick, Gtk::PACK_SHRINK);

    auto* times = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    times->set_margin_start(28);
    auto field = [&](const char* label, const char* key, const std::string& value) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* caption = veskaCardLabel(label, "veska-muted veska-small");
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        a11y::setKey(*entry, std::string(key) + index);
        entry->set_text(value);
        entry->set_width_chars(6);
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
        a11y::setName(*entry, label);
        caption->set_mnemonic_widget(*entry);
        a11y::exclude(*caption);
        box->pack_start(*caption, Gtk::PACK_SHRINK);
        box->pack_start(*entry, Gtk::PACK_SHRINK);
        times->pack_start(*box, Gtk::PACK_SHRINK);
        return entry;
    };
    Fields f;
    f.start = field("Starts (HH:MM)", "veska-schedule-start-", p.startTime);
    f.end = field("Ends (HH:MM)", "veska-schedule-end-", p.endTime);
    fields_[at] = f;
    row->pack_start(*times, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* VeskaScheduleGrid::exceptionRow(const VeskaScheduleException& e) {
    const std::string index = std::to_string(e.index);
    const bool window = e.startTime && e.endTime;
    std::string spoken = e.date + ", ";
    if (e.kind == "off") spoken += "not working";
    else spoken += window ? "working, " + *e.startTime + kEnDash + *e.endTime : "working";

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    content->pack_start(*veskaCardLabel(e.date), Gtk::PACK_SHRINK);
    Gtk::Widget* kind = nullptr;
    if (e.kind == "off") {
        kind = veskaCardChip("event_busy", "Not working", "veska-schedule-kind-" + index, veskaThemeColour(*this, {"error"}, Color(0xFFB3261E)));
    } else {
        kind = veskaCardChip("event_available", "Extra hours", "veska-schedule-kind-" + index,
                    veskaThemeColour(*this, {"primary"}, Color(0xFF0B6E69)), true);
    }
    content->pack_start(*kind, Gtk::PACK_SHRINK);
    if (window)
        content->pack_start(*veskaCardChip("schedule", *e.startTime + kEnDash + *e.endTime, "veska-schedule-window-" + index),
                            Gtk::PACK_SHRINK);
    if (!data_.editable) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        a11y::setKey(*row, "veska-schedule-exception-" + index);
        row->pack_start(*content, Gtk::PACK_SHRINK);
        a11y::merge(*row, spoken);
        return row;
    }
    auto* tick = Gtk::make_managed<Gtk::CheckButton>();
    a11y::setKey(*tick, "veska-schedule-exception-" + index);
    a11y::setRole(*tick, ATK_ROLE_CHECK_BOX);
    tick->add(*content);
    tick->set_active(true);
    a11y::setName(*tick, spoken);
    const int at = e.index;
    tick->signal_toggled().connect([this, tick, at] {
        exceptionIncluded_[at] = tick->get_active();
        refresh();
    });
    exceptionTicks_[at] = tick;
    return tick;
}

std::string VeskaScheduleGrid::startText(const VeskaSchedulePattern& p) const {
    auto it = fields_.find(p.index);
    return data_.editable && it != fields_.end() ? std::string(it->second.start->get_text()) : p.startTime;
}

std::string VeskaScheduleGrid::endText(const VeskaSchedulePattern& p) const {
    auto it = fields_.find(p.index);
    return data_.editable && it != fields_.end() ? std::string(it->second.end->get_text()) : p.endTime;
}

std::string VeskaScheduleGrid::summaryLine() const {
    std::size_t n = 0, m = 0;
    for (const auto& p : data_.patterns) n += patternIncluded_.at(p.index) ? 1 : 0;
    for (const auto& e : data_.exceptions) m += exceptionIncluded_.at(e.index) ? 1 : 0;
    std::string out = n == 1 ? "1 working block" : std::to_string(n) + " working blocks";
    if (data_.weeks > 1) out += " \u00B7 repeating every " + std::to_string(data_.weeks) + " weeks";
    if (m == 1) out += " \u00B7 1 exception";
    else if (m > 1) out += " \u00B7 " + std::to_string(m) + " exceptions";
    return out;
}

bool VeskaScheduleGrid::offersSubmit() const {
    return !data_.submitTool.empty() && (!data_.patterns.empty() || !data_.exceptions.empty());
}

std::optional<std::string> VeskaScheduleGrid::validate() const {
    for (const auto& p : data_.patterns) {
        if (!patternIncluded_.at(p.index)) continue;
        const auto start = veskaScheduleMinutes(startText(p));
        const auto end = veskaScheduleMinutes(endText(p));
        if (!start || !end) return "Enter " + p.dayLabel + "\u2019s times as HH:MM, for example 08:30.";
        if (*start >= *end) return p.dayLabel + " ends before it starts.";
    }
    return std::nullopt;
}

Json VeskaScheduleGrid::arguments() const {
    Json patterns = Json::array();
    for (const auto& p : data_.patterns) {
        if (!patternIncluded_.at(p.index)) continue;
        Json row{{"day_of_week", p.dayOfWeek},
                 {"start_time", veskaScheduleNormalizeTime(startText(p))},
                 {"end_time", veskaScheduleNormalizeTime(endText(p))}};
        if (p.locationId) row["location_id"] = *p.locationId;
        patterns.push_back(std::move(row));
    }
    Json exceptions = Json::array();
    for (const auto& e : data_.exceptions) {
        if (!exceptionIncluded_.at(e.index)) continue;
        Json row{{"date", e.date}, {"kind", e.kind}};
        if (e.startTime) row["start_time"] = *e.startTime;
        if (e.endTime) row["end_time"] = *e.endTime;
        exceptions.push_back(std::move(row));
    }
    return Json{{"weeks", data_.weeks}, {"patterns", std::move(patterns)}, {"exceptions", std::move(exceptions)}};
}

platform::Future<void> VeskaScheduleGrid::submit() {
    if (!flow_.editing()) co_return;
    if (auto message = validate()) {
        flow_.fail(std::move(*message));
        co_return;
    }
    auto reviewing = flow_.review(arguments(), data_.submitTool);
    co_await std::move(reviewing);
}

void VeskaScheduleGrid::refresh() {
    if (summary_) summary_->set_text(summaryLine());
    const bool enabled = data_.editable && flow_.editing();
    for (auto& [index, tick] : patternTicks_) {
        tick->set_sensitive(enabled);
        const bool ticked = patternIncluded_[index];
        fields_[index].start->set_sensitive(enabled && ticked);
        fields_[index].end->set_sensitive(enabled && ticked);
    }
    for (auto& [index, tick] : exceptionTicks_) {
        tick->set_sensitive(enabled);
    }
    note_->set_visible(offersSubmit() && flow_.phase() != VeskaWritePhase::done);
    veskaShowError(errorLine_, flow_.error());
    const bool previewing = flow_.previewing();
    controls_.showReview(offersSubmit() && (flow_.editing() || previewing), previewing);
    controls_.previewNote().set_visible(flow_.proposal().has_value());
    controls_.showEdit(flow_.confirming() && data_.editable);
}

Gtk::Entry* VeskaScheduleGrid::startField(int index) {
    auto it = fields_.find(index);
    return it == fields_.end() ? nullptr : it->second.start;
}

Gtk::Entry* VeskaScheduleGrid::endField(int index) {
    auto it = fields_.find(index);
    return it == fields_.end() ? nullptr : it->second.end;
}

Gtk::CheckButton* VeskaScheduleGrid::patternTick(int index) {
    auto it = patternTicks_.find(index);
    return it == patternTicks_.end() ? nullptr : it->second;
}

Gtk::CheckButton* VeskaScheduleGrid::exceptionTick(int index) {
    auto it = exceptionTicks_.find(index);
    return it == exceptionTicks_.end() ? nullptr : it->second;
}

platform::genui::CatalogItem buildScheduleGridItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    auto previewTool = operations.previewTool;
    auto runTool = operations.runTool;
    Json pattern = schema::object({{"dayOfWeek", schema::string("Day the block falls on: a name (\"Tuesday\") or an ISO "
                                                                "weekday number 1-7 where 1 is Monday.")},
                                   {"startTime", schema::string("Start of the block as HH:MM, 24-hour.")},
                                   {"endTime", schema::string("End of the block as HH:MM, 24-hour.")},
                                   {"locationId", schema::string("Identifier of the location, when there is one.")},
                                   {"locationName", schema::string("Human name of the location.")}},
                                  {"dayOfWeek", "startTime", "endTime"});
    Json exception = schema::object(
        {{"date", schema::string("The date, as YYYY-MM-DD.")},
         {"kind", schema::string("off = not working that day; extra = working when the pattern says otherwise.",
                                 {"off", "extra"})},
         {"startTime", schema::string("Start of an extra block, as HH:MM.")},
         {"endTime", schema::string("End of an extra block, as HH:MM.")}},
        {"date", "kind"});
    return {"ScheduleGrid",
            schema::object(
                {{"weeks", schema::integer("How many weeks the pattern repeats over. 1 for an ordinary every-week schedule.")},
                 {"patterns", schema::list(pattern, "The recurring working blocks.")},
                 {"exceptions", schema::list(exception, "Dated departures from the pattern. Send an empty list when there are none.")},
                 {"editable", schema::boolean("Whether the user may change the times and untick rows before submitting.")},
                 {"submitTool", schema::string("Tool previewed with the ticked rows, normally set_my_availability. Omit for a "
                                               "read-only schedule.")}},
                {"weeks", "patterns", "exceptions"},
                "A weekly availability pattern plus the dated exceptions to it. Submitting only previews the change; a "
                "separate confirmation performs the write."),
            [previewTool, runTool](ComponentContext& context) -> Gtk::Widget* {
                return Gtk::make_managed<VeskaScheduleGrid>(context.data, previewTool, runTool);
            }};
}

}  // namespace quorvane
