#include "devserver/areas/ce_entries/ce_entries_api.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "devserver/areas/credentials/credentials_api.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {

namespace {

// The "/Title (...)" of a PDF's information dictionary, when it has one.
std::optional<std::string> pdfTitleIn(const std::string& bytes) {
    const std::string key = "/Title (";
    const auto at = bytes.find(key);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + key.size();
    const auto to = bytes.find(')', from);
    if (to == std::string::npos || to == from || to - from > 200) return std::nullopt;
    return bytes.substr(from, to - from);
}

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDay = 24 * 3600;
constexpr double kRequiredHours = 15;

std::string ceDay(std::int64_t seconds) { return utcTimestamp(seconds).substr(0, 10); }

// A day of this year ("-01-20"), but never after today: a course seeded on
// it is done, and early in January it is today.
std::string thisYearOn(std::int64_t now, const char* monthDay) {
    const std::string today = ceDay(now);
    return std::min(today.substr(0, 4) + monthDay, today);
}

bool ceDate(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

int yearOf(const Json& entry) {
    const std::string date = entry.value("completed_on", "");
    return ceDate(date) ? std::stoi(date.substr(0, 4)) : 0;
}

Json ceNumber(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e12) return static_cast<std::int64_t>(v);
    return v;
}

const char* const kEntryTexts[] = {"title", "provider", "sponsor", "instructor", "category", "format", "document_id"};

// The body's fields onto `entry`: null clears, missing keeps, blank clears.
std::optional<ApiReply> applyEntryFields(const Json& body, Json& entry) {
    BodyFields fields(body);
    for (const char* key : kEntryTexts) {
        auto it = body.find(key);
        if (it == body.end()) continue;
        if (it->is_null()) {
            entry.erase(key);
            continue;
        }
        auto text = fields.text(key, std::string(key) == "document_id" ? FieldKind::id : FieldKind::title);
        if (!fields.ok()) return fields.refusal();
        const std::string value = platform::asciiTrim(text.value_or(""));
        if (value.empty()) entry.erase(key);
        else entry[key] = value;
    }
    if (auto it = body.find("completed_on"); it != body.end()) {
        if (it->is_null()) {
            entry.erase("completed_on");
        } else {
            auto date = fields.text("completed_on", FieldKind::id);
            if (!fields.ok()) return fields.refusal();
            if (!date || !ceDate(*date)) return invalidField("completed_on", "\"completed_on\" is a date, yyyy-MM-dd");
            entry["completed_on"] = *date;
        }
    }
    if (auto it = body.find("hours"); it != body.end()) {
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 || it->get<double>() > 1000)
            return invalidField("hours", "\"hours\" is a number from 0 to 1000");
        entry["hours"] = ceNumber(it->get<double>());
    }
    return std::nullopt;
}

Json entrySeed(const std::string& id, const std::string& title, const std::string& date, double hours,
               const std::string& category, bool confirmed = true, bool certificate = true) {
    return Json{{"id", id},           {"title", title},         {"provider", "ADA CERP"}, {"completed_on", date},
                {"hours", ceNumber(hours)}, {"category", category}, {"format", "live"},    {"source", "manual"},
                {"confirmed", confirmed}, {"has_certificate", certificate}};
}

}  // namespace

Json ceYearSummary(const std::vector<Json>& entries, int year, double requiredHours) {
    double counted = 0, faculty = 0, drafts = 0;
    int draftCount = 0;
    Json byCategory = Json::object();
    for (const Json& e : entries) {
        if (yearOf(e) != year) continue;
        const double hours = e.value("hours", 0.0);
        if (!e.value("confirmed", true)) {
            ++draftCount;
            drafts += hours;
            continue;
        }
        if (e.value("source", "") == "faculty_credit") {
            faculty += hours;
            continue;
        }
        counted += hours;
        const std::string category = e.value("category", "uncategorized");
        byCategory[category] = ceNumber(byCategory.value(category, 0.0) + hours);
    }
    return Json{{"year", year},
                {"hours_by_category", byCategory},
                {"counted_hours", ceNumber(counted)},
                {"faculty_credit_hours", ceNumber(faculty)},
                {"excluded_hours", 0},
                {"draft_count", draftCount},
                {"draft_hours", ceNumber(drafts)},
                {"required_hours", ceNumber(requiredHours)},
                {"remaining_hours", ceNumber(std::max(0.0, requiredHours - counted - faculty))}};
}

