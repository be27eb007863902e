// The listeners' HTTP server on a loopback port: kept-alive connections
// carry one request after another, and halting ends the idle ones at once
// while a request in hand is still answered.
#include <gtest/gtest.h>
#include <httplib.h>

#include "devserver/server/http_listener.h"

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::devserver {
namespace {

TEST(DevserverHttpListenerTest, HaltingEndsIdleKeptAliveConnectionsAndAnswersTheRequestInHand) {
    HttpListener server;
    // Were an idle connection waited out, halting would take an hour and
    // the test would run out of time.
    server.set_keep_alive_timeout(3600);
    server.set_tcp_nodelay(true);
    std::mutex mutex;
    std::vector<int> clientPorts;
    server.Get("/quick", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            clientPorts.push_back(request.remote_port);
        }
        response.set_content("quick", "text/plain");
    });
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    server.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        entered.set_value();
        released.wait();
        response.set_content(std::string(20000, 's'), "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.serve(); });

    httplib::Client idle("127.0.0.1", port);
    idle.set_keep_alive(true);
    for (int i = 0; i < 3; ++i) {
        auto answer = idle.Get("/quick");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, "quick");
    }
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(clientPorts.size(), 3u);
        EXPECT_GT(clientPorts[0], 0);
        EXPECT_EQ(clientPorts[1], clientPorts[0]);  // one connection for all three
        EXPECT_EQ(clientPorts[2], clientPorts[0]);
    }

    httplib::Client busy("127.0.0.1", port);
    int slowStatus = 0;
    std::size_t slowLength = 0;
    std::thread asking([&] {
        if (auto slow = busy.Get("/slow")) {
            slowStatus = slow->status;
            slowLength = slow->body.size();
        }
    });
    entered.get_future().wait();
    server.halt();
    release.set_value();
    asking.join();
    EXPECT_EQ(slowStatus, 200);
    EXPECT_EQ(slowLength, 20000u);
    serving.join();
}

}  // namespace
}  // namespace quorvane::devserver
