#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/areas/assistant/assistant_work_cards.h"

#include <tuple>

#include "devserver/areas/comments/comment_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/treatments/treatments_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/access.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

#include <tuple>
#include <algorithm>
#include <charconv>
#include <regex>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kDefaultTitle = "Veska Chat Session";
constexpr std::int64_t kRetitleDelay = 3;
constexpr std::int64_t kDay = 86400;

std::string nextAssistantId(AssistantStore& a, const char* kind) {
    const std::int64_t n = a.nextId.get();
    a.nextId.set(n + 1);
    return std::string(kind) + "-" + std::to_string(n);
}

// The session as a member sees it: a pending title shows once it is due.
Json sessionView(const Json& s, std::int64_t now) {
    Json out{{"id", s["id"]}, {"title", s["title"]}, {"createdAt", s["createdAt"]}, {"updatedAt", s["updatedAt"]}};
    if (s.contains("pendingTitle") && now >= s.value("retitleAt", std::int64_t{0})) out["title"] = s["pendingTitle"];
    return out;
}

const Json* ownSession(const AssistantStore& a, const std::string& id, const std::string& member) {
    auto it = a.sessions.find(id);
    if (it == a.sessions.end() || it->second.value("ownerId", "") != member) return nullptr;
    return &it->second;
}

// An answer without streaming: the stored message, its text, and the text
// again in the completion shape the client reads.
Json answerReply(const std::string& sessionId, const Json& message) {
    const Json content = message["content"];
    return Json{{"sessionId", sessionId},
                {"message", message},
                {"content", content},
                {"response", {{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}}};
}

ApiReply sessionNotFound() { return errorReply(404, "not_found", "No such session."); }

std::optional<int> pagingValue(const ApiRequest& request, const char* name, int fallback, int low, int high, ApiReply& error) {
    auto text = request.queryValue(name);
    if (!text) return fallback;
    int v = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size() || v < low || v > high) {
        error = invalidField(name, std::string(name) + " is a whole number from " + std::to_string(low) + " to " +
                                       std::to_string(high) + ".");
        return std::nullopt;
    }
    return v;
}

// A text member of a body whose fields were checked; "" when absent.
std::string checkedTextOf(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The text of the last user turn of a body's messages.
std::string lastUserTurn(const Json& body) {
    auto it = body.find("messages");
    if (it == body.end() || !it->is_array()) return "";
    for (auto m = it->rbegin(); m != it->rend(); ++m) {
        if (!m->is_object()) continue;
        if (checkedTextOf(*m, "role") == "user" && m->contains("content") && (*m)["content"].is_string())
            return (*m)["content"].get<std::string>();
    }
    return "";
}

// Turns one chat request may carry.
constexpr std::size_t kMaxChatTurns = 1000;

// The fields of a chat body, each of its kind; the refusal names the first
// that is not.
std::optional<ApiReply> chatBodyRefusal(const Json& body) {
    BodyFields fields(body);
    if (auto turns = fields.objects("messages", kMaxChatTurns)) {
        for (auto& turn : *turns) {
            turn.text("role", FieldKind::id);
            turn.text("content", FieldKind::freeText);
        }
    }
    for (const char* key : {"caseId", "sessionId", "effort", "idempotencyKey", "regenerate_of"}) fields.text(key, FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    return std::nullopt;
}

// The arguments of a tool call as the previews and runs read them: a
// wrong type names its field ("arguments.case_id").
void readToolArguments(BodyFields& arguments) {
    for (const char* key : {"case_id", "space_id", "type", "number", "submission_id"}) arguments.text(key, FieldKind::id);
    arguments.text("summary", FieldKind::freeText);
}

std::string firstWords(const std::string& text) {
    std::string out;
    int words = 0;
    bool inWord = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space && !inWord) {
            if (++words > 6) break;
            if (!out.empty()) out += ' ';
        }
        inWord = !space;
        if (!space) out += c;
    }
    return out.empty() ? kDefaultTitle : out;
}

void writeMessage(AssistantStore& a, const std::string& sessionId, const std::string& role, const std::string& content,
                  std::int64_t now, Json* written = nullptr) {
    Json m{{"id", nextAssistantId(a, "msg")}, {"sessionId", sessionId}, {"role", role}, {"content", content},
           {"createdAt", utcTimestamp(now)}};
    if (written) *written = m;
    a.messages.push_back(std::move(m));
    Json& s = a.sessions.edit(sessionId);
    s["updatedAt"] = utcTimestamp(now);
}

// A member's first turn in a new session names it a few seconds later.
void noteFirstTurn(AssistantStore& a, const std::string& sessionId, const std::string& turn, std::int64_t now) {
    const auto count = std::count_if(a.messages.begin(), a.messages.end(),
                                     [&](const Json& m) { return m.value("sessionId", "") == sessionId; });
    if (count != 0) return;
    const Json& s = a.sessions.at(sessionId);
    if (s.value("title", "") != kDefaultTitle || s.contains("pendingTitle")) return;
    Json& edited = a.sessions.edit(sessionId);
    edited["pendingTitle"] = firstWords(turn);
    edited["retitleAt"] = now + kRetitleDelay;
}

std::string newSession(AssistantStore& a, const std::string& member, const std::string& title, std::int64_t now) {
    const std::string id = nextAssistantId(a, "session");
    a.sessions.set(id, Json{{"id", id}, {"ownerId", member}, {"title", title}, {"createdAt", utcTimestamp(now)},
                            {"updatedAt", utcTimestamp(now)}});
    return id;
}

// Whether `member` may read the case `caseId`: its owner, or anyone when it
// is published in no private space they are not in.
enum class CaseAccess { readable, missing, forbidden };
CaseAccess caseAccess(Store& store, const std::string& member, const std::string& caseId) {
    const Json* post = store.part<PostStore>().find(caseId);
    if (post == nullptr || post->value("postableType", "") != "case" || store.part<PostStore>().deleted.contains(caseId))
        return CaseAccess::missing;
    if (post->value("ownerId", "") == member) return CaseAccess::readable;
    if (post->contains("published") && (*post)["published"] == false) return CaseAccess::missing;
    return store.part<SpaceStore>().mayRead(post->value("spaceId", ""), member) ? CaseAccess::readable
                                                                                : CaseAccess::forbidden;
}

