#pragma once
// The conversation around the surfaces: the transport adapter feeds an
// answer's text in as it streams, hands the A2UI messages in it to the
// surface controller and passes the rest on; the facade sends the member's
// requests through the adapter's send operation and tells its listener what
// happened (text, surfaces added, changed or removed, waiting, errors). A
// member's action in a surface, and an error met drawing one, go back as a
// user message whose one data part is the interaction.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/genui/a2ui_text_splitter.h"
#include "platform/genui/surface_controller.h"

namespace platform::genui {

struct MessagePart {
    enum class Kind { text, data };
    Kind kind = Kind::text;
    std::string content;  // the text, or the data's bytes (UTF-8 JSON for an interaction)
};

struct UserMessage {
    std::vector<MessagePart> parts;
    // The text parts joined.
    std::string text() const;
    static UserMessage ofText(std::string text);
};

// {"interaction": "<the interaction object's JSON text>"}: encoded twice.
MessagePart interactionPart(const Json& interaction);
Json actionInteraction(const std::string& surfaceId, const std::string& name, const std::string& sourceComponentId,
                       const std::string& timestamp, Json context);
Json errorInteraction(const SurfaceError& error);

class A2uiTransportAdapter {
public:
    using Send = std::function<void(const UserMessage&)>;
    explicit A2uiTransportAdapter(Send send);

    // Set by the conversation.
    void connect(SurfaceController* controller, std::function<void(const std::string&)> onText);
    void addChunk(std::string_view chunk);
    // The answer ended (normally or not): held text comes out as text.
    void endOfAnswer();
    void send(const UserMessage& message);
    void dispose();

private:
    void deliver(std::vector<A2uiTextSplitter::Piece> pieces);

    Send send_;
    SurfaceController* controller_ = nullptr;
    std::function<void(const std::string&)> onText_;
    A2uiTextSplitter splitter_;
};

struct ConversationEvent {
    enum class Kind { contentReceived, surfaceAdded, componentsUpdated, surfaceRemoved, waiting, error };
    Kind kind;
    std::string text;
    std::string surfaceId;
    std::optional<SurfaceError> error;
};

class A2uiConversation {
public:
    // `timestamp`: the device's local time now, ISO-8601 with fractional
    // seconds and no zone.
    A2uiConversation(SurfaceController& controller, A2uiTransportAdapter& adapter,
                     std::function<std::string()> timestamp);
    ~A2uiConversation();

    void setListener(std::function<void(const ConversationEvent&)> listener) { listener_ = std::move(listener); }
    void sendRequest(const UserMessage& message);
    void dispatchAction(const std::string& surfaceId, const std::string& name, const std::string& sourceComponentId,
                        Json context);
    // The same error (surface, component and code) goes back once until
    // this is called.
    void resetErrorTurns() { errorTurns_.clear(); }
    void dispose();

    SurfaceController& controller() { return controller_; }

private:
    void onSurfaceEvent(const SurfaceEvent& event);
    void emit(ConversationEvent event);

    SurfaceController& controller_;
    A2uiTransportAdapter& adapter_;
    std::function<std::string()> timestamp_;
    std::function<void(const ConversationEvent&)> listener_;
    std::set<std::tuple<std::string, std::string, std::string>> errorTurns_;
    bool disposed_ = false;
};

}  // namespace platform::genui
