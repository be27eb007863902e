#pragma once
// A small request router for the local backend: routes with ":name" path
// segments, JSON answers, one error shape, and the access policy of each
// route checked before its handler. Fixed segments win over ":name" ones
// whatever the order the routes were added in; a route that repeats or
// shadows another is refused when it is added. Free of the HTTP library so
// that the areas only deal with requests and replies.
#include "devserver/server/access.h"
#include "devserver/server/client_json.h"
#include "devserver/server/faults.h"
#include "devserver/server/server_stream.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::devserver {

class StreamSlots;

// How the server undoes a request whose handler throws.
enum class Undo {
    nothing,   // the route only reads
    recorded,  // from the store's undo log, which the parts and the sessions fill
};

struct ApiRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;
    std::optional<std::string> authorization;  // the Authorization header, when sent
    std::string body;
    // Other request headers, names in lower case (the storage listener's
    // checks of what a signed PUT sends).
    std::map<std::string, std::string> headers;

    // Filled by the router.
    std::map<std::string, std::string> pathParams;
    std::string memberId;  // the acting member, on routes that are not open
    // A test's hold on this answer (FaultPlan::delayNext), kept by the
    // server outside the store's lock before the answer leaves.
    std::chrono::milliseconds replyDelay{0};
    // On a route added with addOutsideLock: runs `work` under the store's
    // lock, undone as `undo` says when it throws. Filled by the server.
    std::function<void(Undo undo, const std::function<void()>& work)> underLock;

    std::string param(const std::string& name) const;
    std::optional<std::string> queryValue(const std::string& name) const;
    // The token of an "Authorization: Bearer <token>" header.
    std::optional<std::string> bearerToken() const;
    // Whether the acting member may read the resource, by the read rule of
    // its kind (a list leaves out what this refuses).
    bool mayRead(std::string_view resource, std::string_view id) const;
    // The same as the gate answers it: allowed, forbidden or noSuchResource.
    AccessOutcome readOutcome(std::string_view resource, std::string_view id) const;
    // `work` under the store's lock where the server runs the handler
    // without it (underLock), else at once.
    void locked(Undo undo, const std::function<void()>& work) const {
        if (underLock) underLock(undo, work);
        else work();
    }

    const AccessGate* gate = nullptr;  // filled by the router
};

struct ApiReply {
    int status = 200;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, std::string>> headers;
    // Set: the answer is this stream of server-sent events (200,
    // text/event-stream), sent as the area writes it.
    std::shared_ptr<SseStream> events;
    // The slots the stream's kind is counted in; null: the server's own
    // for event streams.
    StreamSlots* eventSlots = nullptr;
    // Set: the connection is closed without an answer, as a network that
    // loses the request would leave the client.
    bool hangUp = false;
};

// The token of an "Authorization: Bearer <token>" header value.
std::optional<std::string> bearerTokenOf(const std::optional<std::string>& authorization);

ApiReply jsonReply(nlohmann::ordered_json body, int status = 200);
// A JSON answer with an ETag; the same ETag sent back (If-None-Match) gets
// 304 without a body.
ApiReply jsonReplyWithEtag(const ApiRequest& request, nlohmann::ordered_json body);
// A stream of server-sent events; the handler hands `stream` to whatever
// writes it before it returns. A kind of stream with limits of its own
// names its `slots` (the area's, living as long as the area); every kind
// counts towards the server's total of event streams as well.
ApiReply eventStreamReply(std::shared_ptr<SseStream> stream, StreamSlots* slots = nullptr);
// Every error answer has the body {"error": code, "message": text}.
ApiReply errorReply(int status, std::string code, std::string message);
ApiReply invalidRequest(std::string message);
ApiReply notFound(std::string message = "Not found.");
ApiReply forbidden(std::string message = "You may not do that.");
// 422 "possible_phi": the text of `field` may identify a patient.
ApiReply possiblePhi(std::string field, std::string message);

