#include <gtest/gtest.h>

#include <functional>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/cancel_token.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/async/future.h"
#include "platform/async/test_event_loop.h"
#include "platform/async/worker_pool.h"

using namespace platform;

namespace {
Future<int> addLater(int a, int b) {
    co_await delay(100ms);
    co_return a + b;
}

Future<std::string> chain() {
    int x = co_await addLater(1, 2);
    int y = co_await addLater(x, 10);
    co_return std::to_string(y);
}

Future<int> throwsAfterAwait() {
    co_await delay(1ms);
    throw std::runtime_error("nope");
}

struct UnhandledCounter {
    static inline int count = 0;
    UnhandledCounter() {
        count = 0;
        setUnhandledErrorHook([](std::exception_ptr, const char*) { ++count; });
    }
    ~UnhandledCounter() { setUnhandledErrorHook(nullptr); }
};
}  // namespace

TEST(Future, ContinuationsNeverRunInline) {
    TestEventLoop loop;
    bool ran = false;
    auto f = makeReadyFuture(1).then([&](int v) {
        ran = true;
        return v + 1;
    });
    EXPECT_FALSE(ran);
    loop.runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(f.get(), 2);
}

TEST(Future, CoroutinesAwaitInSequenceOnVirtualTime) {
    TestEventLoop loop;
    auto f = chain();
    loop.advance(150ms);
    EXPECT_FALSE(f.isReady());
    loop.advance(50ms);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), "13");
}

TEST(Future, ErrorsTravelThroughThenAndAwait) {
    TestEventLoop loop;
    auto f = throwsAfterAwait().then([](int v) { return v * 2; });
    auto recovered = f.catchError([](std::exception_ptr) { return -1; });
    loop.advance(10ms);
    EXPECT_TRUE(f.hasError());
    EXPECT_THROW(f.get(), std::runtime_error);
    EXPECT_EQ(recovered.get(), -1);
}

TEST(Future, SeveralWaitersSeeSameResult) {
    TestEventLoop loop;
    Promise<std::string> p;
    auto f = p.future();
    std::vector<std::string> got;
    f.then([&](const std::string& s) { got.push_back(s + "1"); }).ignore();
    f.then([&](const std::string& s) { got.push_back(s + "2"); }).ignore();
    EXPECT_TRUE(p.setValue("v"));
    EXPECT_FALSE(p.setValue("w"));  // second completion ignored
    loop.runUntilIdle();
    EXPECT_EQ(got, (std::vector<std::string>{"v1", "v2"}));
}

namespace {
// Counts its copies, so a test sees whether an await copied the value.
struct CopyCounted {
    static inline int copies = 0;
    std::string text;
    explicit CopyCounted(std::string t) : text(std::move(t)) {}
    CopyCounted(const CopyCounted& o) : text(o.text) { ++copies; }
    CopyCounted(CopyCounted&&) noexcept = default;
    CopyCounted& operator=(const CopyCounted& o) {
        text = o.text;
        ++copies;
        return *this;
    }
    CopyCounted& operator=(CopyCounted&&) noexcept = default;
};

Future<std::string> awaitMoved(Future<CopyCounted> f) {
    CopyCounted v = co_await std::move(f);
    co_return v.text;
}
}  // namespace

