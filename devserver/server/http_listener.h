#pragma once
// The HTTP server of both listeners: the library's, but for how a kept-alive
// connection waits for its next request. The library polls the socket with
// sleeps in between, and a server that stops waits until every idle
// connection's keep-alive has run out (a second for each test that starts
// a server). Here the wait is on the socket and on a signal that stopping
// raises, so idle connections end as the server stops. A request's head
// must arrive whole within a bound (a client that sends it a byte at a time
// would hold a handler thread for as long as it likes), and a head with
// Content-Length headers that disagree is refused before the library reads
// a body by one of them.
#include <httplib.h>

#include <chrono>

namespace quorvane::devserver {

class HttpListener : public httplib::Server {
public:
    HttpListener();
    ~HttpListener() override;
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Serves on the bound port until halted.
    bool serve();
    // Closes the listening socket and every connection that waits for a
    // request; one in the middle of a request answers it first.
    void halt();
    // How long a request's head may take to arrive, from its first byte
    // (ten seconds unless set); past it the connection gets 408 and closes.
    void setHeadTimeout(std::chrono::milliseconds timeout) { headTimeout_ = timeout; }

private:
    bool process_and_close_socket(socket_t sock) override;
    // Whether a request starts on `sock` before the keep-alive runs out or
    // the server halts.
    bool awaitRequest(socket_t sock) const;

    std::chrono::milliseconds headTimeout_{10000};
    int halted_ = -1;  // an eventfd, readable from halt() until serve() runs again
};

}  // namespace quorvane::devserver