// The request body as a JSON object. Anything else (empty, malformed, an
// array, nested deeper than kMaxBodyDepth) fills `error` with a 400 answer
// and gives nullopt.
std::optional<nlohmann::ordered_json> readJsonObject(const ApiRequest& request, ApiReply& error);
// A text member of a body read that way; nullopt when absent or not text.
std::optional<std::string> bodyText(const nlohmann::ordered_json& body, const char* key);

// 400 "invalid_request" naming the field: {"error", "message", "field"}.
ApiReply invalidField(const std::string& field, const std::string& message);

// What a text field holds, which sets its length limit and whether it may
// hold control characters (free text keeps its line breaks).
enum class FieldKind {
    id,        // an id, a code, a token, a key
    name,      // a person's, place's or group's name, a city
    title,     // a title, a subject, a label
    freeText,  // a description, a message, a note
};
inline constexpr std::size_t kMaxIdLength = 200;
inline constexpr std::size_t kMaxNameLength = 200;
inline constexpr std::size_t kMaxTitleLength = 500;
inline constexpr std::size_t kMaxFreeTextLength = 100000;
std::size_t maxLengthOf(FieldKind kind);
// Why `text` cannot be a field of that kind ("is longer than 200
// characters.", "must not hold control characters."), or nullopt: for the
// areas that read a field without BodyFields.
std::optional<std::string> textKindFault(std::string_view text, FieldKind kind);

// The fields of a JSON body, each read with its type (and range) checked:
// a field that is there with the wrong type is a fault, kept as a 400 that
// names it; absent and null fields read as nullopt. Read every field, then
// look at ok() once:
//   BodyFields fields(*body);
//   auto kind = fields.text("followType", FieldKind::id);
//   auto published = fields.flag("published");
//   if (!fields.ok()) return fields.refusal();
// A nested object is read the same way through object() or objects(), and
// its faults name the field by its path ("messages[0].role").
class BodyFields {
public:
    explicit BodyFields(const nlohmann::ordered_json& body)
        : body_(body), fault_(std::make_shared<std::optional<ApiReply>>()) {}

    std::optional<std::string> text(const char* key, FieldKind kind);
    // Text that must be there and not empty.
    std::string requiredText(const char* key, FieldKind kind);
    // The same with a lower length limit than the kind's.
    std::optional<std::string> text(const char* key, FieldKind kind, std::size_t maxLength);
    std::string requiredText(const char* key, FieldKind kind, std::size_t maxLength);
    // Free text of at most `maxLength` bytes.
    std::optional<std::string> text(const char* key, std::size_t maxLength = kMaxFreeTextLength);
    std::string requiredText(const char* key, std::size_t maxLength = kMaxFreeTextLength);
    std::optional<bool> flag(const char* key);
    std::optional<std::int64_t> whole(const char* key, std::int64_t low, std::int64_t high);
    std::optional<std::vector<std::string>> texts(const char* key, std::size_t maxItems,
                                                  FieldKind kind = FieldKind::freeText);
    // The object field `key`, whose own fields are read through what this
    // gives; nullopt when absent, null or not an object (a fault).
    std::optional<BodyFields> object(const char* key);
    // The list field `key` of at most `maxItems` objects, each read so.
    std::optional<std::vector<BodyFields>> objects(const char* key, std::size_t maxItems);

    // The value these fields are read from.
    const nlohmann::ordered_json& value() const { return body_; }
    bool ok() const { return !*fault_; }
    const ApiReply& refusal() const { return **fault_; }

private:
    BodyFields(const nlohmann::ordered_json& body, std::string path, std::shared_ptr<std::optional<ApiReply>> fault)
        : body_(body), path_(std::move(path)), fault_(std::move(fault)) {}
    const nlohmann::ordered_json* find(const char* key) const;
    std::string pathOf(const char* key) const;
    void fail(const char* key, const std::string& message);
    std::string required(const char* key, bool present, std::optional<std::string> value);
    std::optional<std::string> checkedText(const char* key, std::size_t maxLength, std::optional<FieldKind> kind);

    const nlohmann::ordered_json& body_;
    std::string path_;  // where this object sits in the body, "" at the top
    // The first fault, shared with the nested objects' fields.
    std::shared_ptr<std::optional<ApiReply>> fault_;
};