// A plan the script carries, stored for its member with its first prompt.
Json storePlan(AssistantStore& a, AssistantEngine& engine, Json plan, const std::string& member) {
    const std::string id = nextAssistantId(a, "plan");
    plan["plan_id"] = id;
    const Json& first = plan["steps"][0];
    const std::string key = first.value("key", "");
    plan["step"] = Json{{"key", key}, {"index", 0}, {"tool", first.value("tool", "")}, {"summary", first.value("label", "")},
                        {"confirmation_token", engine.issueToken(member, "plan:" + id + ":" + key, Json::object())}};
    plan["expires_at"] = utcTimestamp(engine.now() + 3600);
    Json stored = plan;
    stored["ownerId"] = member;
    a.plans.set(id, std::move(stored));
    return plan;
}

Json planView(const Json& stored) {
    Json out = stored;
    out.erase("ownerId");
    return out;
}

// What a tool needs of the member to run now: the case must be the member's,
// and the space one the member may post to.
bool mayRunTool(Store& store, const std::string& member, const std::string& tool, const Json& arguments) {
    const std::string caseId = arguments.value("case_id", "");
    const Json* post = store.part<PostStore>().find(caseId);
    const bool ownsCase = post != nullptr && post->value("ownerId", "") == member;
    if (tool == "save_summary_to_case" || tool == "update_case" || tool == "tag_case_procedures") return ownsCase;
    if (tool == "share_case_to_space") {
        const auto* space = store.part<SpaceStore>().find(arguments.value("space_id", ""));
        return ownsCase && space != nullptr && (!space->isPrivate || space->hasMember(member));
    }
    return true;
}

const std::vector<std::string>& knownTools() {
    static const std::vector<std::string> tools{"list_my_cases", "share_case_to_space", "save_summary_to_case",
                                                "set_my_availability", "add_my_credential",
                                                "create_case", "update_case", "tag_case_procedures",
                                                "invite_colleague"};
    return tools;
}

// The codes tag_case_procedures is asked for: its own list, or the ticked
// entries of a checklist.
const Json* procedureCodes(const Json& arguments) {
    for (const char* key : {"codes", "selected"})
        if (arguments.contains(key) && arguments[key].is_array()) return &arguments[key];
    return nullptr;
}

// The words of the case tools' previews: what they were asked to write,
// as the server read it.
void caseToolPreview(const std::string& tool, const Json& arguments, Json& preview) {
    const auto text = [&](const char* key) {
        return arguments.contains(key) && arguments[key].is_string() ? arguments[key].get<std::string>() : std::string();
    };
    if (tool == "create_case" || tool == "update_case") {
        if (tool == "update_case" && !text("title").empty()) preview["newTitle"] = text("title");
        if (tool == "create_case") preview["title"] = text("title");
        for (const char* key : {"description", "primary_cdt_code", "treated_on"})
            if (!text(key).empty()) preview[key] = text(key);
    }
    if (tool == "tag_case_procedures") {
        std::string codes;
        if (const Json* list = procedureCodes(arguments))
            for (const auto& c : *list)
                if (c.is_string()) codes += (codes.empty() ? "" : ", ") + c.get<std::string>();
        preview["codes"] = codes;
    }
    if (tool == "invite_colleague") preview["email"] = text("email");
}

Json toolPreview(Store& store, const std::string& tool, const Json& arguments) {
    if (tool == "list_my_cases") return Json::object();
    Json preview = Json::object();
    if (const Json* post = store.part<PostStore>().find(arguments.value("case_id", ""))) preview["title"] = post->value("title", "");
    if (tool == "share_case_to_space") {
        if (const auto* space = store.part<SpaceStore>().find(arguments.value("space_id", ""))) preview["spaceName"] = space->name;
    }
    if (tool == "save_summary_to_case") preview["summary"] = arguments.value("summary", "");
    if (tool == "set_my_availability") {
        const auto count = [&](const char* key) {
            auto it = arguments.find(key);
            return it != arguments.end() && it->is_array() ? it->size() : std::size_t{0};
        };
        preview["blocks"] = count("patterns");
        preview["exceptions"] = count("exceptions");
    }
    if (tool == "add_my_credential") {
        preview["type"] = arguments.value("type", "");
        preview["number"] = arguments.value("number", "");
    }
    caseToolPreview(tool, arguments, preview);
    return preview;
}

ApiReply toolRefusal(int status, const std::string& error) {
    return jsonReply(Json{{"ok", false}, {"error", error}}, status);
}

}  // namespace

