#pragma once
// A room's history older than its newest page: loaded page by page from the
// oldest message held, kept joined to the page when the page is replaced,
// and without the messages the server no longer has.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

struct ChatOlderMessagesState {
    std::vector<Message> messages;
    bool reachedStart = false;
    bool isLoading = false;
    bool failed = false;
    std::set<std::string> deletedIds;

    struct Changes {
        std::optional<std::vector<Message>> messages;
        std::optional<bool> reachedStart;
        std::optional<bool> isLoading;
        std::optional<bool> failed;
        std::optional<std::set<std::string>> deletedIds;
    };
    ChatOlderMessagesState copyWith(Changes changes) const;
    bool operator==(const ChatOlderMessagesState&) const = default;
};

// False once the start is reached or when the page is not full.
bool chatHasOlderMessages(const std::vector<Message>& pageMessages, const ChatOlderMessagesState& state);

class ChatOlderMessages : public platform::Notifier<ChatOlderMessagesState>,
                          public std::enable_shared_from_this<ChatOlderMessages> {
public:
    explicit ChatOlderMessages(std::string chatId) : chatId_(std::move(chatId)) {}
    ChatOlderMessagesState build() override;

    platform::Future<void> loadOlder();
    void remove(const std::string& messageId);

private:
    void restitch(const std::vector<Message>* previousPage, const std::vector<Message>& newPage);
    void reset();

    std::string chatId_;
    std::uint64_t generation_ = 0;
};

extern const platform::NotifierProviderFamily<ChatOlderMessages, std::string> chatOlderMessagesProvider;

}  // namespace quorvane
