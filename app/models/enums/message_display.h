#pragma once
// The one-line preview of a chat message in room lists and notifications.
#include <string>
#include <string_view>

#include "app/models/enums/message_type.h"

namespace quorvane {

struct MessageDisplay {
    // Text up to 100 characters as it is, longer text cut to 97 and "...";
    // other kinds by a fixed text.
    static std::string getPreviewText(MessageType type, std::string_view text);
};

}  // namespace quorvane
