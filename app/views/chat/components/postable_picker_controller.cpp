#include "app/views/chat/components/postable_picker_controller.h"

#include <glib.h>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/user/member_list.h"
#include "app/models/user/user_model.h"
#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/user_lookups.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// Between fields: no typed text holds it, so a match never spans two.
constexpr char kPickerFieldSeparator = '\x1f';

std::string pickerTitleOf(const Postable& post) {
    if (auto* c = dynamic_cast<const CaseModel*>(&post)) return c->title();
    if (auto* a = dynamic_cast<const ArticleModel*>(&post)) return a->title();
    return {};
}

std::string pickerErrorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

std::string pickerLowered(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out = text;
        for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
        return out;
    }
    gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = lowered ? lowered : text;
    g_free(lowered);
    return out;
}

PostablePickerState PostablePickerState::copyWith(Changes c) const {
    PostablePickerState s = *this;
    if (c.postables) s.postables = std::move(*c.postables);
    if (c.filteredPostables) s.filteredPostables = std::move(*c.filteredPostables);
    if (c.selectedPostable) s.selectedPostable = std::move(c.selectedPostable);
    if (c.searchTerm) s.searchTerm = std::move(*c.searchTerm);
    if (c.isLoading) s.isLoading = *c.isLoading;
    if (c.error) s.error = std::move(c.error);
    return s;
}

PostableSearchIndex::OwnerNames PostableSearchIndex::ownerNamesOf(const MemberList& members) {
    OwnerNames out;
    out.reserve(members.size());
    for (const UserModel& m : members) {
        if (m.id) out.emplace(*m.id, pickerLowered(m.displayName()));
    }
    return out;
}

void PostableSearchIndex::rebuild(const std::vector<PostablePtr>& posts, const OwnerNames& owners) {
    entries_.clear();
    entries_.reserve(posts.size());
    for (const PostablePtr& p : posts) {
        Entry e;
        e.post = p.get();
        e.haystack = pickerLowered(pickerTitleOf(*p));
        if (auto* c = dynamic_cast<const CaseModel*>(p.get())) {
            for (const CaseTreatmentModel& t : c->caseTreatments()) {
                if (t.code) e.haystack += kPickerFieldSeparator + pickerLowered(*t.code);
                if (t.treatmentName) e.haystack += kPickerFieldSeparator + pickerLowered(*t.treatmentName);
            }
        }
        if (auto it = owners.find(p->ownerId()); it != owners.end()) e.haystack += kPickerFieldSeparator + it->second;
        entries_.push_back(std::move(e));
    }
}

std::vector<PostablePtr> PostableSearchIndex::filter(const std::vector<PostablePtr>& posts,
                                                     const std::string& text) const {
    if (g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())) < 2) return posts;
    std::string needle = pickerLowered(text);
    std::erase(needle, kPickerFieldSeparator);
    std::vector<PostablePtr> out;
    const bool indexed = entries_.size() == posts.size();
    for (std::size_t i = 0; i < posts.size(); ++i) {
        if (!indexed || entries_[i].post != posts[i].get()) continue;
        if (entries_[i].haystack.find(needle) != std::string::npos) out.push_back(posts[i]);
    }
    return out;
}

PostablePickerState PostablePickerController::build() {
    PostablePickerState initial;
    auto self = weak_from_this();
    auto readList = [this](const platform::AsyncValue<std::vector<PostablePtr>>& v, PostablePickerState& s) {
        if (v.hasError() && !v.isLoading()) {
            s.error = pickerErrorText(v.error());
            s.isLoading = false;
            return;
        }
        const std::vector<PostablePtr> list = v.value().value_or(std::vector<PostablePtr>{});
        index_.rebuild(list, owners_);
        s.postables = list;
        s.filteredPostables = list;
        s.isLoading = false;
    };
    try {
        const platform::AsyncValue<MemberList> members = ref().read(allUsersControllerProvider);
        if (members.value()) owners_ = PostableSearchIndex::ownerNamesOf(*members.value());
        const auto source = mediaType_ == MediaType::cases ? ref().read(publishedCasesProvider) : ref().read(articlesProvider);
        readList(source, initial);
    } catch (...) {
        initial.error = pickerErrorText(std::current_exception());
        initial.isLoading = false;
    }
    auto onList = [self](const auto*, const platform::AsyncValue<std::vector<PostablePtr>>& next) {
        auto me = self.lock();
        if (!me || !next.value()) return;
        me->onPostablesUpdate(*next.value());
    };
    if (mediaType_ == MediaType::cases) subscriptions_.push_back(ref().listen(publishedCasesProvider, onList));
    else subscriptions_.push_back(ref().listen(articlesProvider, onList));
    subscriptions_.push_back(
        ref().listen(allUsersControllerProvider, [self](const auto*, const platform::AsyncValue<MemberList>& next) {
            auto me = self.lock();
            if (!me || !next.value()) return;
            me->onMembersUpdate(*next.value());
        }));
    return initial;
}

void PostablePickerController::onPostablesUpdate(const std::vector<PostablePtr>& list) {
    index_.rebuild(list, owners_);
    const PostablePickerState& s = state();
    auto filtered = s.searchTerm.size() >= 2 ? index_.filter(list, s.searchTerm) : list;
    setState(s.copyWith({.postables = list, .filteredPostables = std::move(filtered)}));
}

void PostablePickerController::onMembersUpdate(const MemberList& members) {
    owners_ = PostableSearchIndex::ownerNamesOf(members);
    const PostablePickerState& s = state();
    index_.rebuild(s.postables, owners_);
    if (s.searchTerm.size() >= 2) setState(s.copyWith({.filteredPostables = index_.filter(s.postables, s.searchTerm)}));
}

void PostablePickerController::searchPostables(const std::string& text) {
    const PostablePickerState& s = state();
    setState(s.copyWith({.filteredPostables = index_.filter(s.postables, text), .searchTerm = text}));
}

void PostablePickerController::selectPostable(PostablePtr postable) {
    setState(state().copyWith({.selectedPostable = std::move(postable)}));
}

void PostablePickerController::clearSelection() {
    PostablePickerState s = state();
    s.selectedPostable.reset();
    setState(std::move(s));
}

const platform::NotifierProviderFamily<PostablePickerController, MediaType> postablePickerControllerProvider(
    "postablePickerControllerProvider");

}  // namespace quorvane
