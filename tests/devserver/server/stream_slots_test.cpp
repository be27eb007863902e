// The slots of open streams: a member's share, the total above it, and a
// slot given back when its stream goes.
#include <gtest/gtest.h>

#include "devserver/server/stream_slots.h"

#include <stdexcept>
#include <vector>

namespace quorvane::devserver {
namespace {

TEST(DevserverStreamSlotsTest, AMemberPastTheirShareIsRefusedWhileOthersFindRoom) {
    StreamSlots slots({.perMember = 2, .total = 5});
    std::vector<std::shared_ptr<StreamSlots::Slot>> held;
    for (int i = 0; i < 2; ++i) {
        auto claim = slots.take("a");
        ASSERT_TRUE(claim);
        held.push_back(claim.slot);
    }
    auto third = slots.take("a");
    EXPECT_FALSE(third);
    EXPECT_EQ(third.refusal, StreamSlots::Refusal::memberFull);
    EXPECT_EQ(slots.openFor("a"), 2u);

    for (const char* member : {"b", "b", "c"}) {
        auto claim = slots.take(member);
        ASSERT_TRUE(claim) << member;
        held.push_back(claim.slot);
    }
    auto full = slots.take("d");
    EXPECT_FALSE(full);
    EXPECT_EQ(full.refusal, StreamSlots::Refusal::allFull);
    EXPECT_EQ(slots.open(), 5u);

    held.erase(held.begin());  // one of a's streams ends
    EXPECT_EQ(slots.openFor("a"), 1u);
    EXPECT_TRUE(slots.take("d")) << "the slot given back is free for anyone";
    EXPECT_EQ(slots.open(), 4u) << "the claim above was not kept";
}

TEST(DevserverStreamSlotsTest, ASlotMayOutliveItsSlots) {
    std::shared_ptr<StreamSlots::Slot> slot;
    {
        StreamSlots slots({.perMember = 1, .total = 1});
        slot = slots.take("").slot;
        ASSERT_TRUE(slot);
    }
    slot.reset();
}

TEST(DevserverStreamSlotsTest, ATotalBelowTheShareIsRefused) {
    EXPECT_THROW(StreamSlots({.perMember = 0, .total = 4}), std::invalid_argument);
    EXPECT_THROW(StreamSlots({.perMember = 5, .total = 4}), std::invalid_argument);
}

}  // namespace
}  // namespace quorvane::devserver
