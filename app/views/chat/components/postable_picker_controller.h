#pragma once
// The list, the search and the selection of the post picker, one
// controller per kind (cases or articles) while a picker of that kind is
// open. The posts come from those the app-wide post controller holds; owner
// names for the search from the members the app knows, looked up through a
// map made once per change of that list.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/models/postable/postable.h"
#include "app/utils/media_type.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider.h"

namespace quorvane {

class MemberList;

struct PostablePickerState {
    std::vector<PostablePtr> postables;
    std::vector<PostablePtr> filteredPostables;
    PostablePtr selectedPostable;
    std::string searchTerm;
    bool isLoading = true;
    std::optional<std::string> error;

    // A value not given, or given as null, keeps the current one.
    struct Changes {
        std::optional<std::vector<PostablePtr>> postables;
        std::optional<std::vector<PostablePtr>> filteredPostables;
        PostablePtr selectedPostable;
        std::optional<std::string> searchTerm;
        std::optional<bool> isLoading;
        std::optional<std::string> error;
    };
    PostablePickerState copyWith(Changes c) const;
};

// What the search reads of each post, lower-cased once per change of the
// list or of the members: title, a case's treatment codes and names, and
// the owner's display name, each field apart.
class PostableSearchIndex {
public:
    // Owner id to the owner's lower-cased display name.
    using OwnerNames = std::unordered_map<std::string, std::string>;
    static OwnerNames ownerNamesOf(const MemberList& members);

    void rebuild(const std::vector<PostablePtr>& posts, const OwnerNames& owners);
    // The posts in order whose fields hold `text` lower-cased (not
    // trimmed); the list itself for a text under two characters.
    std::vector<PostablePtr> filter(const std::vector<PostablePtr>& posts, const std::string& text) const;

private:
    struct Entry {
        const Postable* post = nullptr;
        // The fields joined by a separator no typed text holds.
        std::string haystack;
    };
    std::vector<Entry> entries_;
};

// Lower-cased the way the search compares.
std::string pickerLowered(const std::string& text);

class PostablePickerController : public platform::Notifier<PostablePickerState>,
                                 public std::enable_shared_from_this<PostablePickerController> {
public:
    explicit PostablePickerController(MediaType mediaType) : mediaType_(mediaType) {}
    PostablePickerState build() override;

    void searchPostables(const std::string& text);
    void selectPostable(PostablePtr postable);
    void clearSelection();
    MediaType mediaType() const { return mediaType_; }

private:
    void onPostablesUpdate(const std::vector<PostablePtr>& list);
    void onMembersUpdate(const MemberList& members);

    MediaType mediaType_;
    PostableSearchIndex index_;
    PostableSearchIndex::OwnerNames owners_;
    std::vector<platform::ProviderSubscription> subscriptions_;
};

extern const platform::NotifierProviderFamily<PostablePickerController, MediaType> postablePickerControllerProvider;

}  // namespace quorvane
