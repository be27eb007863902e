#pragma once
// The live children of a grid by index, in ascending order: the order they
// are laid out, painted and hit-tested in.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::staggered_grid {

template <class Child>
class TileContainerRenderObjectMixin {
public:
    Child* childAt(int index) const {
        auto it = children_.find(index);
        return it == children_.end() ? nullptr : it->second;
    }
    // Puts `child` at `index`; one already there is dropped first.
    void setChild(int index, Child* child) {
        if (index < 0) throw std::invalid_argument("negative child index " + std::to_string(index));
        if (auto it = children_.find(index); it != children_.end()) {
            Child* old = it->second;
            children_.erase(it);
            dropChild(old);
        }
        adoptChild(child);
        children_[index] = child;
    }
    // Takes the child at `index` out of the list and drops it, if any.
    void removeFromList(int index) {
        auto it = children_.find(index);
        if (it == children_.end()) return;
        Child* old = it->second;
        children_.erase(it);
        dropChild(old);
    }
    std::vector<Child*> children() const {
        std::vector<Child*> out;
        out.reserve(children_.size());
        for (auto& [i, c] : children_) out.push_back(c);
        return out;
    }
    std::vector<int> indices() const {
        std::vector<int> out;
        out.reserve(children_.size());
        for (auto& [i, c] : children_) out.push_back(i);
        return out;
    }
    std::size_t childCount() const { return children_.size(); }
    const std::map<int, Child*>& childMap() const { return children_; }

protected:
    virtual ~TileContainerRenderObjectMixin() = default;
    virtual void adoptChild(Child* child) = 0;
    virtual void dropChild(Child* child) = 0;

private:
    std::map<int, Child*> children_;
};

}  // namespace quorvane::staggered_grid
