#pragma once
// Performance transactions and their child spans. Handles are cheap copies of
// one shared record; finishing the transaction sends it (when sampled) with
// the spans that finished before it.
#include <memory>
#include <optional>
#include <string>

#include "platform/sentry/event.h"

namespace platform::sentry {

class SpanHandle;

class Transaction {
public:
    struct State;
    Transaction() = default;
    explicit Transaction(std::shared_ptr<State> s) : state_(std::move(s)) {}

    bool valid() const { return state_ != nullptr; }
    bool isSampled() const;
    bool isFinished() const;
    std::string name() const;
    std::string traceId() const;
    std::string spanId() const;

    SpanHandle startChild(std::string op, std::optional<std::string> description = {});
    // A child that began earlier, for a span recorded after the fact.
    SpanHandle startChildAt(std::string op, WallTime start, std::optional<std::string> description = {});
    void setData(std::string key, Value value);
    void setTag(std::string key, std::string value);
    void setStatus(std::string status);
    // When it began, for a transaction sent after the fact; the start of
    // the call that made it otherwise.
    void setStartTimestamp(WallTime start);
    // A measurement with its unit ("none", "millisecond", ...), sent as
    // {"value": value, "unit": unit}.
    void setMeasurement(std::string name, double value, std::string unit);
    // Sends the transaction when sampled; a second call does nothing.
    void finish(std::optional<std::string> status = {});

private:
    std::shared_ptr<State> state_;
};

class SpanHandle {
public:
    SpanHandle() = default;
    SpanHandle(std::shared_ptr<Transaction::State> s, std::size_t index) : state_(std::move(s)), index_(index) {}

    bool valid() const { return state_ != nullptr; }
    std::string spanId() const;
    SpanHandle startChild(std::string op, std::optional<std::string> description = {});
    void setData(std::string key, Value value);
    void setTag(std::string key, std::string value);
    void setStatus(std::string status);
    void finish(std::optional<std::string> status = {});

private:
    std::shared_ptr<Transaction::State> state_;
    std::size_t index_ = 0;
};

}  // namespace platform::sentry
