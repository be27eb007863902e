#include "platform/genui/a2ui_conversation.h"

namespace platform::genui {

std::string UserMessage::text() const {
    std::string out;
    for (const auto& p : parts)
        if (p.kind == MessagePart::Kind::text) out += p.content;
    return out;
}

UserMessage UserMessage::ofText(std::string text) {
    return UserMessage{{MessagePart{MessagePart::Kind::text, std::move(text)}}};
}

MessagePart interactionPart(const Json& interaction) {
    return MessagePart{MessagePart::Kind::data, Json{{"interaction", interaction.dump()}}.dump()};
}

Json actionInteraction(const std::string& surfaceId, const std::string& name, const std::string& sourceComponentId,
                       const std::string& timestamp, Json context) {
    return Json{{"version", kA2uiVersion},
                {"action", Json{{"surfaceId", surfaceId},
                                {"name", name},
                                {"sourceComponentId", sourceComponentId},
                                {"timestamp", timestamp},
                                {"context", context.is_object() ? std::move(context) : Json::object()}}}};
}

Json errorInteraction(const SurfaceError& error) {
    Json e{{"code", error.code}};
    if (error.code == "VALIDATION_FAILED") {
        if (!error.surfaceId.empty()) e["surfaceId"] = error.surfaceId;
        if (error.path) e["path"] = *error.path;
    }
    e["message"] = error.message;
    return Json{{"version", kA2uiVersion}, {"error", e}};
}

A2uiTransportAdapter::A2uiTransportAdapter(Send send) : send_(std::move(send)) {}

void A2uiTransportAdapter::connect(SurfaceController* controller, std::function<void(const std::string&)> onText) {
    controller_ = controller;
    onText_ = std::move(onText);
}

void A2uiTransportAdapter::deliver(std::vector<A2uiTextSplitter::Piece> pieces) {
    for (auto& piece : pieces) {
        if (piece.message) {
            // Parsed JSON that is no message of ours is dropped, not shown.
            if (auto m = parseA2uiMessage(*piece.message); m && controller_) controller_->apply(*m);
        } else if (onText_) {
            onText_(piece.text);
        }
    }
}

void A2uiTransportAdapter::addChunk(std::string_view chunk) { deliver(splitter_.add(chunk)); }

void A2uiTransportAdapter::endOfAnswer() { deliver(splitter_.finish()); }

void A2uiTransportAdapter::send(const UserMessage& message) {
    if (send_) send_(message);
}

void A2uiTransportAdapter::dispose() {
    send_ = nullptr;
    onText_ = nullptr;
    controller_ = nullptr;
}

A2uiConversation::A2uiConversation(SurfaceController& controller, A2uiTransportAdapter& adapter,
                                   std::function<std::string()> timestamp)
    : controller_(controller), adapter_(adapter), timestamp_(std::move(timestamp)) {
    controller_.setListener([this](const SurfaceEvent& e) { onSurfaceEvent(e); });
    adapter_.connect(&controller_, [this](const std::string& text) {
        emit({ConversationEvent::Kind::contentReceived, text, {}, std::nullopt});
    });
}

A2uiConversation::~A2uiConversation() { dispose(); }

void A2uiConversation::dispose() {
    if (disposed_) return;
    disposed_ = true;
    listener_ = nullptr;
    controller_.setListener(nullptr);
    adapter_.connect(nullptr, nullptr);
}

void A2uiConversation::emit(ConversationEvent event) {
    if (listener_) listener_(event);
}

void A2uiConversation::sendRequest(const UserMessage& message) {
    if (disposed_) return;
    emit({ConversationEvent::Kind::waiting, {}, {}, std::nullopt});
    adapter_.send(message);
}

void A2uiConversation::dispatchAction(const std::string& surfaceId, const std::string& name,
                                      const std::string& sourceComponentId, Json context) {
    if (disposed_) return;
    const Json interaction =
        actionInteraction(surfaceId, name, sourceComponentId, timestamp_ ? timestamp_() : std::string(), std::move(context));
    sendRequest(UserMessage{{interactionPart(interaction)}});
}

void A2uiConversation::onSurfaceEvent(const SurfaceEvent& event) {
    using K = SurfaceEvent::Kind;
    switch (event.kind) {
        case K::surfaceAdded: emit({ConversationEvent::Kind::surfaceAdded, {}, event.surfaceId, std::nullopt}); return;
        case K::componentsUpdated:
            emit({ConversationEvent::Kind::componentsUpdated, {}, event.surfaceId, std::nullopt});
            return;
        case K::surfaceRemoved: emit({ConversationEvent::Kind::surfaceRemoved, {}, event.surfaceId, std::nullopt}); return;
        case K::error: {
            emit({ConversationEvent::Kind::error, {}, event.surfaceId, event.error});
            if (!event.error) return;
            const auto key = std::make_tuple(event.surfaceId, event.error->componentName.value_or(
                                                                  event.error->componentId.value_or("")),
                                             event.error->code);
            if (!errorTurns_.insert(key).second) return;
            sendRequest(UserMessage{{interactionPart(errorInteraction(*event.error))}});
            return;
        }
    }
}

}  // namespace platform::genui