ChatOpening openChat(Store& store, AssistantEngine& engine, const std::string& member, const Json& body, bool generalChat) {
    ChatOpening opening;
    auto& a = store.part<AssistantStore>();
    const auto now = engine.now();
    if (auto refusal = chatBodyRefusal(body)) {
        opening.refusalCode = "invalid_argument:" + refusal->body.value("field", "");
        opening.refusal = std::move(refusal);
        return opening;
    }
    if (!body.contains("messages") || !body["messages"].is_array()) {
        opening.refusal = invalidField("messages", "messages is a list of turns.");
        opening.refusalCode = "invalid_argument:messages";
        return opening;
    }
    const std::string turn = lastUserTurn(body);
    if (!generalChat) {
        const std::string caseId = checkedTextOf(body, "caseId");
        const auto access = caseAccess(store, member, caseId);
        if (access != CaseAccess::readable) {
            opening.refusal = access == CaseAccess::missing ? errorReply(404, "not_found", "No such case.") : forbidden();
            opening.refusalCode = access == CaseAccess::missing ? "not_found" : "permission_denied:case_not_readable";
            return opening;
        }
        // A student's clinical questions stay on the student's own cases.
        const auto asker = store.part<MemberStore>().findById(member);
        const Json* post = store.part<PostStore>().find(caseId);
        if (asker && asker->record.value("role", "") == "student" && post && post->value("ownerId", "") != member) {
            opening.refusal = errorReply(403, "clinical_authority_required",
                                         "Clinical answers on this case are limited to licensed clinicians.");
            opening.refusalCode = "clinical_authority_required";
            return opening;
        }
        // Only the member's own turns are read: tokens, plan ids and rights
        // never come from the assistant turns the client sends back.
        opening.script = engine.caseAnswer(store, member, caseId, turn,
                                           [&](Json plan) { return storePlan(a, engine, std::move(plan), member); });
        return opening;
    }
    std::string sessionId = checkedTextOf(body, "sessionId");
    if (!sessionId.empty() && ownSession(a, sessionId, member) == nullptr) {
        opening.refusal = sessionNotFound();
        opening.refusalCode = "not_found";
        return opening;
    }
    if (sessionId.empty()) sessionId = newSession(a, member, kDefaultTitle, now);
    opening.script = engine.answer(store, member, turn, checkedTextOf(body, "effort"), true);
    opening.script.sessionId = sessionId;
    for (auto& step : opening.script.steps)
        if (step.kind == ScriptStep::Kind::plan) step.data = storePlan(a, engine, step.data, member);
    if (!body.contains("regenerate_of")) {
        noteFirstTurn(a, sessionId, turn, now);
        writeMessage(a, sessionId, "user", turn, now);
    }
    writeMessage(a, sessionId, "assistant", AssistantEngine::answerText(opening.script), now);
    return opening;
}

AssistantApi::AssistantApi(AreaContext& context)
    : store_(context.store), assistant_(context.store.part<AssistantStore>()), clock_(context.clock) {
    AssistantEngine::Settings settings;
    auto number = [](const std::string& text, int fallback) {
        int v = fallback;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    };
    settings.chunk = static_cast<std::size_t>(std::max(1, number(context.settings.value("assistant-chunk", "12"), 12)));
    settings.pauseMs = std::max(0, number(context.settings.value("assistant-pause", "30"), 30));
    settings.deidVerified = context.settings.value("assistant-deid", "off") == "on";
    engine_ = std::make_shared<AssistantEngine>(settings, clock_, randomBytes(32));
    assistant_.engine = engine_;
}

std::vector<AreaSetting> AssistantApi::settings() {
    auto range = [](int low, int high, std::string what) {
        return [low, high, what](const std::string& value) -> std::string {
            int v = -1;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
            return ec == std::errc() && end == value.data() + value.size() && v >= low && v <= high ? "" : what;
        };
    };
    return {{"assistant-chunk", "QUORVANE_DEVSERVER_ASSISTANT_CHUNK", "12",
             "N  characters in each streamed piece of a scripted answer (1 to 4096)",
             range(1, 4096, "the assistant's chunk is 1 to 4096 characters")},
            {"assistant-pause", "QUORVANE_DEVSERVER_ASSISTANT_PAUSE", "30",
             "MS  milliseconds between the pieces of a scripted answer (0 to 5000)",
             range(0, 5000, "the assistant's pause is 0 to 5000 milliseconds")},
            {"assistant-deid", "QUORVANE_DEVSERVER_ASSISTANT_DEID", "off",
             "on|off  case photos in the case chat's cards (image de-identification counted as verified)",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "off" ? "" : "the assistant's de-identification is on or off";
             }}};
}

