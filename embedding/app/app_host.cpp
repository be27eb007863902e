#include "embedding/app/app_host.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "embedding/app/binary_messenger.h"
#include "platform/async/glib_event_loop.h"
#include "platform/ui/frame_clock_binding.h"

namespace embedding {
namespace {

AppHost* gHost = nullptr;

// Answers a native message once; unanswered, it answers "not handled".
struct PendingResponse {
    PendingResponse(const QvEntryArgs* a, QvResponse* r) : abi(a), response(r) {}
    PendingResponse(const PendingResponse&) = delete;
    PendingResponse& operator=(const PendingResponse&) = delete;
    const QvEntryArgs* abi;
    QvResponse* response;
    bool done = false;
    void answer(const std::optional<std::string>& data) {
        if (done) return;
        done = true;
        if (data)
            abi->respond(abi->messenger, response, data->data(), data->size());
        else
            abi->respond(abi->messenger, response, nullptr, 0);
    }
    ~PendingResponse() { answer(std::nullopt); }
};

class AbiMessenger final : public BinaryMessenger {
public:
    AbiMessenger(const QvEntryArgs* abi, platform::EventLoop& loop) : abi_(abi), loop_(loop) {}

    void send(const std::string& channel, const std::string& message, Reply reply) override {
        struct Pending {
            platform::EventLoop* loop;
            Reply reply;
        };
        auto* pending = new Pending{&loop_, std::move(reply)};
        abi_->send(abi_->messenger, channel.c_str(), message.data(), message.size(),
                   [](const char* data, size_t size, void* user) {
                       std::unique_ptr<Pending> p(static_cast<Pending*>(user));
                       std::optional<std::string> answer;
                       if (data) answer.emplace(data, size);
                       if (!p->reply) return;
                       p->loop->post([reply = std::move(p->reply), answer = std::move(answer)]() { reply(answer); });
                   },
                   pending);
    }

    void setMessageHandler(const std::string& channel, Handler handler) override {
        if (!handler) {
            abi_->set_handler(abi_->messenger, channel.c_str(), nullptr, nullptr, nullptr);
            return;
        }
        struct Installed {
            const QvEntryArgs* abi;
            platform::EventLoop* loop;
            Handler handler;
        };
        auto* installed = new Installed{abi_, &loop_, std::move(handler)};
        abi_->set_handler(
            abi_->messenger, channel.c_str(),
            [](const char* data, size_t size, QvResponse* response, void* user) {
                auto* in = static_cast<Installed*>(user);
                auto pending = std::make_shared<PendingResponse>(in->abi, response);
                std::string message(data ? data : "", data ? size : 0);
                Handler handler = in->handler;
                in->loop->post([handler, message, pending]() {
                    handler(message, [pending](std::optional<std::string> answer) { pending->answer(answer); });
                });
            },
            installed, [](void* user) { delete static_cast<Installed*>(user); });
    }

private:
    const QvEntryArgs* abi_;
    platform::EventLoop& loop_;
};

}  // namespace

AppHost& AppHost::instance() {
    if (!gHost) throw std::logic_error("the application entry point has not run");
    return *gHost;
}

AppHost* AppHost::instanceOrNull() { return gHost; }

int runEntryPoint(const QvEntryArgs* args, void (*main)()) {
    if (!args || args->abi_version != QV_ABI_VERSION || gHost) return 2;
    Gtk::Main::init_gtkmm_internals();

    // Everything here lives as long as the process.
    auto* host = new AppHost();
    for (uint32_t i = 0; i < args->argc && args->argv && args->argv[i]; ++i) host->arguments_.emplace_back(args->argv[i]);
    host->view_ = args->view;
    if (host->view_) g_object_add_weak_pointer(G_OBJECT(host->view_), reinterpret_cast<gpointer*>(&host->view_));
    host->dataDir_ = args->data_dir ? args->data_dir : "";
    host->loop_ = new platform::GLibEventLoop();
    if (args->view) new platform::FrameClockBinding(*host->loop_, args->view);
    host->messenger_ = new AbiMessenger(args, *host->loop_);
    BinaryMessenger::setInstance(host->messenger_);
    gHost = host;

    try {
        if (main) main();
    } catch (...) {
        platform::reportUnhandledError(std::current_exception(), "entry point");
        return 1;
    }
    return 0;
}

}  // namespace embedding
