#include "devserver/areas/assistant/assistant_work_cards.h"

#include "devserver/areas/assistant/assistant_store.h"
#include "devserver/areas/notifications/notifications_api.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/treatments/treatments_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

#include <algorithm>
#include <set>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kAttestation =
    "I assessed this submission myself against the course rubric, and these scores are my own judgement.";

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

std::string nameOf(Store& store, const std::string& id) {
    auto r = store.part<MemberStore>().record(id);
    if (!r) return {};
    return platform::asciiTrim(r->value("firstName", "") + " " + r->value("lastName", ""));
}

// "[3]", "{UL,LL}" or "14, 15" as the card's list of areas.
Json areasOf(const std::string& stored) {
    Json out = Json::array();
    std::string piece;
    auto flush = [&] {
        if (auto t = platform::asciiTrim(piece); !t.empty()) out.push_back(t);
        piece.clear();
    };
    for (char c : stored) {
        if (c == '[' || c == ']' || c == '{' || c == '}') continue;
        if (c == ',') flush();
        else piece += c;
    }
    flush();
    return out;
}

const Json* catalogueEntry(Store& store, const std::string& id) {
    for (const auto& t : store.part<TreatmentStore>().catalogue)
        if (t.value("id", "") == id) return &t;
    return nullptr;
}

// The case's treatments, each kept, and an exam proposed when it has none.
Json treatmentCard(Store& store, const std::string& caseId) {
    Json rows = Json::array();
    std::set<std::string> present;
    for (const auto& a : store.part<TreatmentStore>().attached) {
        if (a.value("postableId", "") != caseId) continue;
        const std::string id = a.value("treatmentId", "");
        if (!present.insert(id).second) continue;
        const Json* entry = catalogueEntry(store, id);
        Json row{{"treatmentId", id},
                 {"name", entry ? entry->value("treatmentName", id) : id},
                 {"areas", areasOf(a.value("areas", ""))},
                 {"stage", "planned"},
                 {"change", "keep"}};
        if (entry) row["cdtCode"] = entry->value("code", "");
        rows.push_back(std::move(row));
    }
    const std::string exam = demoId("treatment", "exam");
    if (!present.contains(exam))
        rows.push_back(Json{{"treatmentId", exam}, {"name", "Focused exam"}, {"cdtCode", "D0140"},
                            {"areas", Json::array()}, {"stage", "planned"}, {"change", "add"}});
    return Json{{"id", "root"},      {"component", "TreatmentPlanTable"}, {"rows", rows},
                {"editable", true}, {"submitTool", "set_case_treatment_plan"}, {"arguments", {{"case_id", caseId}}}};
}

std::string kindOf(const std::string& type) {
    if (type == "caseComment" || type == "articleComment") return "comment";
    if (type == "connectRequest" || type == "cbdeCalibrationInvite") return "invite";
    if (type.rfind("space_", 0) == 0) return "space";
    if (type == "follow" || type == "followBack") return "follow";
    if (type == "directMessage" || type == "groupChatMessage" || type == "addedToChatGroup") return "message";
    if (type == "casePost" || type == "caseLike") return "case";
    return type;
}

std::string titleOf(const Json& n) {
    const std::string type = n.value("type", "");
    if (type == "caseComment") return "Commented on your case";
    if (type == "connectRequest") return "Wants to connect with you";
    if (type == "follow") return "Started following you";
    if (type == "directMessage") return "Sent you a message";
    if (type == "space_member_joined") return "Joined your space";
    if (type == "caseLike") return "Liked your case";
    return "Sent you a notification";
}

// The member's unread notifications, grouped by kind, newest first.
Json digestCard(Store& store, const std::string& member) {
    std::vector<Json> mine;
    for (const auto& n : store.part<NotificationStore>().notifications)
        if (n.value("receiverId", "") == member && !n.value("read", false)) mine.push_back(n);
    std::stable_sort(mine.begin(), mine.end(), [](const Json& a, const Json& b) {
        return a.value("createdAt", std::int64_t{0}) > b.value("createdAt", std::int64_t{0});
    });
    Json groups = Json::array();
    for (const auto& n : mine) {
        const std::string kind = kindOf(n.value("type", ""));
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Json& g) { return g["kind"] == kind; });
        if (it == groups.end()) {
            groups.push_back(Json{{"kind", kind}, {"count", 0}, {"items", Json::array()}});
            it = groups.end() - 1;
        }
        (*it)["count"] = (*it)["count"].get<int>() + 1;
        // A few of each kind are listed; the count says how many there are.
        if ((*it)["items"].size() >= 5) continue;
        Json item{{"id", n.value("id", "")}, {"title", titleOf(n)},
                  {"at", utcTimestamp(n.value("createdAt", std::int64_t{0}))}};
        if (!n.value("senderName", "").empty()) item["actorName"] = n.value("senderName", "");
        (*it)["items"].push_back(std::move(item));
    }
    return Json{{"id", "root"}, {"component", "NotificationDigest"}, {"groups", groups},
                {"markReadTool", "mark_notifications_read"}};
}

