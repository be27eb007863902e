#pragma once
// The member's sends before the server holds them: one list per room, in
// the order sent, each `sending` or `failed`; the resend of a failed one
// (MessageRetry) and the deletion of a stored message
// (MessagesActionsController). A pending send leaves its list once a server
// list of the room holds it (with its photo, when it has one), when it is
// discarded, or when the session ends.
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "platform/async/future.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_family.h"

namespace quorvane {

// Room id to its pending sends; rooms in the order they first had one.
using PendingSends = std::vector<std::pair<std::string, std::vector<Message>>>;

class PendingMessages : public platform::Notifier<PendingSends> {
public:
    PendingSends build() override { return {}; }

    void addPendingMessage(const std::string& roomId, const Message& message);
    void markMessageFailed(const std::string& roomId, const std::string& messageId);
    void markMessageSending(const std::string& roomId, const std::string& messageId);
    void removePendingMessage(const std::string& roomId, const std::string& messageId);
    // Drops the room's sends that `serverMessages` hold: the server's copy
    // shows in their place. A photo send waits until that copy has a photo.
    void removeDelivered(const std::string& roomId, const std::vector<Message>& serverMessages);

private:
    void mark(const std::string& roomId, const std::string& messageId, MessageStatus status);
};

// Kept for the session; its end drops every pending send.
extern const platform::NotifierProvider<PendingMessages> pendingMessagesProvider;
// The room's pending sends, or an empty list.
std::vector<Message> pendingMessagesOf(const PendingSends& all, const std::string& roomId);
extern const platform::ProviderFamily<std::vector<Message>, std::string> chatPendingMessagesProvider;

// Hands the server's messages of a room to the pending sends, after the
// current build step.
void settlePendingSendsLater(const platform::Ref& ref, std::string roomId, const std::vector<Message>& serverMessages);

// What the shared composer does with a message it made (status
// `sending`): shows it as pending, creates it, then has the room list and
// the room's newest page take the server's copy, or marks it failed. True
// when the server stored it; never fails.
platform::Future<bool> sendPendingMessage(platform::ProviderContainer& container, Message message);

class MessageRetry : public platform::Notifier<std::monostate> {
public:
    std::monostate build() override { return {}; }
    // True when the resend was stored; never fails.
    platform::Future<bool> retry(std::string roomId, Message message);
};
extern const platform::NotifierProvider<MessageRetry> messageRetryProvider;

class MessagesActionsController : public platform::AsyncNotifier<std::monostate>,
                                  public std::enable_shared_from_this<MessagesActionsController> {
public:
    platform::Future<std::monostate> build() override { return platform::Future<std::monostate>::ready({}); }
    platform::Future<void> deleteMessage(std::string roomId, std::string messageId);
};
extern const platform::AsyncNotifierProvider<MessagesActionsController> messagesActionsControllerProvider;

// "Still couldn't send. Long-press to copy or discard."
inline constexpr const char* kRetryFailedText = "Still couldn't send. Long-press to copy or discard.";

}  // namespace quorvane