// An awaiter that is the value's only reader takes it without a copy; while
// another future or continuation can still read it, each gets its own copy.
TEST(Future, AwaitMovesTheValueOnlyWhenNobodyElseCanReadIt) {
    struct Case {
        const char* name;
        bool keepAnotherHandle;
        bool addContinuation;
        int expectedCopies;
    };
    for (const Case& c : {Case{"sole awaiter", false, false, 0}, Case{"another future kept", true, false, 1},
                          Case{"a continuation too", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        TestEventLoop loop;
        CopyCounted::copies = 0;
        Promise<CopyCounted> p;
        std::optional<Future<CopyCounted>> other;
        if (c.keepAnotherHandle) other = p.future();
        std::string seenByContinuation;
        auto first = p.future();
        if (c.addContinuation) first.then([&](const CopyCounted& v) { seenByContinuation = v.text; }).ignore();
        auto awaited = awaitMoved(std::move(first));
        p.setValue(CopyCounted("five megabytes"));
        loop.runUntilIdle();
        ASSERT_TRUE(awaited.isReady());
        EXPECT_EQ(awaited.get(), "five megabytes");
        EXPECT_EQ(CopyCounted::copies, c.expectedCopies);
        if (c.keepAnotherHandle) {
            EXPECT_EQ(other->get().text, "five megabytes");
        }
        if (c.addContinuation) {
            EXPECT_EQ(seenByContinuation, "five megabytes");
        }
    }
}

namespace {
// Counts how often it is moved and copied (a response is large to move).
struct MoveCounted {
    static inline int moves = 0;
    static inline int copies = 0;
    std::string text;
    explicit MoveCounted(std::string t) : text(std::move(t)) {}
    MoveCounted(const MoveCounted& o) : text(o.text) { ++copies; }
    MoveCounted(MoveCounted&& o) noexcept : text(std::move(o.text)) { ++moves; }
    MoveCounted& operator=(const MoveCounted&) = delete;
    MoveCounted& operator=(MoveCounted&& o) noexcept {
        text = std::move(o.text);
        ++moves;
        return *this;
    }
};

Future<MoveCounted> answerBuilt() { co_return MoveCounted("built"); }
Future<MoveCounted> answerNamed() {
    MoveCounted v("named");
    co_return std::move(v);
}
}  // namespace

// A value given to a promise, a ready future or a coroutine's co_return
// goes into the future's state with a move or two and never a copy.
TEST(Future, AValueGoesInWithoutCopiesAndWithAtMostOneMoveBeyondItsArgument) {
    struct Case {
        const char* name;
        std::function<Future<MoveCounted>()> make;
        int moves;
        std::string text;
    };
    std::optional<Promise<MoveCounted>> promise;
    const std::vector<Case> cases = {
        {"promise", [&] {
             promise.emplace();
             auto f = promise->future();
             promise->setValue(MoveCounted("set"));
             return f;
         },
         1, "set"},
        {"promise given a moved local in place", [&] {
             promise.emplace();
             auto f = promise->future();
             MoveCounted v("placed");
             promise->emplaceValue(std::move(v));
             return f;
         },
         1, "placed"},
        {"ready future", [] { return makeReadyFuture(MoveCounted("ready")); }, 2, "ready"},
        {"co_return of a temporary", [] { return answerBuilt(); }, 1, "built"},
        {"co_return of a moved local", [] { return answerNamed(); }, 1, "named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEventLoop loop;
        MoveCounted::moves = 0;
        MoveCounted::copies = 0;
        Future<MoveCounted> f = c.make();
        EXPECT_EQ(MoveCounted::moves, c.moves);
        EXPECT_EQ(MoveCounted::copies, 0);
        ASSERT_TRUE(f.isReady());
        EXPECT_EQ(f.get().text, c.text);
    }
}

// Only an answer already in, that nobody else can read, is taken out; any
// other future is left whole for the await.
TEST(Future, TakesASoleAnswerInPlaceAndLeavesEveryOtherForTheAwait) {
    enum class Make { soleReady, stillPending, anotherFutureKept, aContinuationAdded, failed };
    struct Case {
        const char* name;
        Make make;
        bool taken;
    };
    for (const Case& c : {Case{"sole and ready", Make::soleReady, true},
                          Case{"not answered yet", Make::stillPending, false},
                          Case{"another future kept", Make::anotherFutureKept, false},
                          Case{"a continuation added", Make::aContinuationAdded, false},
                          Case{"failed", Make::failed, false}}) {
        SCOPED_TRACE(c.name);
        TestEventLoop loop;
        UnhandledCounter unhandled;
        CopyCounted::copies = 0;
        std::optional<Promise<CopyCounted>> promise;
        std::optional<Future<CopyCounted>> other;
        std::string seenByContinuation;
        Future<CopyCounted> f;
        switch (c.make) {
        case Make::soleReady: f = makeReadyFuture(CopyCounted("in")); break;
        case Make::stillPending:
            promise.emplace();
            f = promise->future();
            break;
        case Make::anotherFutureKept:
            f = makeReadyFuture(CopyCounted("in"));
            other = f;
            break;
        case Make::aContinuationAdded:
            f = makeReadyFuture(CopyCounted("in"));
            f.then([&](const CopyCounted& v) { seenByContinuation = v.text; }).ignore();
            break;
        case Make::failed: f = makeFailedFuture<CopyCounted>(std::runtime_error("nope")); break;
        }
        CopyCounted into("before");
        EXPECT_EQ(f.takeSoleAnswer(into), c.taken);
        EXPECT_EQ(into.text, c.taken ? "in" : "before");
        EXPECT_EQ(CopyCounted::copies, 0);
        if (c.taken) continue;
        // Left whole: the await still sees the answer or the failure.
        auto awaited = awaitMoved(std::move(f));
        if (promise) promise->setValue(CopyCounted("in"));
        loop.runUntilIdle();
        ASSERT_TRUE(awaited.isReady());
        if (c.make == Make::failed) {
            EXPECT_THROW(awaited.get(), std::runtime_error);
        } else {
            EXPECT_EQ(awaited.get(), "in");
        }
        if (other) {
            EXPECT_EQ(other->get().text, "in");
        }
        if (c.make == Make::aContinuationAdded) {
            EXPECT_EQ(seenByContinuation, "in");
        }
        EXPECT_EQ(UnhandledCounter::count, 0);
    }
}

namespace {
// Awaits `f` into a slot the frame keeps, as a chain keeps its answer.
Future<std::string> awaitInto(Future<MoveCounted> f, std::optional<MoveCounted>* seen) {
    std::optional<MoveCounted> slot;
    auto arriving = std::move(f).into(slot);
    co_await arriving;
    std::string text = slot->text;
    if (seen) seen->emplace(std::move(*slot));
    co_return text;
}
}  // namespace

// An answer awaited into a slot is moved there once, copied only while
// someone else can still read it, and a failure leaves the slot empty.
TEST(Future, AnAnswerAwaitedIntoASlotIsMovedThereOnce) {
    enum class Make { sole, anotherFutureKept, failed };
    struct Case {
        const char* name;
        Make make;
        int moves;
        int copies;
    };
    for (const Case& c : {Case{"sole reader", Make::sole, 1, 0}, Case{"another future kept", Make::anotherFutureKept, 0, 1},
                          Case{"failed", Make::failed, 0, 0}}) {
        SCOPED_TRACE(c.name);
        TestEventLoop loop;
        Promise<MoveCounted> p;
        std::optional<Future<MoveCounted>> other;
        if (c.make == Make::anotherFutureKept) other = p.future();
        auto awaited = awaitInto(p.future(), nullptr);
        EXPECT_FALSE(awaited.isReady());
        if (c.make == Make::failed) {
            p.setException(std::runtime_error("refused"));
        } else {
            p.setValue(MoveCounted("answer"));
        }
        MoveCounted::moves = 0;
        MoveCounted::copies = 0;
        loop.runUntilIdle();
        ASSERT_TRUE(awaited.isReady());
        if (c.make == Make::failed) {
            EXPECT_THROW(awaited.get(), std::runtime_error);
        } else {
            EXPECT_EQ(awaited.get(), "answer");
        }
        EXPECT_EQ(MoveCounted::moves, c.moves);
        EXPECT_EQ(MoveCounted::copies, c.copies);
        if (other) {
            EXPECT_EQ(other->get().text, "answer");
        }
    }
}

TEST(Future, AFrameAwaitingIntoASlotUnwindsWhenItsAnswerNeverComes) {
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> weak = alive;
    {
        TestEventLoop loop;
        auto never = std::make_shared<Promise<MoveCounted>>();
        auto coro = [](Future<MoveCounted> f, std::shared_ptr<int> keep) -> Future<void> {
            std::optional<MoveCounted> slot;
            auto arriving = std::move(f).into(slot);
            co_await arriving;
            (void)keep;
        };
        (void)coro(never->future(), std::move(alive));
        loop.runUntilIdle();
        EXPECT_FALSE(weak.expired());
        // The producer owns the suspended frame: dropping it ends the frame.
        never.reset();
    }
    EXPECT_TRUE(weak.expired());
}

namespace {
struct Parts {
    static inline int moves = 0;
    std::string status;
    std::vector<std::string> fields;
    Parts() = default;
    Parts(const Parts&) = default;
    Parts(Parts&& o) noexcept : status(std::move(o.status)), fields(std::move(o.fields)) { ++moves; }
    Parts& operator=(Parts&&) = default;
};
}  // namespace

// A value filled in place is never moved; a fill that throws leaves the
// promise open, and one that comes after an answer is not run.
TEST(Future, APromiseFilledInPlaceCompletesOnceWithoutAMove) {
    TestEventLoop loop;
    Parts::moves = 0;
    Promise<Parts> p;
    auto f = p.future();
    EXPECT_THROW(p.fillValue([](Parts& v) {
        v.status = "half";
        throw std::runtime_error("fill failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(f.isReady());
    EXPECT_TRUE(p.fillValue([](Parts& v) {
        v.status = "200";
        v.fields = {"a", "b"};
    }));
    bool ranAgain = false;
    EXPECT_FALSE(p.fillValue([&](Parts&) { ranAgain = true; }));
    EXPECT_FALSE(ranAgain);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get().status, "200");
    EXPECT_EQ(f.get().fields.size(), 2u);
    EXPECT_EQ(Parts::moves, 0);
}

TEST(Future, AValuePutTogetherInPlaceIsSeenOnlyOnceCompleted) {
    TestEventLoop loop;
    Parts::moves = 0;
    Promise<Parts> p;
    auto f = p.future();
    std::optional<Parts> seen;
    auto watched = f.then([&](const Parts& v) { seen.emplace(v); });
    p.heldValue().emplace().status = "half";
    loop.runUntilIdle();
    // Being put together: neither ready nor a value to anyone.
    EXPECT_FALSE(f.isReady());
    EXPECT_FALSE(f.hasValue());
    EXPECT_THROW(f.get(), std::logic_error);
    EXPECT_FALSE(seen);
    p.heldValue()->status = "200";
    p.heldValue()->fields = {"a"};
    EXPECT_TRUE(p.completeHeld());
    EXPECT_FALSE(p.completeHeld());
    loop.runUntilIdle();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, "200");
    EXPECT_EQ(f.get().fields.size(), 1u);
    EXPECT_EQ(Parts::moves, 0);
}

TEST(Future, AFailureOverAValuePutTogetherHasNoValue) {
    TestEventLoop loop;
    Promise<Parts> p;
    auto f = p.future();
    p.heldValue().emplace().status = "half";
    EXPECT_TRUE(p.setException(std::runtime_error("cancelled")));
    // Its producer may still be at work on it; nobody reads it.
    p.heldValue()->status = "later";
    EXPECT_FALSE(p.completeHeld());
    EXPECT_TRUE(f.isReady());
    EXPECT_FALSE(f.hasValue());
    EXPECT_TRUE(f.hasError());
    EXPECT_THROW(f.get(), std::runtime_error);
    bool gotValue = true;
    f.onResult([&](const Parts* v, std::exception_ptr e) { gotValue = v != nullptr || !e; });
    auto passed = f.whenComplete([] {});
    loop.runUntilIdle();
    EXPECT_FALSE(gotValue);
    EXPECT_FALSE(passed.hasValue());
    EXPECT_TRUE(passed.hasError());
    passed.ignore();

    // Completed with nothing put together: a failure, not a silent hang.
    Promise<Parts> empty;
    auto g = empty.future();
    EXPECT_TRUE(empty.completeHeld());
    EXPECT_THROW(g.get(), std::logic_error);
}

TEST(Future, AnEmptyOptionalIsAResult) {
    // `std::nullopt` once made an empty outer slot: the future never completed.
    TestEventLoop loop;
    Promise<std::optional<std::string>> p;
    auto f = p.future();
    EXPECT_TRUE(p.setValue(std::nullopt));
    loop.runUntilIdle();
    ASSERT_TRUE(f.hasValue());
    EXPECT_EQ(f.get(), std::nullopt);
}

TEST(Future, ThenReturningFutureFlattens) {
    TestEventLoop loop;
    auto f = makeReadyFuture(2).then([](int v) { return addLater(v, 3); });
    loop.advance(100ms);
    EXPECT_EQ(f.get(), 5);
}

TEST(Future, UnobservedFailureIsReported) {
    UnhandledCounter counter;
    {
        TestEventLoop loop;
        { auto f = makeFailedFuture<int>(std::runtime_error("x")); }
        EXPECT_EQ(UnhandledCounter::count, 1);
        auto g = makeFailedFuture<int>(std::runtime_error("y"));
        g.ignore();
    }
    EXPECT_EQ(UnhandledCounter::count, 1);
}

TEST(Future, ExceptionEscapingDetachedCoroutineIsReported) {
    UnhandledCounter counter;
    TestEventLoop loop;
    (void)throwsAfterAwait();
    loop.advance(5ms);
    EXPECT_EQ(UnhandledCounter::count, 1);
}

TEST(Future, PendingCoroutineUnwindsWhenLoopIsDestroyed) {
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> weak = alive;
    {
        TestEventLoop loop;
        auto coro = [](std::shared_ptr<int> keep) -> Future<void> {
            co_await delay(1h);
            (void)keep;
        };
        (void)coro(std::move(alive));
        loop.advance(1s);
        EXPECT_FALSE(weak.expired());
    }
    EXPECT_TRUE(weak.expired());
}

TEST(Future, VoidFuturesAndWhenComplete) {
    TestEventLoop loop;
    int cleanups = 0;
    auto f = delay(10ms).whenComplete([&] { ++cleanups; });
    loop.advance(10ms);
    EXPECT_TRUE(f.hasValue());
    EXPECT_EQ(cleanups, 1);
}

TEST(WorkerPool, RunsJobOffLoopAndAnswersOnLoop) {
    TestEventLoop loop;
    WorkerPool pool(2);
    auto loopThread = std::this_thread::get_id();
    std::thread::id jobThread;
    auto f = pool.run([&jobThread] {
        jobThread = std::this_thread::get_id();
        return 6 * 7;
    });
    std::thread::id answerThread;
    auto g = f.then([&](int v) {
        answerThread = std::this_thread::get_id();
        return v;
    });
    loop.runUntilIdle();
    EXPECT_EQ(g.get(), 42);
    EXPECT_NE(jobThread, loopThread);
    EXPECT_EQ(answerThread, loopThread);
    auto bad = pool.run([]() -> int { throw std::runtime_error("decode"); });
    loop.runUntilIdle();
    EXPECT_THROW(bad.get(), std::runtime_error);
}

// Threads start as jobs come, never more than the pool's size: an unused
// pool holds no thread (nor its malloc arena).
TEST(WorkerPool, StartsThreadsOnlyAsJobsComeUpToItsSize) {
    TestEventLoop loop;
    WorkerPool pool(3);
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool.started(), 0u);
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::vector<Future<int>> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.push_back(pool.run([gate, i] {
            gate.wait();
            return i;
        }));
    EXPECT_EQ(pool.started(), 3u) << "three jobs held at once: three threads, the fourth waits";
    open.set_value();
    loop.runUntilIdle();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(jobs[i].get(), i);
    EXPECT_EQ(pool.started(), 3u);
}

TEST(CancelToken, CancelsOnceWithReasonAndNotifies) {
    CancelToken t;
    std::vector<std::string> reasons;
    int id = t.onCancel([&](const std::string& r) { reasons.push_back(r); });
    int id2 = t.onCancel([&](const std::string& r) { reasons.push_back("removed " + r); });
    t.removeListener(id2);
    (void)id;
    t.cancel("signed out");
    t.cancel("again");
    EXPECT_TRUE(t.isCancelled());
    EXPECT_EQ(t.reason(), "signed out");
    EXPECT_EQ(reasons, std::vector<std::string>{"signed out"});
    EXPECT_THROW(t.throwIfCancelled(), CancelledError);
    bool late = false;
    t.onCancel([&](const std::string&) { late = true; });
    EXPECT_TRUE(late);
}

TEST(CancelToken, AJoinedTokenEndsWithEitherAndLeavesNothingOnThem) {
    struct Case {
        const char* cancelled;
        bool first;
    };
    for (const Case& c : {Case{"the caller's", true}, Case{"the session's", false}}) {
        SCOPED_TRACE(c.cancelled);
        CancelToken own;
        CancelToken session;
        CancelToken joined = CancelToken::joined(own, session);
        std::string heard;
        joined.onCancel([&](const std::string& r) { heard = r; });
        EXPECT_FALSE(joined.isCancelled());
        (c.first ? own : session).cancel("ended");
        EXPECT_TRUE(joined.isCancelled());
        EXPECT_EQ(heard, "ended");
        EXPECT_FALSE((c.first ? session : own).isCancelled()) << "a join cancels nothing it joined";
    }
    // Already cancelled: the join is too.
    CancelToken gone;
    gone.cancel("signed out");
    EXPECT_EQ(CancelToken::joined(CancelToken(), gone).reason(), "signed out");

    // A join of joins holds its chain: the inner one may go first.
    CancelToken outer;
    CancelToken client;
    CancelToken chained = CancelToken::joined(CancelToken(), CancelToken::joined(client, outer));
    client.cancel("signed out");
    EXPECT_EQ(chained.reason(), "signed out");

    // A long-lived token joined once per request keeps no listener per request.
    CancelToken session;
    for (int i = 0; i < 100; ++i) {
        CancelToken request = CancelToken::joined(CancelToken(), session);
        EXPECT_EQ(session.listenerCount(), 1u);
    }
    EXPECT_EQ(session.listenerCount(), 0u);
    session.cancel();
}

// The answer is posted from the worker thread, where no context is set; the
// continuation still runs under the context of whoever awaited or chained.
TEST(CallContext, FollowsAnAwaitAndAThenAcrossAWorkerAnswer) {
    TestEventLoop loop;
    WorkerPool pool(1);
    auto run = [](WorkerPool* p) -> Future<std::string> {
        auto job = p->run([] { return 1; });
        int v = co_await std::move(job);
        (void)v;
        co_return CallContext::current().get("marker").value_or("(none)");
    };
    Future<std::string> awaited;
    Future<std::string> chained;
    {
        CallContext::Scope scope(CallContext::current().with("marker", "shadow"));
        awaited = run(&pool);
        chained = pool.run([] { return 2; }).then([](int) {
            return CallContext::current().get("marker").value_or("(none)");
        });
    }
    loop.runUntilIdle();
    EXPECT_EQ(awaited.get(), "shadow");
    EXPECT_EQ(chained.get(), "shadow");
    EXPECT_FALSE(CallContext::current().has("marker"));
}
