#pragma once
// The HTTP server of both listeners: the library's request handling, with
// connections of our own. A connection that waits for a request, idle
// between kept-alive requests or with its head still arriving, waits in one
// poller thread, not on a handler thread: a client that opens connections
// and sends half a head (or nothing) holds no handler, and a head must
// arrive whole within a bound of its first byte. A connection goes to a
// handler thread once its head is whole, and back to the poller after its
// answer. A head with Content-Length headers that disagree is refused
// before the library reads a body by one of them. Each client address may
// hold a bounded number of connections; one more is answered 429 and
// closed. Halting ends the waiting connections at once; one in the middle
// of a request answers it first.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>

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
    // Threads that answer requests (and carry event streams); set before
    // serve(). Waiting for a request takes none of them.
    void setHandlerThreads(std::size_t count) { handlerThreads_ = count == 0 ? 1 : count; }
    // Connections one client address may hold open at once (no bound
    // unless set); one more is answered 429 "too_many_connections" and
    // closed.
    void setConnectionsPerClient(std::size_t count) { connectionsPerClient_ = count == 0 ? 1 : count; }
    // From a request's handler: its connection closes without an answer
    // (nothing of the answer is written).
    static void hangUpCurrentRequest();

private:
    struct Connection;
    class Waiting;

    // Called by the library's accept loop, on its own thread: hands the new
    // connection to the poller.
    bool process_and_close_socket(socket_t sock) override;
    // On a handler thread: the request whose head `connection` holds.
    void answer(const std::shared_ptr<Connection>& connection);

    std::chrono::milliseconds headTimeout_{10000};
    std::size_t handlerThreads_;
    std::size_t connectionsPerClient_ = std::numeric_limits<std::size_t>::max();
    int halted_ = -1;  // an eventfd, readable from halt() until serve() runs again
    std::unique_ptr<Waiting> waiting_;
    std::unique_ptr<httplib::TaskQueue> handlers_;
};

}  // namespace quorvane::devserver