// The first submission the member grades that has no grade yet (else the
// first she grades), as a rubric; none when she grades none.
std::optional<Json> rubricCard(Store& store, const std::string& member) {
    const auto& submissions = store.part<AssistantStore>().submissions;
    const Json* chosen = nullptr;
    for (const auto& [id, s] : submissions) {
        if (s.value("graderId", "") != member) continue;
        if (!chosen || (chosen->contains("grade") && !s.contains("grade"))) chosen = &s;
    }
    if (!chosen) return std::nullopt;
    Json criteria = Json::array();
    for (const auto& c : (*chosen)["criteria"]) {
        Json row{{"id", c["id"]}, {"label", c["label"]}, {"max", c["max"]}};
        if (c.contains("suggested")) row["score"] = c["suggested"];
        criteria.push_back(std::move(row));
    }
    return Json{{"id", "root"},
                {"component", "SubmissionRubric"},
                {"submissionId", (*chosen)["id"]},
                {"studentName", nameOf(store, chosen->value("studentId", ""))},
                {"criteria", criteria},
                {"overall", ""},
                {"submitTool", "grade_submission"},
                {"attestation", (*chosen)["attestation"]}};
}

Json referralCard(Store& store, const std::string& member, const std::string& subject, const std::string& body) {
    const std::string grace = demoMemberId("grace-liu");
    auto record = store.part<MemberStore>().record(grace);
    Json recipient{{"userId", grace}, {"name", "Grace Liu"}};
    if (record && !record->value("email", "").empty()) recipient["email"] = record->value("email", "");
    (void)member;
    return Json{{"id", "root"}, {"component", "ReferralNoteEditor"}, {"recipient", recipient}, {"subject", subject},
                {"body", body}, {"deliverVia", "copy"}, {"actions", Json::array({"regenerate", "copy"})}};
}

WorkToolAnswer refusal(int status, const char* error) {
    WorkToolAnswer a;
    a.status = status;
    a.error = error;
    return a;
}

// The submission the member grades, or why not.
std::pair<Json*, WorkToolAnswer> gradedBy(Store& store, const std::string& member, const Json& arguments) {
    auto& submissions = store.part<AssistantStore>().submissions;
    const std::string id = arguments.contains("submission_id") && arguments["submission_id"].is_string()
                               ? arguments["submission_id"].get<std::string>()
                               : "";
    if (!submissions.contains(id)) return {nullptr, refusal(404, "not_found")};
    if (submissions.at(id).value("graderId", "") != member) return {nullptr, refusal(403, "forbidden")};
    return {&submissions.edit(id), {}};
}

// The case as its owner may plan it, or why not.
WorkToolAnswer plannedBy(Store& store, const std::string& member, const Json& arguments) {
    const std::string caseId = arguments.contains("case_id") && arguments["case_id"].is_string()
                                   ? arguments["case_id"].get<std::string>()
                                   : "";
    const Json* post = store.part<PostStore>().find(caseId);
    if (!post || post->value("postableType", "") != "case" || store.part<PostStore>().deleted.contains(caseId))
        return refusal(404, "not_found");
    if (post->value("ownerId", "") != member) return refusal(403, "forbidden");
    return {};
}

