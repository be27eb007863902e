#pragma once
// The application's messenger over the C boundary: sends go to the native
// side, native messages reach the handlers installed here, and every answer
// and handler runs as a task of `loop`.
#include "embedding/abi.h"
#include "embedding/app/binary_messenger.h"

namespace platform {
class EventLoop;
}

namespace embedding {

class AbiMessenger final : public BinaryMessenger {
public:
    AbiMessenger(const QvEntryArgs* abi, platform::EventLoop& loop) : abi_(abi), loop_(loop) {}

    void send(const std::string& channel, const std::string& message, Reply reply) override;
    void setMessageHandler(const std::string& channel, Handler handler) override;

private:
    const QvEntryArgs* abi_;
    platform::EventLoop& loop_;
};

}  // namespace embedding
