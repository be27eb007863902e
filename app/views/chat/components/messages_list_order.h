#pragma once
// The order of a message list and its rows, kept between builds: messages
// by send instant then id, a day line before each local day's first
// message, one stable key per message id while the id stays in the input.
// Sorting runs only when the input's (id, send time) pairs change.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "platform/time/civil_date.h"

namespace quorvane {

class MessagesListOrder {
public:
    struct Row {
        std::string key;  // "day:yyyy-MM-dd" or "m:" + message id
        bool dayLine = false;
        platform::CivilDate day;
        std::size_t message = 0;  // index into messages(), for a message row
    };

    // Takes the input; answers whether the order was computed again.
    bool update(std::vector<Message> messages);

    // The input in display order, oldest first.
    const std::vector<Message>& messages() const { return ordered_; }
    // Newest first: the order the list builds from its bottom.
    std::vector<std::string> newestFirstIds() const;
    const std::vector<Row>& rows() const { return rows_; }
    // The message of a row key, or null.
    const Message* messageOf(const std::string& rowKey) const;
    // The key the id holds while it stays in the input (a new one after it
    // left and came back); 0 for an id not shown.
    std::uint64_t keyOf(const std::string& messageId) const;
    std::size_t sortCount() const { return sorts_; }

    static std::string rowKeyOf(const std::string& messageId) { return "m:" + messageId; }

private:
    std::vector<std::pair<std::string, std::int64_t>> signature_;
    std::vector<std::size_t> order_;  // input positions, oldest first
    std::vector<Message> ordered_;
    std::vector<Row> rows_;
    std::map<std::string, std::size_t> positionById_;
    std::map<std::string, std::uint64_t> keyById_;
    std::uint64_t nextKey_ = 1;
    std::size_t sorts_ = 0;
};

}  // namespace quorvane