// The member's own notifications the arguments name (all her unread ones
// for "all"), or a refusal when any named one is not hers.
std::pair<std::vector<std::size_t>, WorkToolAnswer> markedBy(Store& store, const std::string& member, const Json& arguments) {
    const auto& list = store.part<NotificationStore>().notifications;
    std::vector<std::size_t> places;
    const bool all = arguments.contains("all") && arguments["all"] == true;
    if (all) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].value("receiverId", "") == member && !list[i].value("read", false)) places.push_back(i);
        return {places, {}};
    }
    if (!arguments.contains("ids") || !arguments["ids"].is_array() || arguments["ids"].empty())
        return {{}, refusal(422, "invalid_arguments")};
    for (const auto& id : arguments["ids"]) {
        if (!id.is_string()) return {{}, refusal(422, "invalid_arguments")};
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].value("id", "") == id.get<std::string>() && list[i].value("receiverId", "") == member) at = i;
        // Someone else's notification is not hers to clear, and says nothing of itself.
        if (!at) return {{}, refusal(403, "forbidden")};
        places.push_back(*at);
    }
    return {places, {}};
}

}  // namespace

std::optional<WorkCard> workCardFor(Store& store, const std::string& member, const std::string& caseId,
                                    const std::string& turn) {
    if (has(turn, "rubric") || has(turn, "grade") || has(turn, "submission")) {
        auto card = rubricCard(store, member);
        if (!card) return WorkCard{"rubric", "You have no submissions to grade.", nullptr};
        return WorkCard{"rubric", "Here is the rubric for the next submission you grade. I suggested scores; they are yours "
                                  "to change.",
                        std::move(*card)};
    }
    if (has(turn, "treatment plan"))
        return WorkCard{"treatments", "Here is this case's treatment plan, with what I would change.",
                        treatmentCard(store, caseId)};
    if (has(turn, "notification") || has(turn, "missed"))
        return WorkCard{"digest", "Here is what you missed.", digestCard(store, member)};
    if (has(turn, "letter") || has(turn, "refer to")) {
        const Json* post = store.part<PostStore>().find(caseId);
        const std::string title = post ? post->value("title", "") : "";
        const std::string me = nameOf(store, member);
        const std::string body = "Dear Dr Liu,\n\nI would like to refer a patient to you for an opinion on " +
                                 (title.empty() ? std::string("a case of mine") : title) +
                                 ". The records and radiographs are attached to the case in Quorvane.\n\nKind regards,\n" + me;
        return WorkCard{"referral", "I drafted a referral letter to Grace Liu. Copy it when it reads right.",
                        referralCard(store, member, "Referral: " + (title.empty() ? std::string("a patient") : title), body)};
    }
    return std::nullopt;
}

WorkCard rewrittenReferral(Store& store, const std::string& member, const std::string& subject, const std::string& body) {
    std::string text = body;
    if (text.find("Thank you for seeing them.") == std::string::npos) {
        const auto kind = text.rfind("Kind regards");
        text.insert(kind == std::string::npos ? text.size() : kind, "Thank you for seeing them.\n\n");
    }
    return WorkCard{"referral", "Here is the note again, a little warmer.", referralCard(store, member, subject, text)};
}

bool isWorkTool(const std::string& tool) {
    return tool == "grade_submission" || tool == "set_case_treatment_plan" || tool == "mark_notifications_read";
}

WorkToolAnswer previewWorkTool(Store& store, const std::string& member, const std::string& tool, const Json& arguments) {
    WorkToolAnswer out;
    if (tool == "grade_submission") {
        auto [submission, why] = gradedBy(store, member, arguments);
        if (!submission) return why;
        // The sentence the grader agrees to is the server's, whatever the card showed.
        out.data = Json{{"student", nameOf(store, submission->value("studentId", ""))},
                        {"attestation", (*submission)["attestation"]}};
        out.summary = "Record this grade";
    } else if (tool == "set_case_treatment_plan") {
        if (auto why = plannedBy(store, member, arguments); why.status != 200) return why;
        const std::size_t rows = arguments.contains("rows") && arguments["rows"].is_array() ? arguments["rows"].size() : 0;
        out.data = Json{{"treatments", rows}};
        out.summary = "Replace this case's treatment plan";
    } else {
        auto [places, why] = markedBy(store, member, arguments);
        if (why.status != 200) return why;
        out.data = Json{{"notifications", places.size()}};
        out.summary = "Mark your notifications read";
    }
    return out;
}