// The answer to a refused access check: 401 "invalid_token" with a
// WWW-Authenticate challenge, 403 "forbidden" or 404 "not_found".
ApiReply accessDenied(AccessOutcome outcome);

struct RouteInfo {
    std::string method;
    std::string pattern;
    std::string area;
    Access access;
    bool readsOnly = false;  // a GET, or a POST that only looks things up
    bool outsideLock = false;  // takes the store's lock itself (request.underLock)
};

class Router {
    struct Route;

public:
    using Handler = std::function<ApiReply(ApiRequest&)>;

    // The route that answers a method and path, looked up once: the server
    // needs its undo kind before it takes the store's lock, and the dispatch
    // under the lock then does not look again.
    struct Resolved {
        Undo undo = Undo::recorded;
        // The handler takes the store's lock itself, through request.underLock.
        bool outsideLock = false;
        // The answering route's pattern; empty for none.
        std::string pattern() const;

    private:
        friend class Router;
        const Route* route = nullptr;
        bool pathKnown = false;
        std::map<std::string, std::string> params;
    };

    explicit Router(const AccessGate& gate) : gate_(gate) {}

    // The area whose routes are added next, named in conflict messages.
    void setArea(std::string area) { area_ = std::move(area); }
    // Throws std::logic_error for a malformed pattern, a route that repeats
    // or shadows one already added (same method, same fixed segments, ":name"
    // segments in the same places), and a policy naming a parameter the
    // pattern lacks.
    void add(std::string method, std::string pattern, Access access, Handler handler);
    // A route that changes nothing whatever its method (a batch lookup sent
    // as POST): the server runs it without recording a write to undo.
    void addReading(std::string method, std::string pattern, Access access, Handler handler);
    // An open route whose handler does slow work that needs no store (a
    // password's hash) without the store's lock, and takes it through
    // request.underLock for what does.
    void addOutsideLock(std::string method, std::string pattern, Access access, Handler handler);
    // Throws std::logic_error when a route needs roles that no area
    // resolves, or a read rule that no area gives.
    void checkPolicies(const AccessGate& gate) const;

    // Unknown paths answer 404, known paths with another method 405, refused
    // access 401, 403 or 404 before the handler runs.
    ApiReply dispatch(ApiRequest& request) const;
    Resolved resolve(const std::string& method, const std::string& path) const;
    // `resolved` must come from resolve() with the request's method and path.
    ApiReply dispatch(ApiRequest& request, Resolved resolved) const;
    // True when the route that would answer only reads: every GET, and the
    // routes added with addReading.
    bool readsOnly(const std::string& method, const std::string& path) const;
    // How the route that would answer is undone; an unknown route answers
    // without a handler but is undone as a write all the same.
    Undo undoOf(const std::string& method, const std::string& path) const;

    std::vector<RouteInfo> routes() const;

    // Faults a test set; consulted once access is granted, before the
    // handler runs. None: every answer is the handler's.
    void setFaults(FaultPlan* faults) { faults_ = faults; }

private:
    struct Route {
        RouteInfo info;
        std::vector<std::string> segments;
        Handler handler;
    };
    // The route that answers `method` on `segments`, most specific first;
    // `pathKnown` tells whether any method is routed there.
    const Route* find(const std::string& method, const std::vector<std::string>& segments,
                      std::map<std::string, std::string>& params, bool& pathKnown) const;
    static std::vector<std::string> split(std::string_view path);
    static bool isParam(const std::string& segment) { return !segment.empty() && segment.front() == ':'; }
    static bool matches(const Route& route, const std::vector<std::string>& segments);
    static std::map<std::string, std::string> paramsOf(const Route& route, const std::vector<std::string>& segments);
    static Undo undoOf(const Route* route);
    // True when `a` wins over `b` for a path both match: at the first place
    // where they differ, `a` has the fixed segment.
    static bool moreSpecific(const Route& a, const Route& b);

    const AccessGate& gate_;
    FaultPlan* faults_ = nullptr;
    std::string area_;
    std::vector<Route> routes_;
};

}  // namespace quorvane::devserver
