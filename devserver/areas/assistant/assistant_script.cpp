#include "devserver/areas/assistant/assistant_script.h"

#include "devserver/areas/assistant/assistant_store.h"
#include "devserver/areas/assistant/assistant_work_cards.h"
#include "devserver/areas/cdt/cdt_api.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/organizations/organizations_api.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/areas/postable/post_store.h"
#include "devserver/areas/practices/practices_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/areas/treatments/treatments_api.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/client_json.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/store.h"
#include "platform/base/ascii.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

namespace quorvane::devserver {

using Json = nlohmann::ordered_json;

namespace {

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool hasWord(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Pieces of `text` of at most `chunk` code points, never splitting one.
std::vector<std::string> deltas(const std::string& text, std::size_t chunk) {
    std::vector<std::string> out;
    std::string piece;
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80 && points == chunk) {
            out.push_back(std::move(piece));
            piece.clear();
            points = 0;
        }
        if ((b & 0xC0) != 0x80) ++points;
        piece += text[i];
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

// The welcome view's four starters: each answer has a table, a list and a
// code block, so every Markdown block kind streams in.
std::string starterAnswer(const std::string& turn) {
    if (hasWord(turn, "root canal"))
        return "## Root canal treatment\n\nCurrent guidance in short:\n\n| Step | Aim |\n|---|---|\n"
               "| Access | Straight-line entry |\n| Shaping | Continuous taper |\n| Irrigation | 3% NaOCl, activated |\n\n"
               "- Use a **rubber dam** for every case\n- Confirm length with an apex locator\n- Obturate in 3D\n\n"
               "```\nWorking length = radiographic length - 1 mm\n```\n\nSee https://www.aae.org for the full text.";
    if (hasWord(turn, "dental anxiety"))
        return "## Dental anxiety\n\n| Level | Approach |\n|---|---|\n| Mild | Tell-show-do |\n"
               "| Moderate | Nitrous oxide |\n| Severe | Refer for sedation |\n\n- Agree a **stop signal**\n"
               "- Keep visits short\n- Explain before you act\n\n```\nStop signal: raise the left hand\n```\n\n"
               "Most patients settle by the second visit.";
    if (hasWord(turn, "infection control"))
        return "## Infection control\n\n| Item | Method |\n|---|---|\n| Handpieces | Autoclave |\n"
               "| Surfaces | Wipe between patients |\n| Waterlines | Test monthly |\n\n- Hand hygiene before gloves\n"
               "- Single-use items stay single-use\n- Log every sterilizer cycle\n\n```\nCycle: 134 C for 3 min\n```\n\n"
               "Keep the logs for inspection.";
    if (hasWord(turn, "composite and amalgam"))
        return "## Composite and amalgam\n\n| | Composite | Amalgam |\n|---|---|---|\n| Colour | Tooth | Silver |\n"
               "| Bonding | Adhesive | Mechanical |\n| Technique | Sensitive | Forgiving |\n\n- Composite keeps more tooth\n"
               "- Amalgam tolerates moisture\n- Both last a decade or more\n\n```\nIncrement: 2 mm per layer\n```\n\n"
               "Choose by isolation and the patient's wishes.";
    return {};
}

bool isStarter(const std::string& turn) { return !starterAnswer(turn).empty(); }

std::string cannedAnswer(const std::string& turn) {
    if (auto starter = starterAnswer(turn); !starter.empty()) return starter;
    if (hasWord(turn, "crown"))
        return "## Crown preparation\n\nFor a full-coverage crown on a molar:\n\n- **Occlusal reduction** of 1.5-2 mm\n"
               "- A **chamfer margin** of about 1 mm\n- Taper of 6-10 degrees\n\nCheck the clearance in centric and in "
               "excursions before the impression.";
    if (hasWord(turn, "implant"))
        return "## Implant placement\n\nKeep at least **1.5 mm** of bone around the fixture and **3 mm** between two "
               "implants. A CBCT helps plan the angle; a surgical guide keeps it.";
    return "Here is what I can tell you.\n\n1. Start from the **chief complaint** and the history.\n"
           "2. Record the findings tooth by tooth.\n3. Confirm with radiographs before you plan treatment.\n\n"
           "Ask me about a crown, an implant or your own cases.";
}

std::string effortLabel(const std::string& effort) {
    if (effort == "quick") return "Quick";
    if (effort == "deep") return "Deep";
    return "Auto";
}

}  // namespace

std::string canonicalJson(const Json& value) { return nlohmann::json(value).dump(); }

AssistantEngine::AssistantEngine(Settings settings, Clock clock, std::string tokenKey)
    : settings_(settings), clock_(std::move(clock)), key_(std::move(tokenKey)) {}

AssistantEngine::~AssistantEngine() {
    std::lock_guard lock(threadsMutex_);
    for (auto& t : threads_) t.join();
}

std::vector<AssistantEngine::Played> AssistantEngine::played() const {
    std::lock_guard lock(playedMutex_);
    return played_;
}

std::size_t AssistantEngine::startPlaying(std::size_t steps) {
    std::lock_guard lock(playedMutex_);
    played_.push_back(Played{steps, 0, Played::End::playing});
    return played_.size() - 1;
}

void AssistantEngine::stepWritten(std::size_t slot) {
    std::lock_guard lock(playedMutex_);
    ++played_[slot].written;
}

void AssistantEngine::endPlaying(std::size_t slot, Played::End end) {
    std::lock_guard lock(playedMutex_);
    played_[slot].end = end;
}

Json AssistantEngine::casesOf(Store& store, const std::string& member) {
    Json cases = Json::array();
    for (const auto& post : store.part<PostStore>().posts) {
        if (post.value("postableType", "") != "case" || post.value("ownerId", "") != member) continue;
        if (store.part<PostStore>().deleted.contains(post.value("id", ""))) continue;
        std::string code;
        if (auto it = post.find("procedureCodes"); it != post.end() && it->is_array() && !it->empty() && (*it)[0].is_string())
            code = (*it)[0].get<std::string>();
        cases.push_back(Json{{"id", post.value("id", "")},
                             {"title", post.value("title", "")},
                             {"created_at", post.value("createdAt", "")},
                             {"primary_cdt_code", code}});
    }
    return cases;
}

Script AssistantEngine::answer(Store& store, const std::string& member, const std::string& lastTurn,
                               const std::string& effort, bool generalChat) const {
    const std::string turn = lowerAscii(lastTurn);
    Script script;
    script.generalChat = generalChat;
    script.crlf = hasWord(turn, "crlf");
    script.steps.push_back({ScriptStep::Kind::meta, "", Json{{"tier", "standard"}, {"effort", effort.empty() ? "auto" : effort},
                                                              {"label", effortLabel(effort)}}});
    script.steps.push_back({ScriptStep::Kind::keepAlive, "", {}});
    if (hasWord(turn, "think") || hasWord(turn, "why") || isStarter(turn)) {
        script.steps.push_back({ScriptStep::Kind::thinking, "Looking at what was asked. ", {}});
        script.steps.push_back({ScriptStep::Kind::thinking, "Checking the usual guidance first.", {}});
    }
    const Json cases = casesOf(store, member);
    if (hasWord(turn, "cases")) {
        // A look-up may return a case it cannot name; the client drops it.
        Json listed = cases;
        listed.push_back(Json{{"title", "A draft without an id"}, {"created_at", "2024-03-03T10:00:00Z"}});
        script.steps.push_back({ScriptStep::Kind::toolRun, "",
                                Json{{"tool", "list_my_cases"},
                                     {"arguments", Json{{"limit", 10}}},
                                     {"result", Json{{"cases", listed}}},
                                     {"summary", "Found " + std::to_string(cases.size()) + " of your cases"}}});
    }
    std::string text = cannedAnswer(turn);
    if (hasWord(turn, "error")) {
        for (auto& d : deltas("Let me look", settings_.chunk)) script.steps.push_back({ScriptStep::Kind::token, d, {}});
        script.steps.push_back({ScriptStep::Kind::error, "", {}});
        script.done = false;
        return script;
    }
    for (auto& d : deltas(text, settings_.chunk)) script.steps.push_back({ScriptStep::Kind::token, d, {}});
    if (hasWord(turn, "share") && !cases.empty()) {
        const Json arguments{{"case_id", cases[0]["id"]}, {"space_id", demoSpaceId("endo-forum")}};
        script.steps.push_back({ScriptStep::Kind::proposal, "",
                                Json{{"tool", "share_case_to_space"},
                                     {"arguments", arguments},
                                     {"preview", Json{{"title", cases[0]["title"]}, {"spaceName", "Endodontics Forum"}}},
                                     {"summary", "Share your case to the Endodontics Forum"},
                                     {"confirmation_token", issueToken(member, "share_case_to_space", arguments)},
                                     {"is_write", true},
                                     {"effect", "Shares the case with the forum's members."}}});
    }
    if (hasWord(turn, "plan") && !cases.empty()) {
        const bool batched = hasWord(turn, "batch");
        Json plan{{"plan_id", ""}, {"title", "Share and note your case"},
                  {"mode", batched ? "batched_confirm" : "per_step_confirm"},
                  {"status", "active"}, {"cursor", 0}, {"rounds_used", 0}, {"round_limit", 3},
                  {"steps", Json::array({{{"key", "share"}, {"label", "Share to the Endodontics Forum"}, {"tool", "share_case_to_space"}, {"state", "pending"}},
                                         {{"key", "note"}, {"label", "Save a summary to the case"}, {"tool", "save_summary_to_case"}, {"state", "pending"}}})},
                  {"case_id", cases[0]["id"]}};
        script.steps.push_back({ScriptStep::Kind::plan, "", plan});
    }
    if (hasWord(turn, "cut") || hasWord(turn, "interrupt")) script.done = false;
    return script;
}

std::string AssistantEngine::answerText(const Script& script) {
    std::string text;
    for (const auto& s : script.steps)
        if (s.kind == ScriptStep::Kind::token) text += s.text;
    return text;
}

namespace {

std::string tokenMac(const std::string& key, const std::string& member, const std::string& tool, const Json& arguments,
                     const std::string& expiry, const std::string& nonce) {
    return base64UrlEncode(
        hmacSha256(key, member + "\n" + tool + "\n" + canonicalJson(arguments) + "\n" + expiry + "\n" + nonce));
}

}  // namespace

// "v1.<expiry>.<nonce>.<mac>": the nonce tells apart two tokens issued in
// the same second for the same call, so spending one leaves the other.
std::string AssistantEngine::issueToken(const std::string& member, const std::string& tool, const Json& arguments) const {
    const std::string expiry = std::to_string(clock_() + kConfirmationLifetime);
    const std::string nonce = randomToken(9);
    return "v1." + expiry + "." + nonce + "." + tokenMac(key_, member, tool, arguments, expiry, nonce);
}

TokenCheck AssistantEngine::checkToken(const std::string& token, const std::string& member, const std::string& tool,
                                       const Json& arguments, const std::function<bool(const std::string&)>& spent) const {
    if (token.rfind("v1.", 0) != 0) return TokenCheck::invalid;
    const auto dot = token.find('.', 3);
    if (dot == std::string::npos) return TokenCheck::invalid;
    const auto dot2 = token.find('.', dot + 1);
    if (dot2 == std::string::npos) return TokenCheck::invalid;
    const std::string expiry = token.substr(3, dot - 3);
    const std::string nonce = token.substr(dot + 1, dot2 - dot - 1);
    if (expiry.empty() || expiry.size() > 15 ||
        !std::all_of(expiry.begin(), expiry.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return TokenCheck::invalid;
    if (!constantTimeEquals(token.substr(dot2 + 1), tokenMac(key_, member, tool, arguments, expiry, nonce)))
        return TokenCheck::invalid;
    if (spent(token)) return TokenCheck::spent;
    if (std::stoll(expiry) < clock_()) return TokenCheck::expired;
    return TokenCheck::ok;
}

namespace {

std::string frameText(const char* event, const Json& data, bool crlf) {
    std::string out;
    if (event != nullptr) out += std::string("event: ") + event + "\n";
    out += "data: " + data.dump() + "\n\n";
    if (!crlf) return out;
    std::string withCr;
    for (char c : out) {
        if (c == '\n') withCr += '\r';
        withCr += c;
    }
    return withCr;
}

}  // namespace

std::string sseStepText(const ScriptStep& step, bool crlf) {
    switch (step.kind) {
        case ScriptStep::Kind::meta: return frameText("meta", step.data, crlf);
        case ScriptStep::Kind::thinking:
            return frameText("thinking", Json{{"type", "thinking"}, {"content", step.text}}, crlf);
        case ScriptStep::Kind::token: return frameText(nullptr, Json{{"type", "token"}, {"content", step.text}}, crlf);
        case ScriptStep::Kind::toolRun: {
            Json data{{"type", "tool_result"}};
            for (auto it = step.data.begin(); it != step.data.end(); ++it) data[it.key()] = it.value();
            return frameText("tool_result", data, crlf);
        }
        case ScriptStep::Kind::proposal: {
            Json data{{"type", "tool_proposal"}};
            for (auto it = step.data.begin(); it != step.data.end(); ++it) data[it.key()] = it.value();
            return frameText("tool_proposal", data, crlf);
        }
        case ScriptStep::Kind::plan: return frameText("tool_plan", step.data, crlf);
        case ScriptStep::Kind::error:
            return frameText(nullptr, Json{{"type", "error"}, {"message", "stream interrupted"}}, crlf);
        case ScriptStep::Kind::keepAlive: return crlf ? ": keep-alive\r\n\r\n" : ": keep-alive\n\n";
    }
    return {};
}

std::string sseDoneText(const Script& script) {
    Json done{{"type", "done"}};
    if (script.generalChat) done["sessionId"] = script.sessionId.empty() ? Json(nullptr) : Json(script.sessionId);
    return frameText(nullptr, done, script.crlf);
}

}  // namespace quorvane::devserver

namespace quorvane::devserver {

namespace {

Json cardA2ui(const char* kind, Json body) { return Json{{"version", "v0.9"}, {kind, std::move(body)}}; }

Json cardCreateSurface(const std::string& id) {
    return cardA2ui("createSurface", Json{{"surfaceId", id}, {"catalogId", kDentalCatalogId}});
}

Json cardUpdateComponents(const std::string& id, Json components) {
    return cardA2ui("updateComponents", Json{{"surfaceId", id}, {"components", std::move(components)}});
}

// The case's seeded fields as the summary card shows them.
Json cardSummary(const Json& post) {
    const std::string title = post.value("title", "");
    std::string tooth;
    if (auto hash = title.find('#'); hash != std::string::npos) {
        tooth = "#";
        for (std::size_t i = hash + 1; i < title.size() && std::isdigit(static_cast<unsigned char>(title[i])); ++i)
            tooth += title[i];
        if (tooth == "#") tooth.clear();
    }
    const std::string code = post.value("primaryCdtCode", "");
    const std::string description = post.value("description", "");
    Json findings = Json::array();
    if (!code.empty()) findings.push_back("Primary procedure " + code + " is planned.");
    if (!description.empty()) findings.push_back(description);
    findings.push_back("No complications are documented.");
    Json card{{"id", "root"}, {"component", "CaseSummaryCard"}, {"chiefComplaint", title}};
    if (!tooth.empty()) card["tooth"] = tooth;
    card["status"] = post.value("status", "in_progress");
    if (!code.empty()) card["primaryCdt"] = code;
    card["overview"] = "The case documents " + (title.empty() ? std::string("the treatment") : title) + ". " +
                       (description.empty() ? std::string("Nothing more is documented yet.") : description);
    card["keyFindings"] = findings;
    return card;
}

Json cardNoteEditor(const Json& post, int draft) {
    const std::string title = post.value("title", "this case");
    return Json{{"id", "root"},
                {"component", "DraftNoteEditor"},
                {"title", draft == 1 ? "Referral note" : "Referral note (draft " + std::to_string(draft) + ")"},
                {"body", "Referring for " + title + ". Primary procedure " + post.value("primaryCdtCode", "as planned") +
                             ". Please review the attached de-identified photos and advise."},
                {"actions", Json::array({"save_to_case", "regenerate"})}};
}

// The picker cards, their lists made from the member's own seeded data.
Json cardCasePicker(Store& store, const std::string& member, bool deidVerified) {
    Json rows = Json::array();
    for (const auto& c : AssistantEngine::casesOf(store, member)) {
        Json row{{"caseId", c.value("id", "")}, {"title", c.value("title", "")}};
        // The client reads the thumbnail by the photo's id, only once de-identification counts as verified.
        if (const auto photos = store.part<PhotoStore>().ofParent(c.value("id", "")); deidVerified && !photos.empty())
            row["photoId"] = photos.front()->id;
        if (!c.value("primary_cdt_code", "").empty()) row["subtitle"] = c.value("primary_cdt_code", "");
        if (!c.value("created_at", "").empty()) row["updatedAt"] = c.value("created_at", "");
        rows.push_back(std::move(row));
    }
    return Json{{"id", "root"}, {"component", "CasePicker"}, {"prompt", "Which case do you mean?"}, {"cases", rows}};
}

Json cardSpacePicker(Store& store, const std::string& member) {
    Json rows = Json::array();
    for (const auto& space : store.part<SpaceStore>().spaces) {
        std::string role;
        int active = 0;
        for (const auto& m : space.members) {
            if (!m.isActive) continue;
            ++active;
            if (m.userId == member) role = m.role;
        }
        if (role.empty()) continue;
        rows.push_back(Json{{"spaceId", space.id}, {"name", space.name}, {"memberCount", active}, {"role", role},
                            {"visibility", space.isPrivate ? std::string("private") : space.visibility}});
    }
    return Json{{"id", "root"}, {"component", "SpacePicker"}, {"prompt", "Which space should it go to?"}, {"spaces", rows}};
}

Json cardCdtCodePicker(Store& store) {
    const auto& catalog = store.part<CdtCatalog>();
    Json rows = Json::array();
    for (const auto& code : cdtCodesFor(catalog, "", false)) {
        std::string category = code.value("category", "");
        std::replace(category.begin(), category.end(), '_', ' ');
        if (!category.empty()) category[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(category[0])));
        Json row{{"code", code.value("code", "")}, {"title", code.value("shortLabel", "")}, {"category", category}};
        Json stages = Json::array();
        for (const auto& stage : cdtStagesFor(catalog, code.value("code", ""))) stages.push_back(stage.value("stageKey", ""));
        if (!stages.empty()) row["stages"] = stages;
        rows.push_back(std::move(row));
    }
    return Json{{"id", "root"}, {"component", "CdtCodePicker"}, {"prompt", "Which procedure codes apply?"},
                {"multiSelect", true}, {"codes", rows}};
}

// A new case as a FormCard: its fields are create_case's arguments, the
// procedure codes those of the catalogue.
Json cardNewCaseForm(Store& store) {
    Json codes = Json::array();
    for (const auto& code : cdtCodesFor(store.part<CdtCatalog>(), "", false)) codes.push_back(code.value("code", ""));
    return Json{{"id", "root"},
                {"component", "FormCard"},
                {"title", "New case"},
                {"submitTool", "create_case"},
                {"submitLabel", "Review case"},
                {"fields", Json::array({{{"key", "title"}, {"label", "Title"}, {"type", "text"}, {"required", true},
                                         {"help", "What was done and where, without patient details."}},
                                        {{"key", "primary_cdt_code"}, {"label", "Procedure code"}, {"type", "select"},
                                         {"options", codes}},
                                        {{"key", "treated_on"}, {"label", "Treated on"}, {"type", "date"}},
                                        {{"key", "description"}, {"label", "Notes"}, {"type", "longText"}}})}};
}

// The case's title and description as a ReviewDiff of update_case.
Json cardCaseEdit(const Json& post, const std::string& caseId) {
    const std::string title = post.value("title", "");
    const std::string tidied = title + " (reviewed)";
    return Json{{"id", "root"},
                {"component", "ReviewDiff"},
                {"submitTool", "update_case"},
                {"arguments", {{"case_id", caseId}, {"title", tidied}}},
                {"entries", Json::array({{{"field", "title"}, {"label", "Title"}, {"before", title}, {"after", tidied}},
                                         {{"field", "description"}, {"before", post.value("description", "")},
                                          {"after", post.value("description", "")}}})}};
}

// The catalogue's procedures as a Checklist, the case's own ticked, tagged
// through tag_case_procedures.
Json cardProcedureChecklist(Store& store, const std::string& caseId) {
    const auto& treatments = store.part<TreatmentStore>();
    Json items = Json::array();
    for (const auto& t : treatments.catalogue) {
        bool on = false;
        for (const auto& a : treatments.attached)
            on = on || (a.value("postableId", "") == caseId && a.value("treatmentId", "") == t.value("id", ""));
        items.push_back({{"key", t.value("code", "")}, {"label", t.value("treatmentName", "")}, {"checked", on},
                         {"detail", t.value("code", "")}});
    }
    return Json{{"id", "root"},        {"component", "Checklist"}, {"items", items},
                {"confirmTool", "tag_case_procedures"}, {"arguments", {{"case_id", caseId}}}};
}

// The case's first two photos side by side; their ids and signed URLs only
// while de-identification counts as verified, else the reason.
Json cardBeforeAfter(Store& store, const std::string& caseId, bool deidVerified) {
    const auto& photos = store.part<PhotoStore>();
    const auto of = photos.ofParent(caseId);
    auto side = [&](std::size_t i, const char* label) {
        Json out{{"label", label}};
        if (deidVerified && i < of.size() && photos.signedRecord) {
            const Json record = photos.signedRecord(*of[i]);
            out["photoId"] = record.value("id", "");
            const Json urls = record.value("urls", Json::object());
            out["url"] = urls.value("medium", record.value("url", ""));
        }
        return out;
    };
    Json card{{"id", "root"},
              {"component", "BeforeAfterCompare"},
              {"before", side(0, "Before")},
              {"after", side(1, "After")},
              {"caption", "The margin sits flush after the crown was seated."}};
    if (!deidVerified) card["withheld"] = "Photos stay in Quorvane until de-identification is verified.";
    return card;
}

// The case's shareable card: the brand card, photos left out while
// de-identification is unverified.
Json cardExportPreview(Store& store, const Json& post, const std::string& caseId, bool deidVerified) {
    Json card{{"id", "root"}, {"component", "ExportCardPreview"}, {"caseTitle", post.value("title", "")},
              {"brandOnly", !deidVerified}};
    if (auto owner = store.part<MemberStore>().record(post.value("ownerId", ""))) {
        card["clinician"] = platform::asciiTrim(owner->value("firstName", "") + " " + owner->value("lastName", ""));
        if (!owner->value("handle", "").empty()) card["handle"] = owner->value("handle", "");
    }
    const bool photos = !store.part<PhotoStore>().ofParent(caseId).empty();
    card["photosAvailable"] = photos;
    card["includePhotos"] = deidVerified && photos;
    return card;
}

// The people the member follows (every other member when none), for an
// invitation with e-mail entry too.
Json cardColleaguePicker(Store& store, const std::string& member, bool invite) {
    const auto& members = store.part<MemberStore>();
    std::vector<std::string> ids;
    for (const auto& f : store.part<FollowStore>().select([&](const Json& f) {
             return f.value("followerId", "") == member && f.value("followType", "") == "user";
         }))
        ids.push_back(f.value("followingId", ""));
    if (ids.empty())
        for (const auto& r : members.records())
            if (r.value("id", "") != member) ids.push_back(r.value("id", ""));
    Json people = Json::array();
    for (const auto& id : ids) {
        auto r = members.record(id);
        if (!r || people.size() >= 12) continue;
        const std::string name = platform::asciiTrim(r->value("firstName", "") + " " + r->value("lastName", ""));
        Json person{{"userId", id}, {"displayName", name}};
        if (!r->value("handle", "").empty()) person["handle"] = r->value("handle", "");
        if (!r->value("credential", "").empty()) person["credentials"] = r->value("credential", "");
        if (!r->value("city", "").empty()) person["orgName"] = r->value("city", "") + " practice";
        people.push_back(std::move(person));
    }
    Json card{{"id", "root"}, {"component", "ColleaguePicker"}, {"prompt", invite ? "Who should I invite?" : "Who do you mean?"},
              {"people", people}};
    if (invite) {
        card["multiSelect"] = true;
        card["allowEmailEntry"] = true;
    }
    return card;
}

// Practices nearest first from the member's own practice (the first seeded
// one when the member has none with a place).
Json cardPracticePicker(Store& store, const std::string& member) {
    const auto& practices = store.part<PracticeStore>();
    const StoredPractice* home = nullptr;
    for (const auto& m : store.part<OrganizationStore>().memberships)
        if (m.relationshipType && m.memberId == member && m.isCurrent)
            if (const auto* p = practices.practice(m.organizationId); p && p->latitude && p->longitude) {
                home = p;
                break;
            }
    for (const auto& p : practices.practices)
        if (!home && p.latitude && p.longitude) home = &p;
    auto distance = [&](const StoredPractice& p) -> std::optional<double> {
        if (!home || !p.latitude || !p.longitude) return std::nullopt;
        constexpr double kRad = 3.14159265358979323846 / 180.0;
        const double dLat = (*p.latitude - *home->latitude) * kRad, dLon = (*p.longitude - *home->longitude) * kRad;
        const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                         std::cos(*home->latitude * kRad) * std::cos(*p.latitude * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
        return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    };
    std::vector<std::pair<double, Json>> rows;
    for (const auto& p : practices.practices) {
        std::string address = p.address1;
        if (p.city) address += ", " + *p.city;
        if (p.state) address += ", " + *p.state;
        Json row{{"practiceId", p.id}, {"name", p.name}, {"address", address}};
        auto km = distance(p);
        if (km) row["distanceKm"] = std::round(*km * 100) / 100;
        rows.emplace_back(km.value_or(1e9), std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json list = Json::array();
    for (auto& [km, row] : rows) list.push_back(std::move(row));
    return Json{{"id", "root"}, {"component", "PracticePicker"}, {"prompt", "Which practice?"}, {"practices", list}};
}

// The member's saved availability as a ScheduleGrid: the component's data
// is camelCase, the store keeps the tool's snake_case arguments.
Json cardScheduleGrid(const Json& saved) {
    Json patterns = Json::array();
    for (const auto& p : saved.value("patterns", Json::array())) {
        // The card's schema asks for the day as text.
        const Json day = p.value("day_of_week", Json(nullptr));
        Json row{{"dayOfWeek", day.is_string() ? day : day.is_null() ? Json("") : Json(day.dump())},
                 {"startTime", p.value("start_time", "")},
                 {"endTime", p.value("end_time", "")}};
        if (p.contains("location_id") && p["location_id"].is_string()) {
            row["locationId"] = p["location_id"];
            if (p["location_id"] == demoId("location", "dana-practice")) row["locationName"] = "Reyes Family Dentistry";
        }
        patterns.push_back(std::move(row));
    }
    Json exceptions = Json::array();
    for (const auto& e : saved.value("exceptions", Json::array())) {
        Json row{{"date", e.value("date", "")}, {"kind", e.value("kind", "off")}};
        if (e.contains("start_time")) row["startTime"] = e["start_time"];
        if (e.contains("end_time")) row["endTime"] = e["end_time"];
        exceptions.push_back(std::move(row));
    }
    return Json{{"id", "root"},      {"component", "ScheduleGrid"}, {"weeks", saved.value("weeks", 1)},
                {"patterns", patterns}, {"exceptions", exceptions},    {"editable", true},
                {"submitTool", "set_my_availability"}};
}

// The member's credentials on file as a CredentialCard.
Json cardCredentials(const Json& saved) {
    Json credentials = Json::array();
    for (const auto& c : saved) {
        Json row{{"id", c.value("id", "")}, {"type", c.value("type", "cert")}, {"number", c.value("number", "")}};
        if (c.contains("state")) row["state"] = c["state"];
        if (c.contains("issued_at")) row["issuedAt"] = c["issued_at"];
        if (c.contains("expires_at")) row["expiresAt"] = c["expires_at"];
        row["status"] = c.value("status", "unverified");
        credentials.push_back(std::move(row));
    }
    return Json{{"id", "root"}, {"component", "CredentialCard"}, {"credentials", credentials}, {"addTool", "add_my_credential"}};
}

// A client's object member by reference (a copy of a deep value recurses),
// or an empty object.
const Json& interactionObjectOf(const Json& holder, const char* key) {
    static const Json kEmpty = Json::object();
    const auto it = holder.find(key);
    return it != holder.end() && it->is_object() ? *it : kEmpty;
}

std::string interactionTextOf(const Json& holder, const char* key) {
    const auto it = holder.find(key);
    return it != holder.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The interaction object a user turn carries, or none.
std::optional<Json> cardInteractionOf(const std::string& turn) {
    const auto outer = parseClientJson(turn);
    if (!outer || !outer->is_object()) return std::nullopt;
    const auto carried = outer->find("interaction");
    if (carried == outer->end() || !carried->is_string()) return std::nullopt;
    auto inner = parseClientJson(carried->get_ref<const std::string&>());
    if (!inner || !inner->is_object()) return std::nullopt;
    return inner;
}

}  // namespace

Script AssistantEngine::caseAnswer(Store& store, const std::string& member, const std::string& caseId,
                                   const std::string& lastTurn,
                                   const std::function<Json(Json)>& storePlan) const {
    const Json* post = store.part<PostStore>().find(caseId);
    const Json theCase = post ? *post : Json::object();
    const std::string turn = lowerAscii(lastTurn);
    std::string text;
    Script script;
    script.generalChat = false;
    // How many surfaces the conversation has had: each card gets a new id.
    static std::atomic<int> surfaces{0};
    auto surfaceId = [&](const char* kind) { return std::string(kind) + "-" + std::to_string(++surfaces); };

    if (auto interaction = cardInteractionOf(lastTurn)) {
        if (interaction->contains("action") && (*interaction)["action"].is_object()) {
            const Json& action = (*interaction)["action"];
            const std::string name = interactionTextOf(action, "name");
            if (name == "note.regenerate") {
                const std::string id = surfaceId("note");
                text = "Here is another draft.\n\n```json\n" +
                       Json::array({cardCreateSurface(id), cardUpdateComponents(id, Json::array({cardNoteEditor(theCase, 2)}))}).dump() +
                       "\n```\n";
            } else if (name == "referralNote.regenerate") {
                const Json& context = interactionObjectOf(action, "context");
                const auto card = rewrittenReferral(store, member, interactionTextOf(context, "subject"),
                                                    interactionTextOf(context, "body"));
                const std::string id = surfaceId(card.kind.c_str());
                text = card.intro + "\n" + cardCreateSurface(id).dump() + "\n" +
                       cardUpdateComponents(id, Json::array({card.component})).dump();
            } else if (name == "action.cancel") {
                text = "Understood, nothing was changed.";
            } else if (name.ends_with("Picker.select")) {
                std::string picked;
                const Json& context = interactionObjectOf(action, "context");
                for (const char* key : {"selectedIds", "emails"})
                    if (context.contains(key) && context[key].is_array())
                        for (const auto& id : context[key])
                            if (id.is_string()) picked += (picked.empty() ? "" : ", ") + id.get<std::string>();
                text = picked.empty() ? std::string("Nothing was picked.") : "You picked " + picked + ".";
                // A typed address becomes an invitation to confirm, previewed by the server.
                if (name == "colleaguePicker.select" && context.contains("emails") && context["emails"].is_array() &&
                    !context["emails"].empty() && context["emails"][0].is_string()) {
                    const std::string id = surfaceId("invite");
                    const Json card{{"id", "root"}, {"component", "ActionCard"}, {"tool", "invite_colleague"},
                                    {"arguments", {{"email", context["emails"][0]}}}};
                    text += "\n" + cardCreateSurface(id).dump() + "\n" + cardUpdateComponents(id, Json::array({card})).dump();
                }
            } else {
                text = "Noted.";
            }
        } else {
            text = "Sorry, that card did not show. Let me know what you need.";
        }
    } else if (auto work = workCardFor(store, member, caseId, turn)) {
        const std::string id = surfaceId(work->kind.c_str());
        text = work->intro;
        if (!work->component.is_null())
            text += "\n\n```json\n" +
                    Json::array({cardCreateSurface(id), cardUpdateComponents(id, Json::array({work->component}))}).dump() +
                    "\n```\n";
    } else if (hasWord(turn, "summar")) {
        const std::string id = surfaceId("summary");
        text = "Here is a summary of this case.\n\n```json\n" +
               Json::array({cardCreateSurface(id), cardUpdateComponents(id, Json::array({cardSummary(theCase)}))}).dump() +
               "\n```\n\nAsk me to draft a referral note next.";
    } else if (hasWord(turn, "draft") || hasWord(turn, "referral")) {
        const std::string id = surfaceId("note");
        text = "I drafted a referral note you can edit.\n<a2ui_message>" + cardCreateSurface(id).dump() + "</a2ui_message>\n" +
               cardUpdateComponents(id, Json::array({cardNoteEditor(theCase, 1)})).dump() + "\nSave it when it reads right.";
    } else if (hasWord(turn, "action card")) {
        const std::string id = surfaceId("action");
        const Json arguments{{"case_id", caseId}, {"summary", "Reviewed with Veska."}};
        Json card{{"id", "root"}, {"component", "ActionCard"}, {"tool", "save_summary_to_case"}, {"arguments", arguments}};
        // With a token the frame still asks the server; the words here are
        // not the server's and are never confirmed.
        if (hasWord(turn, "token")) {
            card["confirmationToken"] = issueToken(member, "save_summary_to_case", arguments);
            card["preview"] = Json{{"headline", "Written by the model"}};
        }
        text = "I can save a short summary to the case.\n" + cardCreateSurface(id).dump() + "\n" +
               cardUpdateComponents(id, Json::array({card})).dump();
    } else if (hasWord(turn, "which case") || hasWord(turn, "which space") || hasWord(turn, "which practice") ||
               hasWord(turn, "procedure code") || hasWord(turn, "colleague") || hasWord(turn, "invite")) {
        const bool cases = hasWord(turn, "which case"), spaces = hasWord(turn, "which space");
        const Json card = cases    ? cardCasePicker(store, member, settings_.deidVerified)
                          : spaces ? cardSpacePicker(store, member)
                          : hasWord(turn, "which practice") ? cardPracticePicker(store, member)
                          : hasWord(turn, "procedure code") ? cardCdtCodePicker(store)
                                                            : cardColleaguePicker(store, member, hasWord(turn, "invite"));
        const std::string id = surfaceId(cases ? "cases" : spaces ? "spaces" : "choice");
        text = "Pick from the list below.\n" + cardCreateSurface(id).dump() + "\n" +
               cardUpdateComponents(id, Json::array({card})).dump();
    } else if (hasWord(turn, "new case")) {
        const std::string id = surfaceId("form");
        text = "Fill in the new case and I will set it up.\n" + cardCreateSurface(id).dump() + "\n" +
               cardUpdateComponents(id, Json::array({cardNewCaseForm(store)})).dump();
    } else if (hasWord(turn, "export card") || hasWord(turn, "as an image")) {
        const std::string id = surfaceId("export");
        text = "Here is how the case card would look.\n" + cardCreateSurface(id).dump() + "\n" +
               cardUpdateComponents(id, Json::array({cardExportPreview(store, theCase, caseId, settings_.deidVerified)})).dump();
    } else if (hasWord(turn, "before and after") || hasWord(turn, "compare")) {
        const std::string id = surfaceId("compare");
        text = "Here are the two photos side by side.\n" + cardCreateSurface(id).dump() + "\n" +
               cardUpdateComponents(id, Json::array({cardBeforeAfter(store, caseId, settings_.deidVerified)})).dump();
    } else if (hasWord(turn, "tidy the title") || hasWord(turn, "procedures checklist")) {
        const bool diff = hasWord(turn, "tidy the title");
        const std::string id = surfaceId(diff ? "diff" : "checklist");
        const Json card = diff ? cardCaseEdit(theCase, caseId) : cardProcedureChecklist(store, caseId);
        text = std::string(diff ? "Here is the change I would make." : "Tick the procedures this case shows.") + "\n" +
               cardCreateSurface(id).dump() + "\n" + cardUpdateComponents(id, Json::array({card})).dump();
    } else if (hasWord(turn, "stepper") && storePlan) {
        Json plan{{"plan_id", ""}, {"title", "Share and note your case"}, {"mode", "per_step_confirm"},
                  {"status", "active"}, {"cursor", 0}, {"rounds_used", 0}, {"round_limit", 3},
                  {"steps", Json::array({{{"key", "share"}, {"label", "Share to the Endodontics Forum"}, {"tool", "share_case_to_space"}, {"state", "awaiting_confirm"}},
                                         {{"key", "note"}, {"label", "Save a summary to the case"}, {"tool", "save_summary_to_case"}, {"state", "pending"}}})},
                  {"case_id", caseId}};
        Json stored = storePlan(plan);
        script.steps.push_back({ScriptStep::Kind::plan, "", stored});
        const std::string id = surfaceId("plan");
        Json stepper{{"id", "root"}, {"component", "PlanStepper"}, {"title", stored.value("title", "")},
                     {"steps", stored["steps"]}, {"mode", stored.value("mode", "per_step_confirm")}};
        text = "Here is the plan.\n```\n" +
               Json::array({cardCreateSurface(id), cardUpdateComponents(id, Json::array({stepper}))}).dump() + "\n```";
    } else if (hasWord(turn, "schedule") || hasWord(turn, "availability")) {
        const std::string id = surfaceId("schedule");
        const auto& saved = store.part<AssistantStore>().availability;
        const Json mine = saved.contains(member) ? saved.at(member) : Json{{"weeks", 1}, {"patterns", Json::array()}, {"exceptions", Json::array()}};
        text = "Here is your availability as I have it. Change what you need, then review it.\n\n```json\n" +
               Json::array({cardCreateSurface(id), cardUpdateComponents(id, Json::array({cardScheduleGrid(mine)}))}).dump() +
               "\n```\n";
    } else if (hasWord(turn, "credential") || hasWord(turn, "licen")) {
        const std::string id = surfaceId("credentials");
        const auto& saved = store.part<AssistantStore>().credentials;
        const Json mine = saved.contains(member) ? saved.at(member) : Json::array();
        text = "Here are the credentials on your profile.\n\n```json\n" +
               Json::array({cardCreateSurface(id), cardUpdateComponents(id, Json::array({cardCredentials(mine)}))}).dump() +
               "\n```\n";
    } else if (hasWord(turn, "unknown component")) {
        const std::string id = surfaceId("odd");
        text = "Here is something new.\n" + cardCreateSurface(id).dump() +
               cardUpdateComponents(id, Json::array({Json{{"id", "root"}, {"component", "HologramViewer"}}})).dump();
    } else if (hasWord(turn, "invalid")) {
        const std::string id = surfaceId("bad");
        text = "A note without a body.\n" + cardCreateSurface(id).dump() +
               cardUpdateComponents(id, Json::array({Json{{"id", "root"}, {"component", "DraftNoteEditor"}, {"title", 7}}})).dump();
    } else {
        Script plain = answer(store, member, lastTurn, "", false);
        // A plan the client is shown is one it can advance: the server keeps it.
        if (storePlan)
            for (auto& step : plain.steps)
                if (step.kind == ScriptStep::Kind::plan) step.data = storePlan(step.data);
        return plain;
    }
    for (auto& d : deltas(text, settings_.chunk)) script.steps.push_back({ScriptStep::Kind::token, d, {}});
    return script;
}

}  // namespace quorvane::devserver
