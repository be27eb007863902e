#pragma once
// What the assistant's transcript list is drawn from, coarsely: two shapes
// are equal while only the pending answer's text grows or its thinking
// grows without opening or closing, so a streaming answer redraws its own
// row and never the whole list.
#include <cstddef>

#include "app/views/veska_chat/controller/veska_chat_controller.h"

namespace quorvane {

class VeskaTranscriptShape {
public:
    explicit VeskaTranscriptShape(VeskaChatState state) : state_(std::move(state)) {}
    const VeskaChatState& state() const { return state_; }

    bool operator==(const VeskaTranscriptShape& other) const;
    std::size_t hash() const;

    // The messages' lists, the pending answer (id `pendingId`) compared by
    // type and emptiness only.
    static bool sameMessages(const VeskaMessageList& a, const VeskaMessageList& b,
                             const std::optional<std::string>& pendingId);
    // The thinking maps, the pending answer's traces compared by open or
    // closed only.
    static bool sameThinking(const VeskaMap<VeskaThinkingTrace>& a, const VeskaMap<VeskaThinkingTrace>& b,
                             const std::optional<std::string>& pendingId);

private:
    VeskaChatState state_;
};

}  // namespace quorvane