CeEntriesApi::CeEntriesApi(AreaContext& context)
    : store_(context.store.part<CeEntriesStore>()),
      vaults_(context.store.part<CredentialsStore>()),
      documents_(context.store.part<CredentialDocumentsStore>()),
      extractDelay_(std::stoll(context.settings.value("ce-extract-delay", "0"))),
      clock_(context.clock ? context.clock : Clock(systemNow)) {}

std::vector<AreaSetting> CeEntriesApi::settings() {
    return {
        {"ce-extract-delay", "QUORVANE_DEVSERVER_CE_EXTRACT_DELAY", "0",
         "MS  every CE certificate reading answers this late (0 to 60000)",
         [](const std::string& v) {
             const bool digits = !v.empty() && v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos;
             return digits && std::stoll(v) <= 60000 ? std::string()
                                                      : std::string("the CE reading delay is 0 to 60000 milliseconds");
         }},
    };
}

CeCaptureProbeArea::CeCaptureProbeArea(AreaContext& context)
    : documents_(context.store.part<CredentialDocumentsStore>()) {}

void CeCaptureProbeArea::addRoutes(Router& router) {
    router.add("GET", "/test/ce-capture", Access::open(), [this](ApiRequest&) {
        return jsonReply(Json{{"inFlight", documents_.openSequences.size()}, {"mostInFlight", documents_.mostOpenSequences.get()}});
    });
    router.add("DELETE", "/test/ce-capture", Access::open(), [this](ApiRequest&) {
        documents_.mostOpenSequences.set(static_cast<std::int64_t>(documents_.openSequences.size()));
        return jsonReply(Json::object());
    });
}

void CeEntriesApi::seed(const SeedOptions&) {
    const std::int64_t now = clock_();
    const std::string lastYear = std::to_string(std::stoi(ceDay(now).substr(0, 4)) - 1);
    auto id = [](const char* name) { return demoId("ce-entry", name); };
    store_.entries.edit()[demoMemberId(kDemoMemberName)] = {
        // This year's two confirmed courses have no certificate on file yet.
        entrySeed(id("dana-implant-complications"), "Managing implant complications", thisYearOn(now, "-01-20"), 3,
                  "clinical", true, false),
        entrySeed(id("dana-opioid-prescribing"), "Safe opioid prescribing", thisYearOn(now, "-02-03"), 2,
                  "controlled_substances", true, false),
        entrySeed(id("dana-bls"), "BLS renewal course", lastYear + "-09-14", 4, "cpr_bls"),
        entrySeed(id("dana-ethics"), "Ethics in practice", lastYear + "-04-02", 1.5, "jurisprudence"),
        entrySeed(id("dana-draft"), "Infection control update", thisYearOn(now, "-02-10"), 2, "infection_control", false),
    };
}

std::optional<std::size_t> CeEntriesApi::placeOf(const ApiRequest& request) const {
    const auto& all = store_.entries.get();
    auto it = all.find(request.memberId);
    if (it == all.end()) return std::nullopt;
    for (std::size_t i = 0; i < it->second.size(); ++i)
        if (it->second[i].value("id", "") == request.param("id")) return i;
    return std::nullopt;
}

std::string CeEntriesApi::newId(const std::string& memberId) {
    const int number = store_.nextNumber.get() + 1;
    store_.nextNumber.edit() = number;
    return demoId("ce-entry", memberId + "-new-" + std::to_string(number));
}