WorkToolAnswer runWorkTool(Store& store, const std::string& member, const std::string& tool, const Json& arguments,
                           std::int64_t now) {
    WorkToolAnswer out;
    if (tool == "grade_submission") {
        auto [submission, why] = gradedBy(store, member, arguments);
        if (!submission) return why;
        if (!arguments.contains("attestation") || arguments["attestation"] != (*submission)["attestation"])
            return refusal(422, "attestation_mismatch");
        if (!arguments.contains("scores") || !arguments["scores"].is_array()) return refusal(422, "invalid_arguments");
        Json scores = Json::array();
        std::set<std::string> scored;
        for (const auto& s : arguments["scores"]) {
            if (!s.is_object() || !s.contains("criterion_id") || !s["criterion_id"].is_string() || !s.contains("score") ||
                !s["score"].is_number())
                return refusal(422, "invalid_arguments");
            const std::string id = s["criterion_id"];
            const double score = s["score"].get<double>();
            const auto& criteria = (*submission)["criteria"];
            auto c = std::find_if(criteria.begin(), criteria.end(), [&](const Json& x) { return x["id"] == id; });
            if (c == criteria.end() || score < 0 || score > (*c)["max"].get<double>() || !scored.insert(id).second)
                return refusal(422, "invalid_arguments");
            scores.push_back(s);
        }
        if (scored.size() != (*submission)["criteria"].size()) return refusal(422, "invalid_arguments");
        Json grade{{"scores", scores}, {"gradedAt", utcTimestamp(now)}};
        if (arguments.contains("overall") && arguments["overall"].is_string()) grade["overall"] = arguments["overall"];
        (*submission)["grade"] = std::move(grade);
        out.summary = "The grade is recorded.";
    } else if (tool == "set_case_treatment_plan") {
        if (auto why = plannedBy(store, member, arguments); why.status != 200) return why;
        if (!arguments.contains("rows") || !arguments["rows"].is_array()) return refusal(422, "invalid_arguments");
        const std::string caseId = arguments["case_id"];
        std::vector<Json> planned;
        for (const auto& row : arguments["rows"]) {
            if (!row.is_object() || !row.contains("treatment_id") || !row["treatment_id"].is_string() ||
                !catalogueEntry(store, row["treatment_id"]) || !row.contains("areas") || !row["areas"].is_array())
                return refusal(422, "invalid_arguments");
            std::string areas;
            for (const auto& a : row["areas"]) {
                if (!a.is_string()) return refusal(422, "invalid_arguments");
                areas += (areas.empty() ? "" : ",") + a.get<std::string>();
            }
            planned.push_back(Json{{"treatmentId", row["treatment_id"]}, {"areas", "[" + areas + "]"}, {"postableId", caseId}});
        }
        auto& treatments = store.part<TreatmentStore>();
        treatments.attached.eraseIf([&](const Json& t) { return t.value("postableId", "") == caseId; });
        for (auto& p : planned) {
            p["id"] = demoId("postable-treatment", "planned-" + std::to_string(treatments.nextId.edit()++));
            treatments.attached.push_back(std::move(p));
        }
        out.summary = "The treatment plan is saved.";
    } else {
        auto [places, why] = markedBy(store, member, arguments);
        if (why.status != 200) return why;
        auto& list = store.part<NotificationStore>().notifications;
        for (std::size_t i : places) list.edit(i)["read"] = true;
        out.data = Json{{"marked", places.size()}};
        out.summary = "Marked read.";
    }
    return out;
}

void seedWorkCards(Store& store) {
    const auto& members = store.part<MemberStore>();
    const std::string dana = seededMemberId(members, kDemoMemberName);
    struct Seeded {
        const char* name;
        const char* student;
        std::vector<std::tuple<const char*, const char*, int, int>> criteria;  // id, label, max, suggested
    };
    const std::vector<Seeded> seeded{
        {"sam-crown-prep", "sam-okafor", {{"margin", "Margin quality", 10, 8}, {"reduction", "Occlusal reduction", 10, 7},
                                          {"taper", "Taper", 5, 4}}},
        {"jonah-endo-access", "jonah-park", {{"access", "Access outline", 10, 6}, {"length", "Working length", 10, 9}}},
    };
    auto& submissions = store.part<AssistantStore>().submissions;
    for (const auto& s : seeded) {
        Json criteria = Json::array();
        for (const auto& [id, label, max, suggested] : s.criteria)
            criteria.push_back(Json{{"id", id}, {"label", label}, {"max", max}, {"suggested", suggested}});
        const std::string id = demoId("submission-grading", s.name);
        submissions.set(id, Json{{"id", id}, {"graderId", dana}, {"studentId", seededMemberId(members, s.student)},
                                 {"criteria", criteria}, {"attestation", kAttestation}});
    }
}

}  // namespace quorvane::devserver
