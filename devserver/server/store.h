#pragma once
// Everything the local backend knows, in memory, as one store: each area
// keeps its own part here (one object of a type of its own, made on first
// use). The server holds one lock for the whole of a request, so a request
// sees and leaves the store in one piece, whichever areas it touches; a
// request that fails half-way is undone. A part that records its own
// changes (it has `recordChangesIn(UndoLog&)`, and every change it makes
// goes through its own methods, which keep what they change in that log
// first) is undone from the log and never copied, so a write costs what it
// changes there; the other parts are copied before a write and put back
// from the copy. The parts hold no locks of their own.
#include <functional>
#include <map>
#include <memory>
#include <cstddef>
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
    // After a change: `step` puts it back (it runs with the changes made
    // since already put back, and is not recorded itself).
    void onUndo(std::function<void()> step) {
        if (recording_) steps_.push_back(std::move(step));
    }

private:
    friend class Store;
    bool recording_ = false;
    std::vector<std::function<void()>> steps_;
};

// A part that keeps its changes in the store's undo log itself.
template <class Part>
concept RecordsItsChanges = requires(Part& part, UndoLog& undo) { part.recordChangesIn(undo); };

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
        if (!slot) {
            auto holder = std::make_unique<Holder<Part>>();
            if constexpr (RecordsItsChanges<Part>) holder->value.recordChangesIn(undo_);
            slot = std::move(holder);
        }
        return static_cast<Holder<Part>&>(*slot).value;
    }

    // A copy of every part that does not record its changes, to restore
    // when a request fails.
    class Snapshot {
    public:
        Snapshot(Snapshot&&) = default;

    private:
        friend class Store;
        Snapshot() = default;
        std::map<std::type_index, std::unique_ptr<PartHolder>> parts;
    };
    Snapshot snapshot() const;
    // Puts those parts back as the snapshot had them; such a part made
    // since goes back to empty.
    void restore(const Snapshot& snapshot);
    // How many parts a snapshot copies (the others record their changes).
    std::size_t copiedParts() const;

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
    virtual bool recordsItsChanges() const = 0;
    virtual std::unique_ptr<PartHolder> clone() const = 0;
    virtual void assign(const PartHolder& from) = 0;
    virtual void clear() = 0;
};

template <class Part>
struct Store::Holder : PartHolder {
    Part value{};
    bool recordsItsChanges() const override { return RecordsItsChanges<Part>; }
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
    for (const auto& [type, holder] : parts_) {
        if (!holder->recordsItsChanges()) copy.parts.emplace(type, holder->clone());
    }
    return copy;
}

inline std::size_t Store::copiedParts() const {
    std::size_t copied = 0;
    for (const auto& [type, holder] : parts_) copied += holder->recordsItsChanges() ? 0 : 1;
    return copied;
}

inline void Store::restore(const Snapshot& snapshot) {
    for (auto& [type, holder] : parts_) {
        if (holder->recordsItsChanges()) continue;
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
