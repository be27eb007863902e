#pragma once
// Splits the A2UI messages out of an answer's text as it streams in, piece
// by piece: fenced blocks (with or without "json") whose body is a JSON
// object or a list of objects, and bare objects whose braces balance. What
// is not a message is passed on as text, without the <a2ui_message> markers
// and without the white space that directly follows a message. A candidate
// that has begun waits for more text; finish() releases whatever is held as
// text. Each byte is scanned once, so the work is linear in the text.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::genui {

class A2uiTextSplitter {
public:
    struct Piece {
        std::string text;                     // when not a message
        std::optional<nlohmann::ordered_json> message;  // a JSON object that parsed
    };

    std::vector<Piece> add(std::string_view chunk);
    // The end of an answer: what is held comes out as text, and the next
    // answer starts afresh.
    std::vector<Piece> finish();
    // Bytes held back, waiting for more text.
    std::size_t held() const { return buffer_.size() - pos_; }

private:
    enum class Mode { plain, object, fence };
    void drain(std::vector<Piece>& out, bool final);
    void emitText(std::vector<Piece>& out, std::size_t end);
    void emitJson(std::vector<Piece>& out, const nlohmann::ordered_json& value);
    std::size_t holdFrom() const;
    void compact();

    std::string buffer_;
    std::size_t pos_ = 0;   // the first byte not yet passed on
    std::size_t scan_ = 0;  // where scanning resumes
    Mode mode_ = Mode::plain;
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool afterMessage_ = false;
};

// The text with every <a2ui_message> and </a2ui_message> marker removed.
std::string withoutA2uiMarkers(std::string_view text);

}  // namespace platform::genui
