#pragma once
// The one owner of the posts the member has loaded: cases, articles and
// text posts, newest first. It loads, pages and refreshes the main post
// list, completes the loaded cases and articles in the background, and
// holds the small operations every post operation shares.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/cases/phi_refusal.h"
#include "app/models/cases/case_model.h"
#include "app/models/cases/multi_space_post_result.h"
#include "app/models/enums/notification_type.h"
#include "app/models/enums/phi_attestation.h"
#include "app/models/photo/picked_file.h"
#include "app/models/enums/state_status.h"
#include "app/models/postable/article_model.h"
#include "app/repositories/postable/postable_repository.h"
#include "platform/state/async_notifier_provider.h"

namespace quorvane {

class AttestationRepository;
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

// What the case pages hand over: the case as the page built it (client id,
// owner, texts, spaces, treatments; for an edit, the photos it had) and the
// staged files with their per-file choices, keyed by path.
struct CasePhotoInputs {
    std::optional<PhiAttestation> attestation;
    std::map<std::string, std::string> photoCaptions;
    CaseModel theCase{CaseFields{}};
    std::optional<std::string> cdtCode;
    std::map<std::string, std::string> displayVariants;
    std::vector<PickedFile> files;
    std::map<std::string, std::string> procedureStages;
    std::optional<std::string> toothNumber;
};

struct CaseCreateRequest : CasePhotoInputs {
    int primaryFileIndex = 0;
};

// New files are added, removed photos deleted.
struct CaseEditRequest : CasePhotoInputs {
    std::vector<PhotoModel> removedPhotos;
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
    // Follower notices in flight at once; the rest wait their turn in order.
    static constexpr int kNoticesInFlight = 4;

    // -- cases: creation -----------------------------------------------------
    // Outcome in the state. Once the case request succeeded the case counts
    // as created, whatever fails after it.
    platform::Future<void> createCase(CaseCreateRequest request);
    // One case per distinct space, in order.
    platform::Future<MultiSpacePostResult> createCaseMultiSpace(CaseCreateRequest request,
                                                                std::vector<std::string> spaceIds);
    // Raises AttestationNotRecordedException when the case has photos and
    // the attestation is missing or was not recorded.
    platform::Future<void> requireAttestation(std::optional<PhiAttestation> attestation, int photoCount,
                                              std::string caseId);
    void enqueueBackgroundUploads(const std::string& caseId, const std::vector<PickedFile>& localFiles,
                                  std::vector<PhotoModel> photos, std::vector<std::string> spaceIds,
                                  bool captureChartLabels = true, std::optional<std::string> cdtCode = {},
                                  std::optional<std::string> toothNumber = {});
    // One clinician tooth label for one photo; never fails.
    platform::Future<void> captureChartLabels(std::optional<std::string> cdtCode, std::vector<PhotoModel> photos,
                                              int index, std::optional<std::string> toothNumber);
    void notifyFollowersOfCreatedCases(const std::vector<SpacePostResult>& results);

    // -- cases: reads, edits, deletes, likes ---------------------------------
    // True only when the case was fetched and added.
    platform::Future<bool> fetchCaseById(std::string id);
    platform::Future<std::optional<PostableFetchFailure>> loadCaseById(std::string id);
    platform::Future<std::optional<PostableFetchFailure>> refreshCaseById(std::string id);
    void evictCase(const std::string& id);
    platform::Future<void> editCase(CaseEditRequest request);
    platform::Future<void> deleteCase(std::string id, std::optional<std::string> spaceId = {});
    platform::Future<void> toggleFavoriteCase(std::string id, std::shared_ptr<const CaseModel> displayed = nullptr);
    platform::Future<void> toggleFavoriteArticle(std::string id, std::shared_ptr<const ArticleModel> displayed = nullptr);
    // The stored photo in place of the local one; none drops it.
    void replaceCasePhoto(const std::string& caseId, const std::optional<PhotoModel>& stored, const std::string& localPhotoId);
    // The saved order of a case's or an article's photos, put into every
    // loaded post with that id; nothing when none is loaded.
    void applyReorderedPhotos(const std::string& parentId, const std::vector<PhotoModel>& photos);
    // A comment stored on a loaded case or article: its count goes up by
    // one, in the loaded posts and in the server-filtered tabs (nothing
    // where it is not listed).
    void noteCommentAdded(const std::string& postId);

