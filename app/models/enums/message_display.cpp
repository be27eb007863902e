#include "app/models/enums/message_display.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace quorvane {

namespace {

constexpr int kMessageDisplayPreviewLimit = 100;
constexpr int kMessageDisplayPreviewKept = 97;

// The text when it has at most `max` user-perceived characters, else its
// first `keep`; a cut never splits a character.
std::string cutText(std::string_view text, int max, int keep, bool& cut) {
    cut = false;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string out;
    if (U_FAILURE(status) || !it) {
        // No break data: count code points instead.
        if (u.countChar32() <= max) return std::string(text);
        cut = true;
        u.tempSubString(0, u.moveIndex32(0, keep)).toUTF8String(out);
        return out;
    }
    it->setText(u);
    int count = 0;
    int32_t keepEnd = 0;
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) {
        ++count;
        if (count == keep) keepEnd = pos;
        if (count > max) break;
    }
    if (count <= max) return std::string(text);
    cut = true;
    u.tempSubString(0, keepEnd).toUTF8String(out);
    return out;
}

}  // namespace

std::string MessageDisplay::getPreviewText(MessageType type, std::string_view text) {
    switch (type) {
        case MessageType::text: {
            bool cut = false;
            std::string shown = cutText(text, kMessageDisplayPreviewLimit, kMessageDisplayPreviewKept, cut);
            if (cut) shown += "...";
            return shown;
        }
        case MessageType::image:
            return "📷 Photo";
        case MessageType::postable:
            return "📄 Case/Article";
        case MessageType::deleted:
            return "This message was deleted";
        case MessageType::ai:
            return "🤖 AI Response";
        case MessageType::notification:
        case MessageType::unknown:
            break;
    }
    return text.empty() ? std::string("Message") : std::string(text);
}

}  // namespace quorvane
