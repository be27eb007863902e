#pragma once
// A small request router for the local backend: routes with ":name" path
// segments, JSON answers, one error shape, and the bearer check for routes
// that need a signed-in member. Free of the HTTP library so that the areas
// only deal with requests and replies.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::devserver {

struct ApiRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> query;
    std::optional<std::string> authorization;  // the Authorization header, when sent
    std::string body;

    // Filled by the router.
    std::map<std::string, std::string> pathParams;
    std::string memberId;  // the acting member, on routes that need one

    std::string param(const std::string& name) const;
    std::optional<std::string> queryValue(const std::string& name) const;
    // The token of an "Authorization: Bearer <token>" header.
    std::optional<std::string> bearerToken() const;
};

struct ApiReply {
    int status = 200;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    std::vector<std::pair<std::string, std::string>> headers;
};

ApiReply jsonReply(nlohmann::ordered_json body, int status = 200);
// Every error answer has the body {"error": code, "message": text}.
ApiReply errorReply(int status, std::string code, std::string message);
ApiReply invalidRequest(std::string message);
ApiReply notFound(std::string message = "Not found.");
ApiReply forbidden(std::string message = "You may not do that.");

// The request body as a JSON object. Anything else (empty, malformed, an
// array) fills `error` with a 400 answer and gives nullopt.
std::optional<nlohmann::ordered_json> readJsonObject(const ApiRequest& request, ApiReply& error);

enum class Access {
    open,    // no credentials needed
    member,  // a valid bearer token of an existing member
};

class Router {
public:
    using Handler = std::function<ApiReply(ApiRequest&)>;
    // Answers the member id a bearer token stands for, or nullopt.
    using Authenticator = std::function<std::optional<std::string>(std::string_view token)>;

    void setAuthenticator(Authenticator authenticator) { authenticate_ = std::move(authenticator); }
    void add(std::string method, std::string pattern, Access access, Handler handler);

    // Unknown paths answer 404, known paths with another method 405, member
    // routes without a valid token 401.
    ApiReply dispatch(ApiRequest& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;
        Access access;
        Handler handler;
    };
    static std::vector<std::string> split(std::string_view path);
    static bool match(const Route& route, const std::vector<std::string>& segments,
                      std::map<std::string, std::string>& params);

    std::vector<Route> routes_;
    Authenticator authenticate_;
};

}  // namespace quorvane::devserver
