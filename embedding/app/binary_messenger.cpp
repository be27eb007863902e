#include "embedding/app/binary_messenger.h"

#include <stdexcept>

namespace embedding {
namespace {
BinaryMessenger* gMessenger = nullptr;
}

BinaryMessenger::~BinaryMessenger() {
    if (gMessenger == this) gMessenger = nullptr;
}

BinaryMessenger& BinaryMessenger::instance() {
    if (!gMessenger) throw std::logic_error("no platform messenger is set up");
    return *gMessenger;
}

BinaryMessenger* BinaryMessenger::instanceOrNull() { return gMessenger; }

BinaryMessenger* BinaryMessenger::setInstance(BinaryMessenger* messenger) {
    BinaryMessenger* previous = gMessenger;
    gMessenger = messenger;
    return previous;
}

}  // namespace embedding
