#include "app/views/veska_chat/controller/veska_transcript_shape.h"

#include <functional>

namespace quorvane {

bool VeskaTranscriptShape::sameMessages(const VeskaMessageList& a, const VeskaMessageList& b,
                                        const std::optional<std::string>& pendingId) {
    if (a.sameAs(b)) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Message& x = a[i];
        const Message& y = b[i];
        if (&x == &y) continue;
        if (x.id != y.id) return false;
        if (pendingId && x.id == *pendingId) {
            if (x.messageType != y.messageType || x.message.empty() != y.message.empty()) return false;
            continue;
        }
        if (!(x == y)) return false;
    }
    return true;
}

bool VeskaTranscriptShape::sameThinking(const VeskaMap<VeskaThinkingTrace>& a, const VeskaMap<VeskaThinkingTrace>& b,
                                        const std::optional<std::string>& pendingId) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->size() != b->size()) return false;
    for (const auto& [key, trace] : *a) {
        auto it = b->find(key);
        if (it == b->end()) return false;
        if (pendingId && key == *pendingId) {
            if (trace.isClosed() != it->second.isClosed()) return false;
            continue;
        }
        // Traces are replaced, never changed: an untouched one is the same
        // record and so equal in every field.
        if (!(trace == it->second)) return false;
    }
    return true;
}

bool VeskaTranscriptShape::operator==(const VeskaTranscriptShape& other) const {
    const VeskaChatState& a = state_;
    const VeskaChatState& b = other.state_;
    if (&a == &b) return true;
    return a.pendingAiMessageId == b.pendingAiMessageId && a.isLoading == b.isLoading &&
           a.pinnedCaseId == b.pinnedCaseId && a.toolProposals == b.toolProposals && a.toolRuns == b.toolRuns &&
           a.turnMeta == b.turnMeta && a.plans == b.plans && a.planIdsByMessage == b.planIdsByMessage &&
           a.planFailures == b.planFailures && sameMessages(a.messages, b.messages, a.pendingAiMessageId) &&
           sameThinking(a.thinking, b.thinking, a.pendingAiMessageId);
}

std::size_t VeskaTranscriptShape::hash() const {
    std::size_t h = std::hash<std::string>{}(state_.pendingAiMessageId.value_or(""));
    h = h * 31 + (state_.isLoading ? 1 : 0);
    h = h * 31 + state_.messages.size();
    h = h * 31 + (state_.thinking ? state_.thinking->size() : 0);
    return h;
}

}  // namespace quorvane
