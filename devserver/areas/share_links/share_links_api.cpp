#include "devserver/areas/share_links/share_links_api.h"

#include <algorithm>
#include <cctype>

#include "devserver/areas/postable/demo_posts.h"
#include "devserver/server/crypto.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

// The visitors' events kept, the oldest dropped first: the route is open.
constexpr std::size_t kKeptEvents = 1000;
// The demo member's code, which the seeded landing and links carry.
constexpr const char* kDemoReferralCode = "danarey3s0";

// The failures of the public routes: {"error": {"code", "message"}}.
ApiReply publicError(int status, const char* code, const char* message) {
    return jsonReply(Json{{"error", {{"code", code}, {"message", message}}}}, status);
}

std::string recordText(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool wellFormedShortId(const std::string& id) {
    if (id.size() < 3 || id.size() > 16) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string sharerName(const Json& record) {
    std::string first = recordText(record, "preferredFirstName");
    if (first.empty()) first = recordText(record, "firstName");
    const std::string last = recordText(record, "lastName");
    return first.empty() ? last : last.empty() ? first : first + " " + last;
}

}  // namespace

// "generalDentist" reads "General dentist".
std::string specialtyWords(const std::string& code) {
    std::string out;
    for (char c : code) {
        if (c >= 'A' && c <= 'Z') {
            out += ' ';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

bool wellFormedReferralCode(const std::string& code) {
    return code.size() == 10 && std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

std::optional<std::string> referralCodeHolder(const ShareLinkStore& store, const std::string& code) {
    for (const auto& [member, held] : store.codes)
        if (held == code) return member;
    return std::nullopt;
}

std::string referralCodeOf(ShareLinkStore& store, const std::string& memberId) {
    if (auto it = store.codes.find(memberId); it != store.codes.end()) return it->second;
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string code;
    do {
        code.clear();
        // 36 does not divide 256: a byte of 252 or more is drawn again.
        while (code.size() < 10) {
            for (unsigned char byte : randomBytes(16)) {
                if (byte >= 252 || code.size() == 10) continue;
                code += kAlphabet[byte % 36];
            }
        }
    } while (referralCodeHolder(store, code));
    store.codes.set(memberId, code);
    return code;
}

ShareLinksApi::ShareLinksApi(AreaContext& context)
    : links_(context.store.part<ShareLinkStore>()),
      members_(context.store.part<MemberStore>()),
      posts_(context.store.part<PostStore>()),
      clock_(context.clock) {}

// The demo member holds a known code and has shared the timeline case, so
// its short link opens on a landing that carries her code.
void ShareLinksApi::seed(const SeedOptions&) {
    const std::string demo = seededMemberId(members_, kDemoMemberName);
    links_.codes.set(demo, kDemoReferralCode);
    links_.sharers.set(demoPost("timeline-case").shortId, demo);
}

void ShareLinksApi::addRoutes(Router& router) {
    router.add("POST", "/users/me/share-links", Access::readerOf("post", "postableId").fromBody(), [this](ApiRequest& r) { return mint(r); });
    router.add("GET", "/public/share/c/:shortId", Access::open(), [this](ApiRequest& r) { return landing(r); });
    router.add("POST", "/public/share/events", Access::open(), [this](ApiRequest& r) { return event(r); });
}

const Json* ShareLinksApi::publishedCase(const char* key, const std::string& value) const {
    for (const Json& post : posts_.posts) {
        if (recordText(post, key) != value || recordText(post, "postableType") != "case") continue;
        if (!post.value("published", false) || posts_.deleted.contains(recordText(post, "id"))) return nullptr;
        return &post;
    }
    return nullptr;
}

ApiReply ShareLinksApi::mint(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string postId = fields.requiredText("postableId", FieldKind::id);
    const auto surface = fields.text("surface", FieldKind::id, 40);
    if (!fields.ok()) return fields.refusal();
    const Json* post = publishedCase("id", postId);
    const std::string shortId = post ? recordText(*post, "shortId") : std::string();
    if (!post || !wellFormedShortId(shortId)) return notFound("No published case with a short link has that id.");
    const std::string code = referralCodeOf(links_, request.memberId);
    if (links_.sharers.find(shortId) == links_.sharers.end()) links_.sharers.set(shortId, request.memberId);
    return jsonReply(Json{{"url", std::string(kShareLinkOrigin) + "/c/" + shortId + "?r=" + code}}, 201);
}

// "r", when it is a code, stands for the sharer's: the link it came with
// names whose referral the visit is.
ApiReply ShareLinksApi::landing(const ApiRequest& request) const {
    const std::string shortId = request.param("shortId");
    if (!wellFormedShortId(shortId)) return publicError(400, "short_id_malformed", "That is not a case link.");
    const auto sharer = links_.sharers.find(shortId);
    const Json* post = publishedCase("shortId", shortId);
    if (sharer == links_.sharers.end() || !post) return publicError(404, "not_found", "No landing for that link.");
    Json out{{"card", {{"title", recordText(*post, "title")}, {"description", recordText(*post, "description")}}}};
    std::string code;
    if (auto it = links_.codes.find(sharer->second); it != links_.codes.end()) code = it->second;
    if (auto record = members_.record(sharer->second)) {
        Json who{{"displayName", sharerName(*record)}};
        if (const std::string specialty = recordText(*record, "displaySpecialty"); !specialty.empty())
            who["specialty"] = specialtyWords(specialty);
        out["sharer"] = std::move(who);
    }
    const std::string given = request.queryValue("r").value_or("");
    if (wellFormedReferralCode(given)) code = given;
    if (!code.empty()) out["referralCode"] = code;
    return jsonReply(out);
}

ApiReply ShareLinksApi::event(const ApiRequest& request) {
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string name = fields.requiredText("event", FieldKind::id, 64);
    const std::string code = fields.requiredText("code", FieldKind::id, 40);
    if (!fields.ok()) return fields.refusal();
    if (name != "share_link_apply_started")
        return invalidField("event", "\"event\" must be share_link_apply_started.");
    if (!wellFormedReferralCode(code)) return invalidField("code", "\"code\" must be ten lower-case letters or digits.");
    if (links_.events.size() >= kKeptEvents) links_.events.erase(0);
    links_.events.push_back(Json{{"event", name}, {"code", code}, {"at", utcTimestamp(clock_())}});
    return jsonReply(Json{{"recorded", true}}, 202);
}

ShareEventsControlsArea::ShareEventsControlsArea(AreaContext& context)
    : links_(context.store.part<ShareLinkStore>()) {}

void ShareEventsControlsArea::addRoutes(Router& router) {
    router.add("GET", "/test/share/events", Access::open(), [this](ApiRequest&) {
        Json events = Json::array();
        for (const Json& e : links_.events) events.push_back(e);
        return jsonReply(Json{{"events", events}});
    });
}

}  // namespace quorvane::devserver
