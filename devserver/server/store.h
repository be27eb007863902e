#pragma once
// Everything the local backend knows, in memory, as one store: each area
// keeps its own part here (one object of a type of its own, made on first
// use). The server holds one lock for the whole of a request, so a request
// sees and leaves the store in one piece, whichever areas it touches; a
// request that fails half-way is undone. Every part records its own
// changes (it has `recordChangesIn(UndoLog&)`, and every change it makes
// goes through its own methods, or the recorded containers below, which
// keep what they change in that log first): a failed write is undone from
// the log and no part is ever copied, so a write costs what it changes.
// The parts hold no locks of their own.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <typeindex>
#include <utility>
#include <vector>

namespace quorvane::devserver {

// What a recorded write changed, as steps that put it back, newest last.
// Outside a recorded write nothing is kept.
class UndoLog {
public:
    bool recording() const { return recording_; }
    // How many steps the write under way has kept.
    std::size_t kept() const { return steps_.size(); }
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

// The containers a part keeps its data in: read as the standard ones, and
// changed only through methods that keep the change in the log first. Undo
// steps run newest first, so a step finds the container as the change left
// it and may name places by index. None is assigned whole: that would
// change it unrecorded (and drop the log it records in).
template <class T>
class RecordedList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    RecordedList() = default;
    RecordedList(const RecordedList&) = delete;
    RecordedList& operator=(const RecordedList&) = delete;

    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t place) const { return items_[place]; }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }
    const std::vector<T>& items() const { return items_; }

    void push_back(T value) {
        items_.push_back(std::move(value));
        if (undo_) undo_->onUndo([this] { items_.pop_back(); });
    }
    void insert(std::size_t place, T value) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(place), std::move(value));
        if (undo_) undo_->onUndo([this, place] { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(place)); });
    }
    // The entry at `place`, kept first, to change now (before the list
    // changes again).
    T& edit(std::size_t place) {
        if (undo_) undo_->onUndo([this, place, before = items_[place]] { items_[place] = before; });
        return items_[place];
    }
    void erase(std::size_t place) {
        if (undo_) {
            undo_->onUndo([this, place, before = items_[place]] {
                items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(place), before);
            });
        }
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(place));
    }
    // Drops the entries `drop` accepts; a failed write puts them back
    // where they were. Answers how many went.
    template <class Drop>
    std::size_t eraseIf(Drop drop) {
        // Each dropped entry with the place it had.
        std::vector<std::pair<std::size_t, T>> dropped;
        std::vector<T> kept;
        kept.reserve(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (drop(std::as_const(items_[i]))) {
                dropped.emplace_back(i, std::move(items_[i]));
            } else {
                kept.push_back(std::move(items_[i]));
            }
        }
        items_ = std::move(kept);
        const std::size_t count = dropped.size();
        if (undo_ && count > 0) {
            undo_->onUndo([this, dropped = std::move(dropped)] {
                for (const auto& [place, item] : dropped)
                    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(place), item);
            });
        }
        return count;
    }
    // Every entry at once (a reorder, a reset): the old list is kept whole.
    void assign(std::vector<T> items) {
        if (undo_) undo_->onUndo([this, before = items_] { items_ = before; });
        items_ = std::move(items);
    }

private:
    UndoLog* undo_ = nullptr;
    std::vector<T> items_;
};

template <class Key, class Value, class Compare = std::less<>>
class RecordedMap {
public:
    using Map = std::map<Key, Value, Compare>;
    using key_type = Key;
    using mapped_type = Value;
    using const_iterator = typename Map::const_iterator;

    RecordedMap() = default;
    RecordedMap(const RecordedMap&) = delete;
    RecordedMap& operator=(const RecordedMap&) = delete;

    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    template <class K>
    const_iterator find(const K& key) const { return entries_.find(key); }
    template <class K>
    std::size_t count(const K& key) const { return entries_.count(key); }
    template <class K>
    bool contains(const K& key) const { return entries_.find(key) != entries_.end(); }
    template <class K>
    const Value& at(const K& key) const { return entries_.at(key); }
    const Map& entries() const { return entries_; }