void AssistantApi::seed(const SeedOptions&) {
    const auto now = clock_();
    const auto& members = store_.part<MemberStore>();
    const std::string dana = seededMemberId(members, kDemoMemberName);
    const std::string marcus = seededMemberId(members, "marcus-chen");
    struct Seeded {
        const char* name;
        std::string owner;
        const char* title;
        std::int64_t age;
        const char* question;
        const char* answer;
    };
    const std::vector<Seeded> seeded{
        {"crown-margins", dana, "Crown margins on molars", 600, "What margin should I use for a molar crown?",
         "A **chamfer** of about 1 mm works for most full-coverage crowns."},
        {"endo-irrigation", dana, "Irrigation in endo", kDay, "Which irrigant for a necrotic pulp?",
         "Sodium hypochlorite, then EDTA for the smear layer."},
        {"implant-spacing", dana, "Implant spacing", 9 * kDay, "How far apart should two implants be?",
         "At least **3 mm** between implants, 1.5 mm to a tooth."},
        {"perio-recall", marcus, "Perio recall intervals", 2 * kDay, "How often should a perio patient come back?",
         "Every **3 months** during maintenance."},
    };
    // The demo member's working week: four days at the practice, a
    // Saturday morning elsewhere, a day off and an extra Sunday clinic.
    assistant_.availability.set(
        dana, Json{{"weeks", 1},
                   {"patterns", Json::array({
                                    {{"day_of_week", "Monday"}, {"start_time", "08:30"}, {"end_time", "17:00"}, {"location_id", demoId("location", "dana-practice")}},
                                    {{"day_of_week", "Tuesday"}, {"start_time", "08:30"}, {"end_time", "17:00"}, {"location_id", demoId("location", "dana-practice")}},
                                    {{"day_of_week", "Wednesday"}, {"start_time", "12:00"}, {"end_time", "19:00"}, {"location_id", demoId("location", "dana-practice")}},
                                    {{"day_of_week", "Thursday"}, {"start_time", "08:30"}, {"end_time", "17:00"}, {"location_id", demoId("location", "dana-practice")}},
                                    {{"day_of_week", "Saturday"}, {"start_time", "9:00"}, {"end_time", "13:00"}},
                                })},
                   {"exceptions", Json::array({{{"date", "2025-12-24"}, {"kind", "off"}},
                                               {{"date", "2026-01-11"}, {"kind", "extra"}, {"start_time", "10:00"}, {"end_time", "14:00"}}})}});
    // The demo member's credentials, with the standing the server gave them.
    assistant_.credentials.set(
        dana, Json::array({{{"id", demoId("credential", "dana-nc-license")}, {"type", "license"}, {"number", "NC-48213"},
                            {"state", "NC"}, {"issued_at", "2015-06-01"}, {"expires_at", "2027-01-12"}, {"status", "valid"}},
                           {{"id", demoId("credential", "dana-dea")}, {"type", "dea"}, {"number", "BR4821337"},
                            {"expires_at", "2026-02-28"}, {"status", "expiring"}},
                           {{"id", demoId("credential", "dana-npi")}, {"type", "npi"}, {"number", "1234567893"}, {"status", "valid"}}}));
    seedWorkCards(store_);
    // A long consultation of the demo member, more than two pages of 100.
    {
        const std::string id = demoId("assistant-session", "long-consultation");
        const auto at = now - 3 * kDay;
        assistant_.sessions.set(id, Json{{"id", id}, {"ownerId", dana}, {"title", "Full-mouth rehabilitation plan"},
                                         {"createdAt", utcTimestamp(at - 3600)}, {"updatedAt", utcTimestamp(at)}});
        for (int turn = 0; turn < 130; ++turn) {
            const std::string n = std::to_string(turn + 1);
            assistant_.messages.push_back(Json{{"id", demoId("assistant-message", "long-consultation#" + n + "#user")},
                                               {"sessionId", id}, {"role", "user"},
                                               {"content", "Question " + n + " about the rehabilitation plan"},
                                               {"createdAt", utcTimestamp(at - 3600 + turn * 20)}});
            assistant_.messages.push_back(Json{{"id", demoId("assistant-message", "long-consultation#" + n + "#assistant")},
                                               {"sessionId", id}, {"role", "assistant"},
                                               {"content", "Answer " + n + ": stage the work quadrant by quadrant."},
                                               {"createdAt", utcTimestamp(at - 3600 + turn * 20 + 10)}});
        }
    }
    for (const auto& s : seeded) {
        const std::string id = demoId("assistant-session", s.name);
        const auto at = now - s.age;
        assistant_.sessions.set(id, Json{{"id", id}, {"ownerId", s.owner}, {"title", s.title}, {"createdAt", utcTimestamp(at)},
                                         {"updatedAt", utcTimestamp(at)}});
        // The answer a few seconds after its question: lists order by time, then id.
        for (const auto& [role, content, sentAt] :
             {std::tuple{"user", s.question, at - 5}, std::tuple{"assistant", s.answer, at}}) {
            assistant_.messages.push_back(Json{{"id", demoId("assistant-message", std::string(s.name) + "#" + role)},
                                               {"sessionId", id}, {"role", role}, {"content", content},
                                               {"createdAt", utcTimestamp(sentAt)}});
        }
    }
}

void AssistantApi::addRoleResolvers(AccessGate& gate) {
    // A session is its member's alone: to anyone else it does not exist.
    gate.addReadRule("assistant session", [this](std::string_view id, std::string_view member) {
        return ownSession(assistant_, std::string(id), std::string(member)) ? ReadVerdict::allow() : ReadVerdict::missing();
    });
    gate.addReadRule("assistant message", [this](std::string_view id, std::string_view member) {
        for (const auto& m : assistant_.messages)
            if (m.value("id", "") == id) return ReadVerdict::as("assistant session", m.value("sessionId", ""));
        (void)member;
        return ReadVerdict::missing();
    });
    gate.addReadRule("assistant plan", [this](std::string_view id, std::string_view member) {
        auto it = assistant_.plans.find(std::string(id));
        return it != assistant_.plans.end() && it->second.value("ownerId", "") == member ? ReadVerdict::allow()
                                                                                         : ReadVerdict::missing();
    });
}

void AssistantApi::addRoutes(Router& router) {
    router.add("GET", "/ai/chat/sessions", Access::member(), [this](ApiRequest& r) { return listSessions(r); });
    router.add("POST", "/ai/chat/sessions", Access::member(), [this](ApiRequest& r) { return createSession(r); });
    router.add("PATCH", "/ai/chat/sessions/:id", Access::readerOf("assistant session", "id"),
               [this](ApiRequest& r) { return renameSession(r); });
    router.add("DELETE", "/ai/chat/sessions/:id", Access::readerOf("assistant session", "id"),
               [this](ApiRequest& r) { return deleteSession(r); });
    router.add("GET", "/ai/chat/messages", Access::member(), [this](ApiRequest& r) { return listMessages(r); });
    router.add("POST", "/ai/chat/messages", Access::member(), [this](ApiRequest& r) { return sendMessage(r); });
    router.add("POST", "/ai/chat/messages/:id/regenerate", Access::readerOf("assistant message", "id"),
               [this](ApiRequest& r) { return regenerate(r); });
    router.add("POST", "/ai/chat/messages/stream", Access::member(), [this](ApiRequest& r) { return stream(r, true); });
    router.add("POST", "/ai/case-chat/stream", Access::member(), [this](ApiRequest& r) { return stream(r, false); });
    router.add("POST", "/ai/tools/:tool/preview", Access::member(), [this](ApiRequest& r) { return preview(r); });
    router.add("POST", "/ai/tools/:tool/execute", Access::member(), [this](ApiRequest& r) { return execute(r); });
    router.add("GET", "/ai/plans/:id", Access::readerOf("assistant plan", "id"), [this](ApiRequest& r) { return plan(r, "get"); });
    for (const char* action : {"cancel", "resume", "advance"}) {
        router.add("POST", std::string("/ai/plans/:id/") + action, Access::readerOf("assistant plan", "id"),
                   [this, action](ApiRequest& r) { return plan(r, action); });
    }
}

void AssistantApi::addGrpc(GrpcServices& services) {
    services.addService(kAssistantService, {{"StreamChat", Access::member(), true}, {"StreamCaseChat", Access::member()}});
}

