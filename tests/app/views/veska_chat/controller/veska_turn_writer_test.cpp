// The turn writer on the virtual clock: the first token and the first
// thinking piece at once, then one 50 ms timer at a time, detaching when
// the answer has gone, and nothing after dispose or while unmounted.
#include <gtest/gtest.h>

#include "app/views/veska_chat/controller/veska_turn_writer.h"
#include "platform/async/test_event_loop.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

class TurnWriterTest : public ::testing::Test {
protected:
    std::shared_ptr<VeskaTurnWriter> make() {
        VeskaTurnWriter::Callbacks c;
        c.publishAnswer = [this](const std::string& text) {
            answers.push_back(text);
            return answerPresent;
        };
        c.publishThinking = [this](const std::string& text) { thinking.push_back(text); };
        c.onFirstToken = [this] { ++firstTokens; };
        c.isMounted = [this] { return mounted; };
        return VeskaTurnWriter::create(std::move(c));
    }
    platform::TestEventLoop loop;
    std::vector<std::string> answers;
    std::vector<std::string> thinking;
    int firstTokens = 0;
    bool answerPresent = true;
    bool mounted = true;
};

TEST_F(TurnWriterTest, TheFirstTokenAtOnceALaterOneBy50msAfterIt) {
    auto w = make();
    EXPECT_FALSE(w->hasText());
    EXPECT_TRUE(w->addToken("A"));
    EXPECT_EQ(answers, (std::vector<std::string>{"A"}));
    EXPECT_EQ(firstTokens, 1);
    EXPECT_TRUE(w->hasText());
    loop.advance(10ms);
    EXPECT_TRUE(w->addToken("B"));
    EXPECT_TRUE(w->flushPending());
    loop.advance(30ms);
    EXPECT_TRUE(w->addToken("C"));  // no second timer
    loop.advance(19ms);
    EXPECT_EQ(answers.size(), 1u);
    loop.advance(1ms);
    EXPECT_EQ(answers, (std::vector<std::string>{"A", "ABC"}));
    EXPECT_FALSE(w->flushPending());
    // The next token starts a new timer.
    w->addToken("D");
    loop.advance(50ms);
    EXPECT_EQ(answers.back(), "ABCD");
    EXPECT_EQ(firstTokens, 1);
}

TEST_F(TurnWriterTest, ThinkingAtOnceThenInBatchesOfWhatIsNew) {
    auto w = make();
    w->addThinking("");
    EXPECT_TRUE(thinking.empty());
    w->addThinking("one");
    EXPECT_EQ(thinking, (std::vector<std::string>{"one"}));
    w->addThinking(" two");
    w->addThinking(" three");
    loop.advance(50ms);
    EXPECT_EQ(thinking, (std::vector<std::string>{"one", " two three"}));
    EXPECT_TRUE(answers.empty());
}

TEST_F(TurnWriterTest, AGoneAnswerDetachesTheWriter) {
    auto w = make();
    w->addToken("A");
    answerPresent = false;
    w->addToken("B");
    loop.advance(50ms);
    EXPECT_TRUE(w->detached());
    EXPECT_FALSE(w->addToken("C"));
    loop.advance(50ms);
    EXPECT_EQ(answers, (std::vector<std::string>{"A", "AB"}));
    // A detached writer still hands on thinking.
    w->addThinking("still");
    EXPECT_EQ(thinking, (std::vector<std::string>{"still"}));
}

TEST_F(TurnWriterTest, NothingAfterDisposeAndNothingLostWhileUnmounted) {
    auto w = make();
    w->addToken("A");
    w->addToken("B");
    w->dispose();
    loop.advance(100ms);
    EXPECT_EQ(answers, (std::vector<std::string>{"A"}));
    EXPECT_FALSE(w->addToken("C"));
    w->addThinking("x");
    EXPECT_TRUE(thinking.empty());

    auto u = make();
    mounted = false;
    u->addToken("kept");
    u->flush();
    EXPECT_EQ(answers.size(), 1u);
    mounted = true;
    u->flush();
    EXPECT_EQ(answers.back(), "kept");
}

}  // namespace
}  // namespace quorvane