ApiReply CeEntriesApi::list(const ApiRequest& request) const {
    const auto& all = store_.entries.get();
    auto it = all.find(request.memberId);
    const std::vector<Json> none;
    const std::vector<Json>& entries = it == all.end() ? none : it->second;
    const std::optional<std::string> year = request.queryValue("year");
    if (!year) return jsonReply(Json{{"entries", entries}, {"summary", Json::object()}});
    if (year->size() != 4 || year->find_first_not_of("0123456789") != std::string::npos)
        return invalidField("year", "\"year\" is a four-digit year");
    const int y = std::stoi(*year);
    Json listed = Json::array();
    for (const Json& e : entries)
        if (yearOf(e) == y) listed.push_back(e);
    const double required = vaultRequiredCeHours(vaults_, request.memberId, kRequiredHours);
    return jsonReply(Json{{"entries", listed}, {"summary", ceYearSummary(entries, y, required)}});
}

ApiReply CeEntriesApi::create(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    Json entry = Json::object();
    entry["id"] = "";
    if (auto fault = applyEntryFields(*body, entry)) return *fault;
    if (!entry.contains("title")) return invalidField("title", "\"title\" is required");
    if (!entry.contains("completed_on")) return invalidField("completed_on", "\"completed_on\" is required");
    BodyFields fields(*body);
    const std::string source = fields.text("source", FieldKind::id).value_or("manual");
    if (!fields.ok()) return fields.refusal();
    if (source != "manual" && source != "faculty_credit")
        return invalidField("source", "\"source\" is manual or faculty_credit");
    entry["id"] = newId(request.memberId);
    entry["source"] = source;
    entry["confirmed"] = true;
    entry["has_certificate"] = entry.contains("document_id");
    store_.entries.edit()[request.memberId].push_back(entry);
    return jsonReply(Json{{"entry", entry}}, 201);
}

ApiReply CeEntriesApi::update(const ApiRequest& request) {
    auto place = placeOf(request);
    if (!place) return notFound();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    Json entry = store_.entries.get().at(request.memberId)[*place];
    if (auto fault = applyEntryFields(*body, entry)) return *fault;
    entry["has_certificate"] = entry.contains("document_id");
    store_.entries.edit()[request.memberId][*place] = entry;
    // A draft's change before its confirm is a capture's save under way.
    if (!entry.value("confirmed", true)) documents_.openSequence("save:" + request.param("id"));
    return jsonReply(Json{{"entry", entry}});
}

