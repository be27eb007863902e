#pragma once
// The conversation's messages as an immutable list that is cheap to change
// at its end: a long settled part shared from record to record and a short
// recent part. Replacing the answer being written copies only the recent
// part, so a publication costs the same in a long conversation as in a
// short one. Two records holding the same list share both parts.
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"

namespace quorvane {

class VeskaMessageList {
public:
    // Messages past this many in the recent part move to the settled part.
    static constexpr std::size_t kRecentLimit = 8;

    VeskaMessageList();
    explicit VeskaMessageList(std::vector<Message> messages);

    std::size_t size() const { return frozen_->size() + recent_->size(); }
    bool empty() const { return size() == 0; }
    const Message& operator[](std::size_t i) const {
        return i < frozen_->size() ? (*frozen_)[i] : (*recent_)[i - frozen_->size()];
    }
    const Message& back() const { return (*this)[size() - 1]; }
    // The position of the message with `id`, searched from the end.
    std::optional<std::size_t> indexOf(const std::string& id) const;
    const Message* find(const std::string& id) const;

    VeskaMessageList withAppended(Message message) const;
    VeskaMessageList withReplaced(std::size_t index, Message message) const;
    VeskaMessageList without(std::size_t index) const;
    std::vector<Message> toVector() const;

    // The same shared parts: nothing changed.
    bool sameAs(const VeskaMessageList& other) const {
        return frozen_ == other.frozen_ && recent_ == other.recent_;
    }
    bool operator==(const VeskaMessageList& other) const;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Message;
        using difference_type = std::ptrdiff_t;
        using pointer = const Message*;
        using reference = const Message&;
        const_iterator(const VeskaMessageList* list, std::size_t i) : list_(list), i_(i) {}
        reference operator*() const { return (*list_)[i_]; }
        pointer operator->() const { return &(*list_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const VeskaMessageList* list_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    using Part = std::shared_ptr<const std::vector<Message>>;
    VeskaMessageList(Part frozen, Part recent) : frozen_(std::move(frozen)), recent_(std::move(recent)) {}
    Part frozen_;
    Part recent_;
};

}  // namespace quorvane