    // The entry at `key` (made empty when there is none), kept first, to
    // change now.
    Value& edit(const Key& key) {
        if (undo_) undo_->keepEntry(entries_, key);
        return entries_[key];
    }
    void set(const Key& key, Value value) {
        if (undo_) undo_->keepEntry(entries_, key);
        entries_.insert_or_assign(key, std::move(value));
    }
    // False when there was none.
    template <class K>
    bool erase(const K& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return false;
        if (undo_) undo_->keepEntry(entries_, it->first);
        entries_.erase(it);
        return true;
    }
    // Drops the entries `drop` accepts (given key and value); answers how many.
    template <class Drop>
    std::size_t eraseIf(Drop drop) {
        std::vector<Key> keys;
        for (const auto& [key, value] : entries_) {
            if (drop(key, value)) keys.push_back(key);
        }
        for (const auto& key : keys) erase(key);
        return keys.size();
    }

private:
    UndoLog* undo_ = nullptr;
    Map entries_;
};

template <class Key, class Compare = std::less<>>
class RecordedSet {
public:
    using const_iterator = typename std::set<Key, Compare>::const_iterator;

    RecordedSet() = default;
    RecordedSet(const RecordedSet&) = delete;
    RecordedSet& operator=(const RecordedSet&) = delete;

    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    const_iterator begin() const { return keys_.begin(); }
    const_iterator end() const { return keys_.end(); }
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    template <class K>
    std::size_t count(const K& key) const { return keys_.count(key); }
    template <class K>
    bool contains(const K& key) const { return keys_.find(key) != keys_.end(); }

    // False when it was there already.
    bool insert(const Key& key) {
        if (!keys_.insert(key).second) return false;
        if (undo_) undo_->onUndo([this, key] { keys_.erase(key); });
        return true;
    }
    // False when there was none.
    bool erase(const Key& key) {
        auto it = keys_.find(key);
        if (it == keys_.end()) return false;
        if (undo_) undo_->onUndo([this, kept = *it] { keys_.insert(kept); });
        keys_.erase(it);
        return true;
    }

private:
    UndoLog* undo_ = nullptr;
    std::set<Key, Compare> keys_;
};

// One value of a part (a counter, a switch, a small document).
template <class T>
class RecordedValue {
public:
    RecordedValue() = default;
    explicit RecordedValue(T value) : value_(std::move(value)) {}
    RecordedValue(const RecordedValue&) = delete;
    RecordedValue& operator=(const RecordedValue&) = delete;

    void recordChangesIn(UndoLog& undo) { undo_ = &undo; }

    const T& get() const { return value_; }
    operator const T&() const { return value_; }
    // The value, kept first, to change now.
    T& edit() {
        if (undo_) undo_->keepValue(value_);
        return value_;
    }
    void set(T value) { edit() = std::move(value); }

private:
    UndoLog* undo_ = nullptr;
    T value_{};
};

class Store {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The area's part; made empty on first use, and from then on keeping
    // its changes in undoLog(). A reference stays valid for the life of the
    // store.
    template <class Part>
    Part& part() {
        static_assert(RecordsItsChanges<Part>,
                      "a part of the store records its changes (recordChangesIn(UndoLog&)): no part is copied");
        auto& slot = parts_[std::type_index(typeid(Part))];
        if (!slot) {
            auto holder = std::make_unique<Holder<Part>>();
            holder->value.recordChangesIn(undo_);
            slot = std::move(holder);
        }
        return static_cast<Holder<Part>&>(*slot).value;
    }

    // Where a write keeps what it changes.
    UndoLog& undoLog() { return undo_; }
    // Runs `step` once the request under way is over and the store's lock
    // let go (live updates go out then, never while the lock is held); a
    // request that fails drops it.
    void afterCommit(std::function<void()> step) { committed_.push_back(std::move(step)); }
    // The steps of the request under way, for the server to run after it.
    std::vector<std::function<void()>> takeAfterCommit() { return std::exchange(committed_, {}); }
    // Runs `work`, a write whose every change is kept in undoLog() before
    // it is made; when it throws, its changes are undone, newest first, and
    // the exception goes on. Costs what the write changes, not a copy of
    // any part.
    void recordedWrite(const std::function<void()>& work);

private:
    struct PartHolder {
        virtual ~PartHolder() = default;
    };
    template <class Part>
    struct Holder : PartHolder {
        Part value{};
    };
    std::map<std::type_index, std::unique_ptr<PartHolder>> parts_;
    UndoLog undo_;
    std::vector<std::function<void()>> committed_;
};

inline void Store::recordedWrite(const std::function<void()>& work) {
    undo_.recording_ = true;
    undo_.steps_.clear();
    try {
        work();
    } catch (...) {
        undo_.recording_ = false;
        committed_.clear();
        auto steps = std::move(undo_.steps_);
        undo_.steps_.clear();
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
        throw;
    }
    undo_.recording_ = false;
    undo_.steps_.clear();
}

}  // namespace quorvane::devserver