bool AssistantApi::takeFault(const char* counter) {
    Json faults = assistant_.faults.get();
    if (faults.value(counter, 0) <= 0) return false;
    faults[counter] = faults.value(counter, 0) - 1;
    assistant_.faults.set(faults);
    return true;
}

ApiReply AssistantApi::listSessions(const ApiRequest& request) {
    ApiReply error;
    auto limit = pagingValue(request, "limit", 50, 1, 200, error);
    if (!limit) return error;
    auto offset = pagingValue(request, "offset", 0, 0, 100000, error);
    if (!offset) return error;
    // A test fault keeps new titles back for a number of list reads.
    bool holdTitles = false;
    if (const Json faults = assistant_.faults.get(); faults.value("titleDefaultPolls", 0) > 0) {
        std::lock_guard lock(titleHoldMutex_);
        const std::int64_t marker = faults.value("titleMarker", std::int64_t{0});
        if (marker != titleHoldMarker_) {
            titleHoldMarker_ = marker;
            titleHoldReads_ = 0;
        }
        holdTitles = titleHoldReads_++ < faults.value("titleDefaultPolls", 0);
    }
    std::vector<Json> own;
    for (const auto& [id, s] : assistant_.sessions)
        if (s.value("ownerId", "") == request.memberId) own.push_back(sessionView(s, holdTitles ? 0 : clock_()));
    std::sort(own.begin(), own.end(), [](const Json& x, const Json& y) {
        return x.value("updatedAt", "") != y.value("updatedAt", "") ? x.value("updatedAt", "") > y.value("updatedAt", "")
                                                                      : x.value("id", "") < y.value("id", "");
    });
    Json page = Json::array();
    for (std::size_t i = static_cast<std::size_t>(*offset); i < own.size() && page.size() < static_cast<std::size_t>(*limit); ++i)
        page.push_back(own[i]);
    return jsonReply(Json{{"sessions", page}, {"total", own.size()}});
}

ApiReply AssistantApi::createSession(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto title = fields.text("title", FieldKind::title, 200);
    if (!fields.ok()) return fields.refusal();
    const std::string id = newSession(assistant_, request.memberId, title && !title->empty() ? *title : kDefaultTitle, clock_());
    return jsonReply(Json{{"sessionId", id}, {"session", sessionView(assistant_.sessions.at(id), clock_())}});
}

ApiReply AssistantApi::renameSession(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string title = fields.requiredText("title", FieldKind::title, 200);
    if (!fields.ok()) return fields.refusal();
    if (title.find_first_not_of(" \t\r\n") == std::string::npos) return invalidField("title", "title must not be blank.");
    Json& s = assistant_.sessions.edit(request.param("id"));
    s["title"] = title;
    s.erase("pendingTitle");
    s.erase("retitleAt");
    s["updatedAt"] = utcTimestamp(clock_());
    return jsonReply(sessionView(s, clock_()));
}

ApiReply AssistantApi::deleteSession(const ApiRequest& request) {
    const std::string id = request.param("id");
    assistant_.sessions.erase(id);
    assistant_.messages.eraseIf([&](const Json& m) { return m.value("sessionId", "") == id; });
    return jsonReply(Json{{"success", true}});
}

ApiReply AssistantApi::listMessages(const ApiRequest& request) {
    auto sessionId = request.queryValue("sessionId");
    if (!sessionId || sessionId->empty()) return invalidField("sessionId", "sessionId is required.");
    if (ownSession(assistant_, *sessionId, request.memberId) == nullptr) return sessionNotFound();
    ApiReply error;
    auto limit = pagingValue(request, "limit", 50, 1, 200, error);
    if (!limit) return error;
    auto offset = pagingValue(request, "offset", 0, 0, 100000, error);
    if (!offset) return error;
    Json page = Json::array();
    std::size_t total = 0;
    for (const auto& m : assistant_.messages) {
        if (m.value("sessionId", "") != *sessionId) continue;
        if (total >= static_cast<std::size_t>(*offset) && page.size() < static_cast<std::size_t>(*limit)) page.push_back(m);
        ++total;
    }
    return jsonReply(Json{{"messages", page}, {"total", total}});
}

ApiReply AssistantApi::sendMessage(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string key = fields.requiredText("idempotencyKey", 200);
    auto sessionId = fields.text("sessionId", 200);
    if (!fields.ok()) return fields.refusal();
    if (takeFault("fallbackCount")) {
        const int status = assistant_.faults.get().value("fallbackStatus", 503);
        return errorReply(status, "unavailable", "The assistant is unavailable.");
    }
    const std::string replyKey = request.memberId + "\n" + key;
    if (auto it = assistant_.replies.find(replyKey); it != assistant_.replies.end()) return jsonReply(it->second);
    Json chat = *body;
    if (sessionId) chat["sessionId"] = *sessionId;
    auto opening = openChat(store_, *engine_, request.memberId, chat, true);
    if (opening.refusal) return *opening.refusal;
    Json last = assistant_.messages.back();
    Json reply = answerReply(opening.script.sessionId, last);
    assistant_.replies.set(replyKey, reply);
    return jsonReply(reply);
}

ApiReply AssistantApi::regenerate(const ApiRequest& request) {
    // The id names a member's turn (its answer is made again) or an answer
    // (the turn before it is answered again).
    const std::string id = request.param("id");
    std::string sessionId;
    std::string question;
    std::string replaced;
    bool found = false;
    for (const auto& m : assistant_.messages) {
        const bool fromMember = m.value("role", "") == "user";
        if (found) {
            if (m.value("sessionId", "") != sessionId) continue;
            if (fromMember) break;
            replaced = m.value("id", "");
            break;
        }
        if (m.value("id", "") == id) {
            sessionId = m.value("sessionId", "");
            found = true;
            if (fromMember) {
                question = m.value("content", "");
                continue;
            }
            replaced = id;
            break;
        }
        if (fromMember) question = m.value("content", "");
    }
    // Marked as a regeneration, so the turn is not written twice.
    Json body{{"messages", Json::array({{{"role", "user"}, {"content", question}}})}, {"sessionId", sessionId},
              {"regenerate_of", replaced}};
    auto opening = openChat(store_, *engine_, request.memberId, body, true);
    if (opening.refusal) return *opening.refusal;
    const Json last = assistant_.messages.back();
    return jsonReply(answerReply(sessionId, last));
}

