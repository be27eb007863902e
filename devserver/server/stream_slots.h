#pragma once
// Slots for open streams, counted per member and in all. Each stream holds
// a slot for its life; a member who already holds their share is refused
// while others still find room, and the total (above any one member's
// share) bounds what the server carries. Each kind of stream keeps a
// StreamSlots of its own with its own limits.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorvane::devserver {

class StreamSlots {
    struct Counts;

public:
    struct Limits {
        std::size_t perMember = 4;
        std::size_t total = 16;
    };

    // A taken slot, given back when it is destroyed.
    class Slot {
    public:
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        friend class StreamSlots;
        Slot(std::shared_ptr<Counts> counts, std::string member);

        std::shared_ptr<Counts> counts_;
        std::string member_;
    };

    enum class Refusal { none, memberFull, allFull };
    struct Claim {
        std::shared_ptr<Slot> slot;  // null when refused
        Refusal refusal = Refusal::none;
        explicit operator bool() const { return slot != nullptr; }
    };

    // Throws std::invalid_argument unless 1 <= perMember <= total.
    explicit StreamSlots(Limits limits);

    // A slot for a stream of `member` (callers without a member share "").
    Claim take(const std::string& member);
    std::size_t open() const;
    std::size_t openFor(const std::string& member) const;
    const Limits& limits() const { return limits_; }

private:
    const Limits limits_;
    // Shared with the slots, which may outlive this object.
    std::shared_ptr<Counts> counts_;
};

}  // namespace quorvane::devserver
