#pragma once
// Everything the local backend knows, in memory, as one store: each area
// keeps its own part here (one object of a type of its own, made on first
// use). The server holds one lock for the whole of a request, so a request
// sees and leaves the store in one piece, whichever areas it touches; a
// request that fails half-way is undone from a snapshot. The parts hold no
// locks of their own.
#include <map>
#include <memory>
#include <typeindex>

namespace quorvane::devserver {

struct PartHolder;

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

private:
    template <class Part>
    struct Holder;
    std::map<std::type_index, std::unique_ptr<PartHolder>> parts_;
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

}  // namespace quorvane::devserver