    // -- text posts ----------------------------------------------------------
    // Shown first as "sending" while it is stored, then as stored; a refusal
    // removes it again and fails with the cause. Sent also when no posts
    // are loaded (nothing is shown then).
    platform::Future<void> createTextPost(std::string text, std::optional<std::string> spaceId);
    // Another post shared into a space: a text post of its reference text.
    platform::Future<void> sharePostToSpace(PostKind kind, std::string postId, std::string spaceId);
    // The whole photo list of a case the feed loaded at its tiers only; a
    // case loaded in full asks nothing. Never fails.
    platform::Future<void> restoreFullPhotos(std::string caseId);

    // -- articles ------------------------------------------------------------
    platform::Future<void> createArticle(ArticleModel article, std::vector<PickedFile> files);
    platform::Future<void> updateArticle(ArticleModel article, std::vector<PickedFile> newFiles,
                                         std::vector<PhotoModel> removedPhotos);
    // Whether the server deleted it; a refusal puts it back.
    platform::Future<bool> deleteArticle(std::string id);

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
    platform::Future<void> toggleFavorite(std::string id, PostablePtr displayed, PostKind kind);
    void fetchAndUpdateCaseDetails(CaseModel c);
    struct Notice {
        std::string receiverId;
        std::string referenceId;
        std::string senderId;
        std::string senderName;
        NotificationType type;
    };
    // Sends the waiting follower notices, one worker of at most
    // kNoticesInFlight.
    platform::Future<void> drainNotices();
    // The post of that id replaced (or appended when `appendWhenMissing`);
    // false when there is no state.
    bool publishPost(const PostablePtr& post, bool appendWhenMissing = false,
                     std::optional<StateStatus> updateStatus = std::nullopt);
    // `patch` applied to the loaded post of that id and to its copies in
    // the server-filtered feeds.
    void publishPatch(const std::string& id, const std::function<PostablePtr(const PostablePtr&)>& patch);
    // Puts a post back where it was: before the post that followed it, else
    // at its old index.
    void putBack(const PostablePtr& post, std::size_t index, const std::optional<std::string>& nextId,
                 std::optional<StateStatus> updateStatus);
    void failCaseWrite(std::exception_ptr failure, const char* function);
    // updateStatus loading and the last outcome cleared; the multi-space
    // fields too when asked.
    void publishWriteStarted(bool multiSpace = false);
    struct Removed {
        PostablePtr post;  // none when it was not loaded
        std::size_t index = 0;
        std::optional<std::string> nextId;
    };
    // Publishes the posts without that id.
    Removed removeLoaded(const std::string& id, std::optional<StateStatus> updateStatus = std::nullopt);
    platform::Future<MultiSpacePostResult> createInSpaces(CaseCreateRequest request, std::vector<std::string> spaceIds);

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
    std::shared_ptr<AttestationRepository> attestationRepository_;
    std::deque<Notice> notices_;
    int noticeWorkers_ = 0;
    int feedGeneration_ = 0;
    std::set<std::string> thumbTierCaseIds_;
    std::set<std::string> fullPhotoCaseIds_;
};

// The fresh copy of a post with the enrichment of the previously loaded copy
// carried over.
PostablePtr carryPostableEnrichment(const PostablePtr& fresh, const PostablePtr& previous);

// Kept for the container's life.
extern const platform::AsyncNotifierProvider<PostableController> postableControllerProvider;

// A post tile's like: the favourite of a case or an article toggled through
// the controller; none for other kinds.
std::function<void()> postableLikeAction(platform::ProviderContainer& container, const PostablePtr& post);

}  // namespace quorvane
