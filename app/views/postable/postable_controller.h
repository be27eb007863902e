#pragma once
// The one owner of the posts the member has loaded: cases, articles and
// text posts, newest first. It loads, pages and refreshes the main post
// list, completes the loaded cases and articles in the background, and
// holds the small operations every post operation shares.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/case/phi_refusal.h"
#include "app/models/cases/case_model.h"
#include "app/models/enums/notification_type.h"
#include "app/models/enums/state_status.h"
#include "app/models/postable/article_model.h"
#include "app/repositories/postable/postable_repository.h"
#include "platform/state/providers.h"

namespace quorvane {

class CommentRepository;
class FollowRepository;
class GalleryRepository;
class NotificationRepository;
class TreatmentRepository;

struct PostableState {
    std::vector<PostablePtr> postables;
    StateStatus status = StateStatus::idle;
    StateStatus updateStatus = StateStatus::idle;
    int currentPage = 0;
    int nextPage = 1;
    bool hasMore = true;
    bool isPaginating = false;
    int failedPhotoUploads = 0;
    bool attestationFailed = false;
    std::optional<PhiRefusal> phiRefusal;
    std::optional<std::string> createdCaseId;
    std::vector<std::string> failedSpaceIds;

    struct Changes {
        std::optional<std::vector<PostablePtr>> postables;
        std::optional<StateStatus> status;
        std::optional<StateStatus> updateStatus;
        std::optional<int> currentPage;
        std::optional<int> nextPage;
        std::optional<bool> hasMore;
        std::optional<bool> isPaginating;
        std::optional<int> failedPhotoUploads;
        std::optional<bool> attestationFailed;
        // Absent keeps the value; an explicit none clears it.
        std::optional<std::optional<PhiRefusal>> phiRefusal;
        std::optional<std::optional<std::string>> createdCaseId;
        std::optional<std::vector<std::string>> failedSpaceIds;
    };
    PostableState copyWith(Changes changes) const;
    bool operator==(const PostableState&) const;
};

class PostableController : public platform::AsyncNotifier<PostableState>,
                           public std::enable_shared_from_this<PostableController> {
public:
    platform::Future<PostableState> build() override;
    // True on success and when a newer refresh superseded this one.
    platform::Future<bool> refreshFeed();
    platform::Future<void> fetchNextPage();

    // -- shared by the post operations ---------------------------------------
    // Rolls back an optimistic change.
    void restorePostables(const std::optional<std::vector<PostablePtr>>& saved);
    void refreshSpaceFeeds(const std::vector<std::optional<std::string>>& spaceIds);
    // Never fails.
    platform::Future<void> sendNotificationSafely(std::string receiverId, std::string referenceId,
                                                  std::string senderId, std::string senderName, NotificationType type);
    void notifyFollowers(const std::vector<std::string>& followerIds, const std::string& referenceId,
                         const std::string& senderId, const std::string& senderName,
                         const std::optional<std::string>& spaceId, NotificationType type);
    bool followersCanSeeSpacePost(const std::optional<std::string>& spaceId) const;

    // -- background enrichment -----------------------------------------------
    // Starts the enrichment of those posts and returns at once.
    void fetchAllDetailsInBackground(std::vector<PostablePtr> posts);
    struct CaseDetails {
        std::optional<std::vector<PhotoModel>> photos;
        std::optional<int> commentCount;
        std::optional<std::vector<FollowModel>> followers;
        std::optional<std::vector<CaseTreatmentModel>> treatments;
    };
    // What is not given is read one by one.
    platform::Future<CaseModel> fetchCaseDetails(CaseModel c, CaseDetails given = {});
    struct ArticleDetails {
        std::optional<int> commentCount;
        std::optional<std::vector<FollowModel>> followers;
        std::optional<std::vector<PhotoModel>> photos;
    };
    platform::Future<ArticleModel> fetchArticleDetails(ArticleModel a, ArticleDetails given = {});
    // The enriched post, keeping a restored full photo list of the current.
    PostablePtr keepRestoredPhotos(const PostablePtr& enriched, const PostablePtr& current) const;

    // Cases whose loaded photos are the reduced tiers, and cases whose full
    // photo list was restored; the full-photo restore reads and moves them.
    std::set<std::string>& thumbTierCaseIds() { return thumbTierCaseIds_; }
    std::set<std::string>& fullPhotoCaseIds() { return fullPhotoCaseIds_; }

private:
    const PostableState* current() const;
    void publish(PostableState next);
    platform::Future<PostableState> fetchPostables();
    void fetchPostablesInBackground();
    platform::Future<void> runEnrichment(std::vector<PostablePtr> posts);
    platform::Future<std::vector<PostablePtr>> enrichChunk(std::vector<PostablePtr> chunk,
                                                           std::shared_ptr<std::map<std::string, std::vector<PhotoModel>>> photoMap);
    platform::Future<void> fetchChunkPhotos(std::vector<std::string> articleIds, std::vector<std::string> caseIds,
                                            std::shared_ptr<std::map<std::string, std::vector<PhotoModel>>> photoMap);
    // Every loaded post whose id `replacements` holds is replaced.
    void publishReplacements(const std::map<std::string, PostablePtr>& replacements);

    std::shared_ptr<PostableRepository> postableRepository_;
    std::shared_ptr<GalleryRepository> galleryRepository_;
    std::shared_ptr<FollowRepository> followRepository_;
    std::shared_ptr<TreatmentRepository> treatmentRepository_;
    std::shared_ptr<NotificationRepository> notificationRepository_;
    std::shared_ptr<CommentRepository> commentRepository_;
    int feedGeneration_ = 0;
    std::set<std::string> thumbTierCaseIds_;
    std::set<std::string> fullPhotoCaseIds_;
};

// The fresh copy of a post with the enrichment of the previously loaded copy
// carried over.
PostablePtr carryPostableEnrichment(const PostablePtr& fresh, const PostablePtr& previous);

// Kept for the container's life.
extern const platform::AsyncNotifierProvider<PostableController> postableControllerProvider;

}  // namespace quorvane
