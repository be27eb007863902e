#include "platform/sentry/dsn.h"

#include <cctype>

namespace platform::sentry {
namespace {

bool allOf(const std::string& s, bool (*pred)(unsigned char)) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!pred(c)) return false;
    return true;
}

bool keyChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; }
bool hostChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '[' || c == ']' || c == ':'; }
bool digit(unsigned char c) { return std::isdigit(c) != 0; }
bool pathChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '/'; }

}  // namespace

std::optional<Dsn> Dsn::parse(const std::string& text) {
    Dsn d;
    auto sep = text.find("://");
    if (sep == std::string::npos) return std::nullopt;
    d.scheme = text.substr(0, sep);
    if (d.scheme != "https" && d.scheme != "http") return std::nullopt;
    std::string rest = text.substr(sep + 3);
    auto at = rest.find('@');
    if (at == std::string::npos) return std::nullopt;
    std::string userInfo = rest.substr(0, at);
    // "key:secret" is an old form; the secret is never used.
    d.publicKey = userInfo.substr(0, userInfo.find(':'));
    if (!allOf(d.publicKey, keyChar)) return std::nullopt;
    rest = rest.substr(at + 1);
    auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string hostPort = rest.substr(0, slash);
    std::string pathAndProject = rest.substr(slash + 1);
    while (!pathAndProject.empty() && pathAndProject.back() == '/') pathAndProject.pop_back();
    auto lastSlash = pathAndProject.rfind('/');
    if (lastSlash == std::string::npos) {
        d.projectId = pathAndProject;
    } else {
        d.path = pathAndProject.substr(0, lastSlash);
        d.projectId = pathAndProject.substr(lastSlash + 1);
        if (!allOf(d.path, pathChar)) return std::nullopt;
    }
    if (!allOf(d.projectId, digit)) return std::nullopt;
    // Port: after the last ':' outside an IPv6 literal.
    auto close = hostPort.rfind(']');
    auto colon = hostPort.rfind(':');
    if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
        std::string port = hostPort.substr(colon + 1);
        if (!allOf(port, digit) || port.size() > 5) return std::nullopt;
        int p = std::stoi(port);
        if (p <= 0 || p > 65535) return std::nullopt;
        d.port = p;
        hostPort = hostPort.substr(0, colon);
    }
    if (!allOf(hostPort, hostChar)) return std::nullopt;
    d.host = hostPort;
    return d;
}

std::string Dsn::envelopeUrl() const {
    std::string url = scheme + "://" + host;
    if (port) url += ":" + std::to_string(*port);
    url += "/";
    if (!path.empty()) url += path + "/";
    url += "api/" + projectId + "/envelope/";
    return url;
}

std::string Dsn::authHeader(const std::string& client) const {
    return "Sentry sentry_version=7, sentry_client=" + client + ", sentry_key=" + publicKey;
}

}  // namespace platform::sentry