ApiReply CeEntriesApi::extract(ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string document = fields.requiredText("document_id", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    // The document's title, or an id no document has, stands for the file's
    // name: words in it steer the reading. Another member's document is 404.
    std::string source = document;
    if (documents_.documents.contains(document)) {
        const CredentialDocument* stored = documents_.documentOf(document, request.memberId);
        if (stored == nullptr) return notFound();
        if (!stored->title.empty()) source = stored->title;
        // A certificate that names its course in its own metadata is read as that course.
        if (stored->bytes)
            if (auto course = pdfTitleIn(*stored->bytes)) source = *course;
        documents_.closeSequence("upload:" + stored->slotId);
    }
    request.replyDelay = extractDelay_;
    const std::string name = platform::asciiLower(source);
    const auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    const std::int64_t now = clock_();
    Json reading = Json{{"title", has("dup") ? "Managing implant complications" : "Course read from " + source},
                        {"provider", "ADA CERP"},
                        {"hours", 2},
                        {"category", "clinical"},
                        {"format", "live"},
                        {"confidence", has("low") ? 0.79 : 0.8},
                        {"warnings", Json::array()},
                        {"missing_fields", Json::array()}};
    if (has("nodate")) {
        reading["completed_on"] = nullptr;
        reading["missing_fields"].push_back("completed_on");
    } else if (has("future")) {
        reading["completed_on"] = ceDay(now + 30 * kDay);
        reading["warnings"].push_back("completed_on is in the future");
    } else if (has("dup")) {
        reading["completed_on"] = thisYearOn(now, "-01-20");
    } else {
        // Ten days ago, within this year.
        reading["completed_on"] = std::max(ceDay(now - 10 * kDay), thisYearOn(now, "-01-01"));
    }
    Json draft = Json{{"id", newId(request.memberId)}, {"title", reading["title"]}, {"provider", "ADA CERP"},
                      {"hours", 2},  {"category", "clinical"}, {"format", "live"}, {"document_id", document},
                      {"has_certificate", true}, {"source", "certificate"}, {"confirmed", false},
                      {"parse_confidence", reading["confidence"]}};
    if (reading["completed_on"].is_string()) draft["completed_on"] = reading["completed_on"];
    store_.entries.edit()[request.memberId].push_back(draft);
    return jsonReply(Json{{"entry", draft}, {"extraction", reading}}, 201);
}

ApiReply CeEntriesApi::transcript(const ApiRequest& request) const {
    const std::optional<std::string> year = request.queryValue("year");
    if (!year || year->size() != 4 || year->find_first_not_of("0123456789") != std::string::npos)
        return invalidField("year", "\"year\" is a four-digit year");
    const int y = std::stoi(*year);
    const auto& all = store_.entries.get();
    auto it = all.find(request.memberId);
    auto csv = [](std::string text) {
        if (text.find_first_of(",\"\n") == std::string::npos) return text;
        std::string out = "\"";
        for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    std::string out = "title,completed_on,hours,category,provider,source\n";
    if (it != all.end())
        for (const Json& e : it->second) {
            if (yearOf(e) != y || !e.value("confirmed", true)) continue;
            out += csv(e.value("title", "")) + "," + e.value("completed_on", "") + "," + ceNumber(e.value("hours", 0.0)).dump() +
                   "," + csv(e.value("category", "")) + "," + csv(e.value("provider", "")) + "," + e.value("source", "") + "\n";
        }
    ApiReply reply = jsonReply(Json(out));
    reply.headers.push_back({"Content-Type", "text/csv"});
    return reply;
}

void CeEntriesApi::addRoutes(Router& router) {
    const Access member = Access::member();
    router.add("GET", "/api/ce-entries", member, [this](ApiRequest& r) { return list(r); });
    router.add("POST", "/api/ce-entries", member, [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/api/ce-entries/transcript", member, [this](ApiRequest& r) { return transcript(r); });
    router.add("POST", "/api/ce-entries/extract", member, [this](ApiRequest& r) { return extract(r); });
    router.add("GET", "/api/ce-entries/:id", member, [this](ApiRequest& r) {
        auto place = placeOf(r);
        if (!place) return notFound();
        return jsonReply(Json{{"entry", store_.entries.get().at(r.memberId)[*place]}});
    });
    router.add("PATCH", "/api/ce-entries/:id", member, [this](ApiRequest& r) { return update(r); });
    router.add("DELETE", "/api/ce-entries/:id", member, [this](ApiRequest& r) {
        auto place = placeOf(r);
        if (!place) return notFound();
        auto& list = store_.entries.edit()[r.memberId];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*place));
        return jsonReply(Json{{"deleted", true}});
    });
    router.add("POST", "/api/ce-entries/:id/confirm", member, [this](ApiRequest& r) {
        auto place = placeOf(r);
        if (!place) return notFound();
        Json& entry = store_.entries.edit()[r.memberId][*place];
        if (!entry.contains("completed_on")) return invalidField("completed_on", "A draft needs its date before it counts.");
        entry["confirmed"] = true;
        entry["confirmed_at"] = utcTimestamp(clock_());
        documents_.closeSequence("save:" + r.param("id"));
        return jsonReply(Json{{"entry", entry}});
    });
}

}  // namespace quorvane::devserver