ApiReply AssistantApi::stream(const ApiRequest& request, bool generalChat) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    auto opening = openChat(store_, *engine_, request.memberId, *body, generalChat);
    if (opening.refusal) return *opening.refusal;
    if (generalChat && takeFault("restFirstErrorCount")) {
        opening.script.steps = {ScriptStep{ScriptStep::Kind::error, "", {}}};
        opening.script.done = false;
    }
    auto events = std::make_shared<SseStream>(8);
    const bool crlf = opening.script.crlf;
    Script script = std::move(opening.script);
    const std::string doneText = sseDoneText(script);
    engine_->play<SseEvent>(
        events, std::move(script),
        [crlf](const ScriptStep& step) { return std::vector<SseEvent>{SseEvent::raw(sseStepText(step, crlf))}; },
        [doneText]() { return std::vector<SseEvent>{SseEvent::raw(doneText)}; });
    return eventStreamReply(events);
}

ApiReply AssistantApi::preview(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto argumentFields = fields.object("arguments");
    if (argumentFields) readToolArguments(*argumentFields);
    if (!fields.ok()) return fields.refusal();
    const std::string tool = request.param("tool");
    if (!isWorkTool(tool) && std::find(knownTools().begin(), knownTools().end(), tool) == knownTools().end())
        return errorReply(404, "unknown_tool", "No such tool.");
    const Json arguments = argumentFields ? argumentFields->value() : Json::object();
    const bool writes = tool != "list_my_cases";
    Json out{{"tool", tool}, {"arguments", arguments}, {"preview", toolPreview(store_, tool, arguments)}, {"is_write", writes}};
    if (tool == "share_case_to_space") out["summary"] = "Share this case to the space";
    if (tool == "save_summary_to_case") out["summary"] = "Save the summary as a comment";
    if (tool == "set_my_availability") out["summary"] = "Replace your saved availability";
    if (tool == "add_my_credential") out["summary"] = "Add this credential to your profile";
    if (isWorkTool(tool)) {
        const auto answer = previewWorkTool(store_, request.memberId, tool, arguments);
        if (answer.status != 200) return toolRefusal(answer.status, answer.error);
        out["preview"] = answer.data;
        out["summary"] = answer.summary;
    }
    if (tool == "create_case") out["summary"] = "Create this case, unshared, in your name";
    if (tool == "update_case") out["summary"] = "Change the case's details";
    if (tool == "tag_case_procedures") out["summary"] = "Tag the case with these procedures";
    if (tool == "invite_colleague") out["summary"] = "Invite this colleague to Quorvane";
    if (writes) out["confirmation_token"] = engine_->issueToken(request.memberId, tool, arguments);
    return jsonReply(out);
}

ApiReply AssistantApi::execute(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto argumentFields = fields.object("arguments");
    if (argumentFields) readToolArguments(*argumentFields);
    const std::string token = fields.text("confirmation_token", FieldKind::id).value_or("");
    if (!fields.ok()) return fields.refusal();
    const std::string tool = request.param("tool");
    if (!isWorkTool(tool) && std::find(knownTools().begin(), knownTools().end(), tool) == knownTools().end())
        return toolRefusal(404, "unknown_tool");
    const Json arguments = argumentFields ? argumentFields->value() : Json::object();
    if (tool == "list_my_cases")
        return jsonReply(Json{{"ok", true}, {"data", {{"cases", AssistantEngine::casesOf(store_, request.memberId)}}}});
    switch (engine_->checkToken(token, request.memberId, tool, arguments,
                                [this](const std::string& t) { return assistant_.spentTokens.contains(t); })) {
        case TokenCheck::ok: break;
        case TokenCheck::expired: return toolRefusal(410, "confirmation_expired");
        case TokenCheck::invalid:
        case TokenCheck::spent: return toolRefusal(400, "invalid_confirmation_token");
    }
    // The token is spent whatever follows: a refused run asks for a new one.
    assistant_.spentTokens.insert(token);
    if (!mayRunTool(store_, request.memberId, tool, arguments)) return toolRefusal(403, "forbidden");
    if (isWorkTool(tool)) {
        const auto answer = runWorkTool(store_, request.memberId, tool, arguments, clock_());
        if (answer.status != 200) return toolRefusal(answer.status, answer.error);
        assistant_.executions.push_back(Json{{"memberId", request.memberId}, {"tool", tool}, {"arguments", arguments},
                                             {"at", utcTimestamp(clock_())}});
        return jsonReply(Json{{"ok", true}, {"data", answer.data}, {"summary", answer.summary}});
    }
    if (tool == "save_summary_to_case") {
        // A comment on the case, by the comments area's rules.
        const std::string summary = arguments.value("summary", "");
        if (platform::asciiLower(summary).find("patient") != std::string::npos)
            return toolRefusal(422, "possible_phi");
        store_.part<CommentStore>().comments.push_back(
            Json{{"id", nextAssistantId(assistant_, "comment")},
                 {"postableId", arguments.value("case_id", "")},
                 {"creatorId", request.memberId},
                 {"commentText", "\U0001F916 AI-generated (Veska), not medical advice.\n\n" + summary},
                 {"commentType", "general"},
                 {"parentId", nullptr},
                 {"spaceId", nullptr},
                 {"createdAt", utcTimestamp(clock_())}});
    }
    if (tool == "set_my_availability") {
        // Only the acting member's own schedule, and only a well-formed one.
        auto list = [&](const char* key) { return arguments.contains(key) && arguments[key].is_array(); };
        if (!arguments.contains("weeks") || !arguments["weeks"].is_number_integer() || !list("patterns") || !list("exceptions"))
            return toolRefusal(422, "invalid_arguments");
        assistant_.availability.set(request.memberId, Json{{"weeks", arguments["weeks"]},
                                                           {"patterns", arguments["patterns"]},
                                                           {"exceptions", arguments["exceptions"]}});
    }
    if (tool == "add_my_credential") {
        // Added to the acting member's own list, unverified until checked.
        const std::string type = arguments.value("type", "");
        const bool known = type == "license" || type == "dea" || type == "npi" || type == "cert";
        const bool numbered = arguments.contains("number") && arguments["number"].is_string() &&
                              !platform::asciiTrim(arguments["number"].get<std::string>()).empty();
        if (!known || !numbered) return toolRefusal(422, "invalid_arguments");
        Json added{{"id", nextAssistantId(assistant_, "credential")}, {"type", type}, {"number", arguments["number"]}};
        for (const char* key : {"state", "expires_at"})
            if (arguments.contains(key) && arguments[key].is_string()) added[key] = arguments[key];
        added["status"] = "unverified";
        Json list = assistant_.credentials.contains(request.memberId) ? assistant_.credentials.at(request.memberId) : Json::array();
        list.push_back(std::move(added));
        assistant_.credentials.set(request.memberId, std::move(list));
    }
    Json data = Json::object();
    if (auto refusal = runCaseTool(request.memberId, tool, arguments, data)) return *refusal;
    assistant_.executions.push_back(Json{{"memberId", request.memberId}, {"tool", tool}, {"arguments", arguments},
                                         {"at", utcTimestamp(clock_())}});
    const std::string summary = tool == "share_case_to_space"   ? "Shared to the space."
                                : tool == "set_my_availability" ? "Your availability is saved."
                                : tool == "add_my_credential"   ? "The credential is on your profile."
                                : tool == "create_case"         ? "The case is created."
                                : tool == "tag_case_procedures" ? "The procedures are on the case."
                                : tool == "invite_colleague"    ? "The invitation is sent."
                                                                : "Saved to the case.";
    return jsonReply(Json{{"ok", true}, {"data", data}, {"summary", summary}});
}

