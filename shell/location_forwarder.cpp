#include "shell/location_forwarder.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"
#include "embedding/native/messenger.h"
#include "embedding/native/method_channel.h"

namespace shell {

namespace {

constexpr guint kRetryMs = 100;
// The application takes its first location once its start-up mounted the
// pages; one it has not taken in this long is dropped.
constexpr int kMaxTries = 300;

}  // namespace

struct LocationForwarder::State : std::enable_shared_from_this<State> {
    std::weak_ptr<embedding::Messenger> messenger;
    std::deque<std::string> waiting;
    bool sending = false;
    int tries = 0;
    guint retry = 0;

    ~State() {
        if (retry) g_source_remove(retry);
    }

    void later() {
        if (retry) return;
        auto* weak = new std::weak_ptr<State>(weak_from_this());
        retry = g_timeout_add_full(
            G_PRIORITY_DEFAULT, kRetryMs,
            [](gpointer p) -> gboolean {
                if (auto self = static_cast<std::weak_ptr<State>*>(p)->lock()) {
                    self->retry = 0;
                    self->send();
                }
                return G_SOURCE_REMOVE;
            },
            weak, [](gpointer p) { delete static_cast<std::weak_ptr<State>*>(p); });
    }

    void send() {
        if (sending || waiting.empty()) return;
        auto target = messenger.lock();
        if (!target) return;
        sending = true;
        embedding::MethodChannel channel(target, embedding::channels::kNavigation);
        std::weak_ptr<State> weak = weak_from_this();
        channel.invokeMethod("pushRouteInformation", embedding::Json{{"location", waiting.front()}},
                             [weak](embedding::MethodChannel::Answer answer) {
                                 if (auto self = weak.lock()) self->answered(answer);
                             });
    }

    void answered(const embedding::MethodChannel::Answer& answer) {
        sending = false;
        if (waiting.empty()) return;
        const bool taken = answer.handled && answer.ok && answer.value && answer.value->is_boolean() &&
                           answer.value->get<bool>();
        if (!taken && messenger.lock() && ++tries < kMaxTries) {
            // Not listening yet, or no page there to take it yet.
            later();
            return;
        }
        if (!taken) g_printerr("[shell] the application did not take the location %s\n", waiting.front().c_str());
        waiting.pop_front();
        tries = 0;
        send();
    }
};

LocationForwarder::LocationForwarder() : state_(std::make_shared<State>()) {}

LocationForwarder::~LocationForwarder() = default;

void LocationForwarder::attach(const std::shared_ptr<embedding::Messenger>& messenger) {
    state_->messenger = messenger;
    state_->send();
}

void LocationForwarder::push(std::string location) {
    state_->waiting.push_back(std::move(location));
    state_->send();
}

}  // namespace shell
