#pragma once
// Everything the local backend knows, in memory, as one store: each area
// keeps its own part here (one object of a type of its own, made on first
// use). The server holds one lock for the whole of a request, so a request
// sees and leaves the store in one piece, whichever areas it touches; a
// request that fails half-way is undone from a snapshot, or, for a write
// that records each change before it makes it, from its undo log. The parts
// hold no locks of their own.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace quorvane::devserver {

struct PartHolder;

// What a recorded write changed, as steps that put it back, newest last.
// Outside a recorded write nothing is kept.
class UndoLog {
public:
    bool recording() const { return recording_; }
    // Before the entry at `key` changes (or is added): it comes back as it
    // is now, or goes again when there is none.
    template <class Map>
    void keepEntry(Map& map, const typename Map::key_type& key) {
        if (!recording_) return;
        auto it = map.find(key);
        std::optional<typename Map::mapped_type> before;
        if (it != map.end()) before = it->second;
        steps_.push_back([&map, key, before = std::move(before)]() mutable {
            if (before)
                map.insert_or_assign(key, std::move(*before));
            else
                map.erase(key);
        });
    }
    // Before `value` changes.
    template <class T>
    void keepValue(T& value) {
        if (!recording_) return;
        steps_.push_back([&value, before = value]() { value = before; });
    }

private:
    friend class Store;
    bool recording_ = false;
    std::vector<std::function<void()>> steps_;
};

class Store {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The area's part; made empty on first use. A reference stays valid for
    // the life of the store (restores assign into it).
    template <class Part>
    Part& part() {
        auto& slot = parts_[std::type_index(typeid(Part))];
        if (!slot) slot = std::make_unique<Holder<Part>>();
        return static_cast<Holder<Part>&>(*slot).value;
    }

    // A copy of every part, to restore when a request fails.
    class Snapshot {
    public:
        Snapshot(Snapshot&&) = default;

    private:
        friend class Store;
        Snapshot() = default;
        std::map<std::type_index, std::unique_ptr<PartHolder>> parts;
    };
    Snapshot snapshot() const;
    // Puts every part back as the snapshot had it; a part made since goes
    // back to empty.
    void restore(const Snapshot& snapshot);

    // Where a recorded write keeps what it changes.
    UndoLog& undoLog() { return undo_; }
    // Runs `work`, a write that keeps every change in undoLog() before it
    // makes it; when it throws, its changes are undone, newest first, and
    // the exception goes on. Costs what the write changes, not a copy of
    // every part.
    void recordedWrite(const std::function<void()>& work);

private:
    template <class Part>
    struct Holder;
    std::map<std::type_index, std::unique_ptr<PartHolder>> parts_;
    UndoLog undo_;
};

struct PartHolder {
    virtual ~PartHolder() = default;
    virtual std::unique_ptr<PartHolder> clone() const = 0;
    virtual void assign(const PartHolder& from) = 0;
    virtual void clear() = 0;
};

template <class Part>
struct Store::Holder : PartHolder {
    Part value{};
    std::unique_ptr<PartHolder> clone() const override {
        auto copy = std::make_unique<Holder<Part>>();
        copy->value = value;
        return copy;
    }
    void assign(const PartHolder& from) override { value = static_cast<const Holder<Part>&>(from).value; }
    void clear() override { value = Part{}; }
};

inline Store::Snapshot Store::snapshot() const {
    Snapshot copy;
    for (const auto& [type, holder] : parts_) copy.parts.emplace(type, holder->clone());
    return copy;
}

inline void Store::restore(const Snapshot& snapshot) {
    for (auto& [type, holder] : parts_) {
        auto saved = snapshot.parts.find(type);
        if (saved == snapshot.parts.end()) {
            holder->clear();
        } else {
            holder->assign(*saved->second);
        }
    }
}

inline void Store::recordedWrite(const std::function<void()>& work) {
    undo_.recording_ = true;
    undo_.steps_.clear();
    try {
        work();
    } catch (...) {
        undo_.recording_ = false;
        auto steps = std::move(undo_.steps_);
        undo_.steps_.clear();
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
        throw;
    }
    undo_.recording_ = false;
    undo_.steps_.clear();
}

}  // namespace quorvane::devserver