std::optional<ApiReply> AssistantApi::runCaseTool(const std::string& member, const std::string& tool, const Json& arguments,
                                                  Json& data) {
    const auto text = [&](const char* key) -> std::optional<std::string> {
        if (!arguments.contains(key)) return std::string();
        if (!arguments[key].is_string()) return std::nullopt;
        return platform::asciiTrim(arguments[key].get<std::string>());
    };
    auto& posts = store_.part<PostStore>();
    if (tool == "create_case" || tool == "update_case") {
        // The posts area's rules: text fields, a title, nothing naming a patient.
        const auto title = text("title"), description = text("description"), code = text("primary_cdt_code"),
                   treated = text("treated_on");
        if (!title || !description || !code || !treated) return toolRefusal(422, "invalid_arguments");
        if (tool == "create_case" && title->empty()) return toolRefusal(422, "invalid_arguments");
        for (const std::string* t : {&*title, &*description})
            if (platform::asciiLower(*t).find("patient") != std::string::npos) return toolRefusal(422, "possible_phi");
        Json fields = Json::object();
        if (!title->empty()) fields["title"] = *title;
        if (!description->empty()) fields["description"] = *description;
        if (!code->empty()) fields["primaryCdtCode"] = *code;
        if (!treated->empty()) fields["treatedOn"] = *treated;
        if (tool == "create_case") {
            std::string id;
            do id = nextAssistantId(assistant_, "veska-case");
            while (posts.find(id) != nullptr || posts.removedOwners.count(id));
            Json post{{"id", id}, {"ownerId", member}, {"postableType", "case"}};
            post.update(fields);
            post["createdAt"] = utcTimestamp(clock_());
            post["published"] = true;
            posts.posts.insert(0, post);
            data["case_id"] = id;
            return std::nullopt;
        }
        if (fields.empty()) return toolRefusal(422, "invalid_arguments");
        const std::string id = arguments.value("case_id", "");
        for (std::size_t i = 0; i < posts.posts.size(); ++i)
            if (posts.posts[i].value("id", "") == id) posts.posts.edit(i).update(fields);
        data["case_id"] = id;
    }
    if (tool == "tag_case_procedures") {
        // The treatments area's rules: catalogue codes only, each once per case.
        auto& treatments = store_.part<TreatmentStore>();
        const Json* codes = procedureCodes(arguments);
        if (!codes || codes->empty()) return toolRefusal(422, "invalid_arguments");
        std::vector<std::string> ids;
        for (const auto& c : *codes) {
            const Json* found = nullptr;
            for (const auto& t : treatments.catalogue)
                if (c.is_string() && t.value("code", "") == c.get<std::string>()) found = &t;
            if (!found) return toolRefusal(422, "invalid_arguments");
            ids.push_back(found->value("id", ""));
        }
        const std::string caseId = arguments.value("case_id", "");
        for (const auto& treatmentId : ids) {
            bool attached = false;
            for (const auto& a : treatments.attached)
                attached = attached || (a.value("postableId", "") == caseId && a.value("treatmentId", "") == treatmentId);
            if (attached) continue;
            const int n = treatments.nextId.get();
            treatments.nextId.set(n + 1);
            treatments.attached.push_back({{"id", "veska-treatment-" + std::to_string(n)},
                                           {"treatmentId", treatmentId},
                                           {"areas", ""},
                                           {"postableId", caseId}});
        }
    }
    if (tool == "invite_colleague") {
        const auto email = text("email"), note = text("note");
        static const std::regex address("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$");
        if (!email || !note || !std::regex_match(*email, address)) return toolRefusal(422, "invalid_arguments");
        assistant_.invites.push_back(Json{{"id", nextAssistantId(assistant_, "invite")},
                                          {"inviterId", member},
                                          {"email", *email},
                                          {"note", *note},
                                          {"at", utcTimestamp(clock_())}});
    }
    return std::nullopt;
}

