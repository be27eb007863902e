#include "app/views/cbde/utils/pending_grade.h"

#include <cmath>

#include "app/views/cbde/utils/cbde_draft_store.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;

namespace {

Json gradeOptionalText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

std::optional<std::string> gradeReadText(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

int gradeReadCount(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return 0;
    const double d = it->get<double>();
    if (!std::isfinite(d) || d < 0 || d > 1e9) return 0;
    return static_cast<int>(d);
}

}  // namespace

Json PendingGrade::toJson() const {
    Json j = Json::object();
    j["case_id"] = caseId;
    j["submission_id"] = submissionId;
    j["student_id"] = studentId;
    j["kind"] = kind == PendingGradeKind::approve ? "approve" : "assessment";
    j["template_id"] = templateId;
    j["response_json"] = responseJson.is_object() ? responseJson : Json::object();
    j["comments"] = gradeOptionalText(comments);
    j["needs_claim"] = needsClaim;
    j["case_title"] = gradeOptionalText(caseTitle);
    j["queued_at"] = queuedAt.toUtc().toIso8601();
    j["attempts"] = attempts;
    j["server_errors"] = serverErrors;
    j["state"] = state == PendingGradeState::conflict ? "conflict" : "pending";
    j["last_error"] = gradeOptionalText(lastError);
    return j;
}

std::optional<PendingGrade> PendingGrade::fromJson(const Json& json, const platform::DateTime& now) {
    if (!json.is_object()) return std::nullopt;
    auto caseId = gradeReadText(json, "case_id");
    auto submissionId = gradeReadText(json, "submission_id");
    auto templateId = gradeReadText(json, "template_id");
    if (!caseId || !submissionId || !templateId) return std::nullopt;
    PendingGrade g;
    g.caseId = *caseId;
    g.submissionId = *submissionId;
    g.templateId = *templateId;
    g.kind = gradeReadText(json, "kind") == std::optional<std::string>("approve") ? PendingGradeKind::approve
                                                                                 : PendingGradeKind::assessment;
    g.state = gradeReadText(json, "state") == std::optional<std::string>("conflict") ? PendingGradeState::conflict
                                                                                    : PendingGradeState::pending;
    if (auto it = json.find("response_json"); it != json.end() && it->is_object()) g.responseJson = *it;
    if (auto it = json.find("student_id"); it != json.end() && !it->is_null())
        g.studentId = it->is_string() ? it->get<std::string>() : it->dump();
    g.comments = gradeReadText(json, "comments");
    g.caseTitle = gradeReadText(json, "case_title");
    g.lastError = gradeReadText(json, "last_error");
    if (auto it = json.find("needs_claim"); it != json.end() && it->is_boolean()) g.needsClaim = it->get<bool>();
    g.queuedAt = now;
    if (auto text = gradeReadText(json, "queued_at"))
        if (auto parsed = platform::DateTime::parse(*text)) g.queuedAt = *parsed;
    g.attempts = gradeReadCount(json, "attempts");
    g.serverErrors = gradeReadCount(json, "server_errors");
    return g;
}

bool PendingGrade::isSignOff() const {
    if (kind == PendingGradeKind::approve) return true;
    auto it = responseJson.find("competency_signoff");
    return it == responseJson.end() || !it->is_string() || it->get<std::string>() != "needs_work";
}

StoredPendingGrades DraftStorePendingGradeStorage::readEntry(const Json& entry, const platform::DateTime& now) {
    StoredPendingGrades out;
    if (!entry.is_object()) return out;
    auto items = entry.find("items");
    if (items == entry.end() || !items->is_array()) return out;
    for (const auto& item : *items) {
        std::optional<PendingGrade> g;
        try {
            g = PendingGrade::fromJson(item, now);
        } catch (...) {
            g.reset();
        }
        if (g)
            out.grades.push_back(std::move(*g));
        else
            out.unreadable.push_back(item);
    }
    // Kept once: a second copy of a submission would be sent twice.
    std::vector<PendingGrade> unique;
    for (auto& g : out.grades) {
        std::erase_if(unique, [&](const PendingGrade& u) { return u.submissionId == g.submissionId; });
        unique.push_back(std::move(g));
    }
    out.grades = std::move(unique);
    return out;
}

Future<StoredPendingGrades> DraftStorePendingGradeStorage::load(std::string userId) {
    Future<std::optional<Json>> reading = store_->readEntry(entryKey(userId));
    std::optional<Json> entry = co_await std::move(reading);
    if (!entry) {
        // None here: the database may have been set aside as damaged while
        // it held this member's grades.
        Future<std::optional<Json>> adopting = store_->adoptSetAsideEntry(entryKey(userId));
        entry = co_await std::move(adopting);
    }
    if (!entry) co_return StoredPendingGrades{};
    co_return readEntry(*entry, clock_.now());
}

Future<bool> DraftStorePendingGradeStorage::save(std::string userId, std::vector<PendingGrade> grades,
                                                 std::vector<Json> unreadable) {
    if (grades.empty() && unreadable.empty()) {
        Future<bool> deleting = store_->deleteEntry(entryKey(userId));
        co_return co_await std::move(deleting);
    }
    Json items = Json::array();
    for (const auto& g : grades) items.push_back(g.toJson());
    for (auto& u : unreadable) items.push_back(std::move(u));
    Future<bool> writing = store_->writeEntry(entryKey(userId), Json{{"items", std::move(items)}});
    co_return co_await std::move(writing);
}

}  // namespace quorvane
