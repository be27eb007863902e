#pragma once
// Hears every change of a router's page stack.
#include <string>

namespace platform {

// One page of the stack as observers see it.
struct PageInfo {
    std::string name;      // the route's name, may be empty
    std::string location;  // the page's location with query
    std::string fullPath;  // the route's pattern
    std::string pageKey;
    bool imperative = false;  // pushed rather than reached by going
};

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    // `previous` is the page below, or null.
    virtual void didPush(const PageInfo& /*route*/, const PageInfo* /*previous*/) {}
    // `previous` is the page that is now on top, or null.
    virtual void didPop(const PageInfo& /*route*/, const PageInfo* /*previous*/) {}
    virtual void didReplace(const PageInfo& /*newRoute*/, const PageInfo& /*oldRoute*/) {}
    // A page taken out of the stack by going elsewhere.
    virtual void didRemove(const PageInfo& /*route*/, const PageInfo* /*previous*/) {}
};

}  // namespace platform
