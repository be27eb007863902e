#pragma once
// Hands locations to the application over its navigation channel, in the
// order they came, each once the application takes it: a location given
// before the application listens waits for it.
#include <deque>
#include <memory>
#include <string>

namespace embedding {
class Messenger;
}

namespace shell {

class LocationForwarder {
public:
    LocationForwarder();
    ~LocationForwarder();
    LocationForwarder(const LocationForwarder&) = delete;
    LocationForwarder& operator=(const LocationForwarder&) = delete;

    // The view's messenger; locations waiting for it go now.
    void attach(const std::shared_ptr<embedding::Messenger>& messenger);
    void push(std::string location);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace shell