ApiReply AssistantApi::plan(const ApiRequest& request, const std::string& action) {
    const std::string id = request.param("id");
    const Json& stored = assistant_.plans.at(id);
    if (action == "get") return jsonReply(planView(stored));
    const std::string status = stored.value("status", "active");
    if (action == "cancel") {
        if (status == "done" || status == "cancelled") return errorReply(409, "plan_finished", "The plan has ended.");
        Json& p = assistant_.plans.edit(id);
        p["status"] = "cancelled";
        p.erase("step");
        return jsonReply(planView(p));
    }
    if (action == "resume") {
        if (status != "stalled") return errorReply(409, "plan_not_stalled", "The plan is not stalled.");
        Json& p = assistant_.plans.edit(id);
        p["status"] = "active";
        return jsonReply(planView(p));
    }
    // advance
    if (status != "active" || !stored.contains("step")) return errorReply(409, "plan_moved_on", "The plan has moved on.");
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string token = fields.text("confirmation_token", FieldKind::id).value_or("");
    if (!fields.ok()) return fields.refusal();
    const std::string key = stored["step"].value("key", "");
    const std::string stepTool = "plan:" + id + ":" + key;
    switch (engine_->checkToken(token, request.memberId, stepTool, Json::object(),
                                [this](const std::string& t) { return assistant_.spentTokens.contains(t); })) {
        case TokenCheck::ok: break;
        case TokenCheck::expired: return errorReply(410, "confirmation_expired", "The confirmation ran out.");
        case TokenCheck::invalid:
        case TokenCheck::spent: return errorReply(400, "invalid_confirmation_token", "That confirmation is not valid.");
    }
    assistant_.spentTokens.insert(token);
    std::size_t cursor = static_cast<std::size_t>(stored.value("cursor", std::int64_t{0}));
    const Json arguments{{"case_id", stored.value("case_id", "")}, {"space_id", demoSpaceId("endo-forum")},
                         {"summary", "Shared with the forum for a second opinion."}};
    // Batched: one confirmation runs every remaining step, each checked first.
    const bool batched = stored.value("mode", "") == "batched_confirm";
    const std::size_t last = batched ? stored["steps"].size() - 1 : cursor;
    for (std::size_t i = cursor; i <= last; ++i)
        if (!mayRunTool(store_, request.memberId, stored["steps"][i].value("tool", ""), arguments))
            return errorReply(403, "forbidden", "You may not do that.");
    Json& p = assistant_.plans.edit(id);
    for (std::size_t i = cursor; i <= last; ++i) {
        p["steps"][i]["state"] = "done";
        p["rounds_used"] = p.value("rounds_used", std::int64_t{0}) + 1;
        assistant_.executions.push_back(Json{{"memberId", request.memberId}, {"tool", p["steps"][i].value("tool", "")},
                                             {"arguments", arguments}, {"at", utcTimestamp(clock_())}});
    }
    cursor = last;
    if (cursor + 1 >= p["steps"].size()) {
        p["status"] = "done";
        p["cursor"] = cursor + 1;
        p.erase("step");
    } else {
        p["cursor"] = cursor + 1;
        const Json& next = p["steps"][cursor + 1];
        const std::string nextKey = next.value("key", "");
        p["step"] = Json{{"key", nextKey}, {"index", cursor + 1}, {"tool", next.value("tool", "")},
                         {"summary", next.value("label", "")},
                         {"confirmation_token", engine_->issueToken(request.memberId, "plan:" + id + ":" + nextKey, Json::object())}};
    }
    return jsonReply(planView(p));
}

void AssistantControlsArea::addRoutes(Router& router) {
    router.add("POST", "/test/assistant", Access::open(), [this](ApiRequest& request) -> ApiReply {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        auto status = fields.text("grpcStatus", 64);
        auto firstError = fields.text("grpcFirstError", 200);
        auto count = fields.whole("count", 0, 1000);
        // The next REST answer streams fail before their first token; the
        // next answers without streaming fail with this status; new titles
        // stay default for this many list reads.
        auto restFailures = fields.whole("restFirstErrorCount", 0, 1000);
        auto fallbackStatus = fields.whole("fallbackStatus", 400, 599);
        auto fallbackCount = fields.whole("fallbackCount", 0, 1000);
        auto titlePolls = fields.whole("titleDefaultPolls", 0, 1000);
        if (!fields.ok()) return fields.refusal();
        Json faults = Json::object();
        if (status) faults["grpcStatus"] = *status;
        if (firstError) faults["grpcFirstError"] = *firstError;
        faults["count"] = count.value_or(status || firstError ? 1 : 0);
        if (restFailures) faults["restFirstErrorCount"] = *restFailures;
        if (fallbackStatus || fallbackCount) {
            faults["fallbackStatus"] = fallbackStatus.value_or(503);
            faults["fallbackCount"] = fallbackCount.value_or(1);
        }
        if (titlePolls) {
            faults["titleDefaultPolls"] = *titlePolls;
            faults["titleMarker"] = assistant_.nextId.get();
            assistant_.nextId.set(assistant_.nextId.get() + 1);
        }
        assistant_.faults.set(faults);
        return jsonReply(faults);
    });
    // What became of each answer stream: tests see a client's leaving stop the writes.
    router.add("GET", "/test/assistant/streams", Access::open(), [this](ApiRequest&) -> ApiReply {
        Json streams = Json::array();
        if (assistant_.engine)
            for (const auto& p : assistant_.engine->played()) {
                using End = AssistantEngine::Played::End;
                const char* end = p.end == End::finished ? "finished" : p.end == End::clientGone ? "client_gone" : "playing";
                streams.push_back(Json{{"steps", p.steps}, {"written", p.written}, {"end", end}});
            }
        return jsonReply(Json{{"streams", streams}});
    });
}

}  // namespace quorvane::devserver
