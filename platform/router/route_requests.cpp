#include "platform/router/route_requests.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Entry {
    std::uint64_t id;
    RouteRequests::Observer observer;
};

std::vector<Entry>& observers() {
    static std::vector<Entry> all;
    return all;
}

}  // namespace

RouteRequest RouteRequest::fromLocation(const std::string& location) {
    RouteRequest r;
    std::string rest = location;
    if (auto hash = rest.find('#'); hash != std::string::npos) {
        r.fragment = rest.substr(hash + 1);
        rest.erase(hash);
    }
    if (auto mark = rest.find('?'); mark != std::string::npos) {
        r.query = rest.substr(mark + 1);
        rest.erase(mark);
    }
    r.path = rest;
    return r;
}

std::string RouteRequest::location() const {
    std::string out = path.empty() ? "/" : path;
    if (!query.empty()) out += "?" + query;
    if (!fragment.empty()) out += "#" + fragment;
    return out;
}

BackDispatcher::Registration RouteRequests::addObserver(Observer observer) {
    static std::uint64_t nextId = 1;
    const std::uint64_t id = nextId++;
    observers().push_back({id, std::move(observer)});
    return BackDispatcher::Registration([id] { std::erase_if(observers(), [id](const Entry& e) { return e.id == id; }); });
}

bool RouteRequests::dispatch(const RouteRequest& request) {
    // A copy: an observer may register or leave while it runs.
    const std::vector<Entry> current = observers();
    for (const Entry& e : current)
        if (e.observer && e.observer(request)) return true;
    return false;
}

std::size_t RouteRequests::observerCount() { return observers().size(); }

}  // namespace platform
