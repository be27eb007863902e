// The case operations of the post controller: creation in one space or
// several, the reads that add one case, edits, deletes, likes and the swap
// of a stored photo for its local copy.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <set>

#include "app/models/enums/state_status.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/treatments/treatment_repository.h"
#include "app/services/assistant/ai_service.h"
#include "app/views/cases/upload/case_upload_queue.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "app/views/auth/pledge/pii_pledge.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/postable/postable_operations_internal.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/base/ascii.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace postable_ops {

platform::DateTime utcNow() {
    return platform::DateTime::fromWallTime(
        std::chrono::time_point_cast<std::chrono::microseconds>(platform::EventLoop::current().wallNow()), true);
}

PhotoModel localPhotoOf(const PickedFile& file, std::vector<std::uint8_t> bytes, const std::string& parentId,
                        int position, bool isPrimary, std::int64_t displayOrder) {
    PhotoModel p;
    p.id = newUuidText();
    p.createdAt = utcNow();
    p.body = std::move(bytes);
    p.parentId = parentId;
    p.mimeType = resolveUploadMimeType(file.mimeType, file.name());
    p.name = neutralPhotoName(p.mimeType, position);
    p.isPrimary = isPrimary;
    p.displayOrder = displayOrder;
    p.localOriginalName = file.name();
    return p;
}

void reportDirect(std::exception_ptr failure, const std::string& function, platform::sentry::Hint extras) {
    platform::sentry::Hint hint = reportHint("PostableController", function);
    for (const auto& [key, value] : extras.entries) hint.set(key, value);
    hint.attachments = std::move(extras.attachments);
    platform::sentry::Sentry::captureException(std::move(failure), platform::sentry::captureStackTrace(), std::move(hint));
}

}  // namespace postable_ops

using postable_ops::localPhotoOf;
using postable_ops::reportDirect;

namespace {

// The case's photo records, in file order, with the per-file choices, from
// the files' bytes. `primaryIndex` names the cover among the files (none
// when out of range); orders count from `firstOrder`.
std::vector<PhotoModel> casePhotoRecords(const CasePhotoInputs& r, std::vector<std::vector<std::uint8_t>> bytes,
                                         const std::string& caseId, int primaryIndex, std::int64_t firstOrder = 0) {
    std::vector<PhotoModel> out;
    for (std::size_t i = 0; i < r.files.size() && i < bytes.size(); ++i) {
        const PickedFile& f = r.files[i];
        PhotoModel p = localPhotoOf(f, std::move(bytes[i]), caseId, static_cast<int>(i) + 1,
                                    static_cast<int>(i) == primaryIndex, firstOrder + static_cast<std::int64_t>(i));
        p.cdtCode = r.cdtCode;
        p.toothNumber = r.toothNumber;
        auto pick = [&](const std::map<std::string, std::string>& m) -> std::optional<std::string> {
            auto it = m.find(f.path);
            return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        p.procedureStage = pick(r.procedureStages);
        p.caption = pick(r.photoCaptions);
        p.displayVariant = pick(r.displayVariants);
        out.push_back(std::move(p));
    }
    return out;
}

bool isAttestationFailure(const std::exception_ptr& failure) {
    return platform::errorAs<AttestationNotRecordedException>(failure) != nullptr;
}

// A whole number from 1 to 32, blanks around it allowed.
std::optional<int> toothOf(const std::optional<std::string>& text) {
    const std::string t = platform::asciiTrim(text.value_or(""));
    if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int n = std::stoi(t);
    if (n < 1 || n > 32) return std::nullopt;
    return n;
}

std::vector<FollowModel> likesOf(const PostablePtr& post) {
    if (post->postKind() == PostKind::cases) return static_cast<const CaseModel&>(*post).likes();
    if (post->postKind() == PostKind::articles) return static_cast<const ArticleModel&>(*post).likes();
    return {};
}

PostablePtr withLikes(const PostablePtr& post, std::vector<FollowModel> likes) {
    if (post->postKind() == PostKind::cases)
        return std::make_shared<CaseModel>(static_cast<const CaseModel&>(*post).copyWith({.likes = std::move(likes)}));
    if (post->postKind() == PostKind::articles)
        return std::make_shared<ArticleModel>(
            static_cast<const ArticleModel&>(*post).copyWith({.likes = std::move(likes)}));
    return post;
}

const PostablePtr* findLoaded(const PostableState& s, const std::string& id, std::optional<PostKind> kind = {}) {
    for (const auto& p : s.postables) {
        if (p->id() == id && (!kind || p->postKind() == *kind)) return &p;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared by the operations

void PostableController::noteCommentAdded(const std::string& postId) {
    publishPatch(postId, [](const PostablePtr& post) -> PostablePtr {
        if (post->postKind() == PostKind::cases) {
            const auto& c = static_cast<const CaseModel&>(*post);
            return std::make_shared<CaseModel>(c.copyWith({.commentCount = c.commentCount().value_or(0) + 1}));
        }
        if (post->postKind() == PostKind::articles) {
            const auto& a = static_cast<const ArticleModel&>(*post);
            return std::make_shared<ArticleModel>(a.copyWith({.commentCount = a.commentCount().value_or(0) + 1}));
        }
        return post;
    });
}

void PostableController::publishPatch(const std::string& id, const std::function<PostablePtr(const PostablePtr&)>& patch) {
    if (const PostableState* now = current())
        if (const PostablePtr* loaded = findLoaded(*now, id)) publishPost(patch(*loaded));
    // The server-filtered tabs hold copies of their own.
    if (mounted()) patchFilteredFeeds(ref().container(), id, patch);
}

bool PostableController::publishPost(const PostablePtr& post, bool appendWhenMissing,
                                     std::optional<StateStatus> updateStatus) {
    const PostableState* now = current();
    if (now == nullptr) return false;
    std::vector<PostablePtr> list = now->postables;
    bool found = false;
    for (auto& p : list) {
        if (p->id() == post->id()) {
            p = post;
            found = true;
        }
    }
    if (!found && appendWhenMissing) list.push_back(post);
    publish(now->copyWith({.postables = std::move(list), .updateStatus = updateStatus}));
    return true;
}

void PostableController::putBack(const PostablePtr& post, std::size_t index, const std::optional<std::string>& nextId,
                                 std::optional<StateStatus> updateStatus) {
    const PostableState* now = current();
    if (now == nullptr) return;
    std::vector<PostablePtr> list = now->postables;
    if (post && !findLoaded(*now, post->id())) {
        auto at = list.end();
        if (nextId) {
            at = std::find_if(list.begin(), list.end(), [&](const PostablePtr& p) { return p->id() == *nextId; });
        }
        if (at == list.end()) at = list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size()));
        list.insert(at, post);
    }
    publish(now->copyWith({.postables = std::move(list), .updateStatus = updateStatus}));
}

void PostableController::publishWriteStarted(bool multiSpace) {
    const PostableState* now = current();
    if (now == nullptr) return;
    PostableState::Changes c{.updateStatus = StateStatus::loading,
                             .attestationFailed = false,
                             .phiRefusal = std::optional<std::optional<PhiRefusal>>(std::nullopt)};
    if (multiSpace) {
        c.createdCaseId = std::optional<std::optional<std::string>>(std::nullopt);
        c.failedSpaceIds = std::vector<std::string>{};
    }
    publish(now->copyWith(std::move(c)));
}

PostableController::Removed PostableController::removeLoaded(const std::string& id,
                                                             std::optional<StateStatus> updateStatus) {
    Removed out;
    const PostableState* now = current();
    if (now == nullptr) return out;
    std::vector<PostablePtr> list;
    for (std::size_t i = 0; i < now->postables.size(); ++i) {
        const PostablePtr& p = now->postables[i];
        if (p->id() != id) {
            list.push_back(p);
            continue;
        }
        if (!out.post) {
            out.post = p;
            out.index = i;
            if (i + 1 < now->postables.size()) out.nextId = now->postables[i + 1]->id();
        }
    }
    publish(now->copyWith({.postables = std::move(list), .updateStatus = updateStatus}));
    return out;
}

void PostableController::failCaseWrite(std::exception_ptr failure, const char* function) {
    std::optional<PhiRefusal> refusal = PhiRefusal::fromVexoException(failure);
    // A refused patient-data check is the member's to fix, not a fault.
    if (!refusal) reportDirect(failure, function);
    const PostableState* now = current();
    if (now == nullptr) return;
    publish(now->copyWith({.updateStatus = StateStatus::error,
                           .attestationFailed = isAttestationFailure(failure),
                           .phiRefusal = std::optional<std::optional<PhiRefusal>>(refusal)}));
}

// ---------------------------------------------------------------------------
// Creation

Future<void> PostableController::requireAttestation(std::optional<PhiAttestation> attestation, int photoCount,
                                                    std::string caseId) {
    auto self = shared_from_this();
    if (photoCount == 0) co_return;
    if (!attestation || !attestationRepository_) throw AttestationNotRecordedException();
    auto pending = attestationRepository_->recordAttestation(*attestation, photoCount, std::move(caseId));
    bool recorded = false;
    try {
        recorded = co_await std::move(pending);
    } catch (...) {
        recorded = false;
    }
    if (!recorded) throw AttestationNotRecordedException();
}

Future<void> PostableController::createCase(CaseCreateRequest request) {
    auto self = shared_from_this();
    publishWriteStarted();
    // The backend's record of the case replaces the page's once created.
    CaseModel page = request.theCase;
    const std::string caseId = page.id();
    std::vector<PhotoModel> photos;
    std::vector<CaseTreatmentModel> treatments;
    std::exception_ptr failure;
    try {
        auto reading = readPickedFiles(request.files);
        auto bytes = co_await std::move(reading);
        photos = casePhotoRecords(request, std::move(bytes), caseId, request.primaryFileIndex);
        for (CaseTreatmentModel t : page.caseTreatments()) {
            t.postableId = caseId;
            treatments.push_back(std::move(t));
        }
        auto attesting = requireAttestation(request.attestation, static_cast<int>(photos.size()), caseId);
        co_await std::move(attesting);
        auto creating = postableRepository_->createCase(page);
        page = co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        failCaseWrite(failure, "createCase()");
        co_return;
    }

    // The case exists now: a treatment that fails twice is reported, the
    // create still succeeded.
    auto treatmentRepository = treatmentRepository_;
    auto createAll = [treatmentRepository](std::vector<CaseTreatmentModel> list)
        -> Future<std::vector<std::pair<CaseTreatmentModel, std::exception_ptr>>> {
        std::vector<Future<CaseTreatmentModel>> pending;
        for (const auto& t : list) pending.push_back(treatmentRepository->createCaseTreatment(t));
        std::vector<std::pair<CaseTreatmentModel, std::exception_ptr>> failed;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            try {
                auto one = std::move(pending[i]);
                auto stored = co_await std::move(one);
                (void)stored;
            } catch (...) {
                failed.emplace_back(list[i], std::current_exception());
            }
        }
        co_return failed;
    };
    if (!treatments.empty()) {
        auto first = createAll(treatments);
        auto failedOnce = co_await std::move(first);
        if (!failedOnce.empty()) {
            std::vector<CaseTreatmentModel> again;
            for (auto& [t, e] : failedOnce) again.push_back(t);
            auto second = createAll(std::move(again));
            auto failedTwice = co_await std::move(second);
            for (auto& [t, e] : failedTwice) {
                platform::sentry::Hint hint;
                hint.set("caseId", caseId);
                hint.set("treatmentId", t.treatmentId);
                reportDirect(e, "createCase()", std::move(hint));
            }
        }
    }

    if (const PostableState* now = current()) {
        std::vector<PostablePtr> list{std::make_shared<CaseModel>(page.copyWith({.isCaseDetailsFetched = true, .photos = photos}))};
        for (const auto& p : now->postables) {
            if (p->id() != caseId) list.push_back(p);
        }
        publish(now->copyWith({.postables = std::move(list),
                               .updateStatus = StateStatus::success,
                               .failedPhotoUploads = 0}));
    }
    if (!mounted()) co_return;
    refreshSpaceFeeds({page.spaceId()});
    invalidatePersonalFeed(invalidatorOf(ref().container()));
    if (!photos.empty()) {
        std::vector<std::string> spaces;
        if (page.spaceId()) spaces.push_back(*page.spaceId());
        enqueueBackgroundUploads(caseId, request.files, photos, spaces, true, request.cdtCode, request.toothNumber);
    }
    notifyFollowersOfCreatedCases({SpacePostResult{page.spaceId().value_or(""), caseId, true}});
}

void PostableController::notifyFollowersOfCreatedCases(const std::vector<SpacePostResult>& results) {
    if (!mounted()) return;
    const auto uid = ref().read(currentUIDAsyncProvider);
    if (!uid.valueOrNull()) return;
    const std::string me = *uid.valueOrNull();
    const std::string name = ref().read(currentUserDisplayNameProvider);
    const std::vector<std::string> followers = ref().read(currentUserFollowerUIDsProvider);
    for (const auto& r : results) {
        if (!r.success || r.caseId.empty()) continue;
        const std::optional<std::string> space = r.spaceId.empty() ? std::nullopt : std::optional<std::string>(r.spaceId);
        notifyFollowers(followers, r.caseId, me, name, space, NotificationType::casePost);
    }
}

void PostableController::enqueueBackgroundUploads(const std::string& caseId, const std::vector<PickedFile>& localFiles,
                                                  std::vector<PhotoModel> photos, std::vector<std::string> spaceIds,
                                                  bool captureLabels, std::optional<std::string> cdtCode,
                                                  std::optional<std::string> toothNumber) {
    if (!mounted()) return;
    std::shared_ptr<CaseUploadQueue> queue = ref().notifier(caseUploadQueueProvider);
    if (!queue) return;
    std::weak_ptr<PostableController> weak = weak_from_this();
    CasePhotoUploaded onUploaded = [weak, captureLabels, cdtCode, toothNumber](const PhotoModel& stored, bool wasPrimary) {
        if (!wasPrimary || !captureLabels) return;
        if (auto self = weak.lock()) self->captureChartLabels(cdtCode, {stored}, 0, toothNumber).ignore();
    };
    queue->enqueue(caseId, std::move(photos), std::move(spaceIds), localFiles, std::move(onUploaded));
}

Future<void> PostableController::captureChartLabels(std::optional<std::string> cdtCode, std::vector<PhotoModel> photos,
                                                    int index, std::optional<std::string> toothNumber) {
    auto self = shared_from_this();
    if (photos.empty()) co_return;
    const std::optional<int> tooth = toothOf(toothNumber);
    if (!tooth) co_return;
    if (index < 0 || index >= static_cast<int>(photos.size())) index = 0;
    const std::string photoId = photos[static_cast<std::size_t>(index)].id;
    nlohmann::ordered_json label{{"labelType", "tooth_involvement"}, {"toothNumber", *tooth}};
    if (cdtCode && !cdtCode->empty()) label["cdtCode"] = *cdtCode;
    label["source"] = "clinician";
    label["confirmed"] = true;
    std::exception_ptr failure;
    try {
        if (!mounted()) co_return;
        std::shared_ptr<AIService> ai = ref().read(aiServiceProvider);
        auto pending = ai->submitImageLabels({label}, photoId);
        auto written = co_await std::move(pending);
        (void)written;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        platform::sentry::Hint hint;
        hint.set("photoId", photoId);
        reportDirect(failure, "_captureChartLabels()", std::move(hint));
    }
}

Future<MultiSpacePostResult> PostableController::createCaseMultiSpace(CaseCreateRequest request,
                                                                      std::vector<std::string> spaceIds) {
    auto self = shared_from_this();
    publishWriteStarted(true);
    auto run = createInSpaces(std::move(request), spaceIds);
    std::exception_ptr failure;
    try {
        MultiSpacePostResult result = co_await std::move(run);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing was created: a missing attestation, or a refusal of the first
    // space's case.
    failCaseWrite(failure, "createCaseMultiSpace()");
    if (isAttestationFailure(failure) || PhiRefusal::fromVexoException(failure)) {
        std::vector<SpacePostResult> failed;
        for (const auto& s : spaceIds) failed.push_back(SpacePostResult{s, "", false});
        co_return MultiSpacePostResult::fromResults(std::move(failed));
    }
    std::rethrow_exception(failure);
}

Future<MultiSpacePostResult> PostableController::createInSpaces(CaseCreateRequest request,
                                                                std::vector<std::string> spaceIds) {
    auto self = shared_from_this();
    const CaseModel page = request.theCase;
    std::vector<std::pair<std::string, std::string>> cases;  // space, case id
    for (const auto& space : spaceIds) {
        const bool seen = std::any_of(cases.begin(), cases.end(), [&](const auto& c) { return c.first == space; });
        if (!seen) cases.emplace_back(space, cases.empty() ? page.id() : newUuidText());
    }
    for (const auto& [space, caseId] : cases) {
        auto attesting = requireAttestation(request.attestation, static_cast<int>(request.files.size()), caseId);
        co_await std::move(attesting);
    }

    std::vector<SpacePostResult> results;
    std::vector<std::pair<std::string, std::vector<PhotoModel>>> remembered;
    std::optional<PhiRefusal> refusal;
    std::exception_ptr refusalError;
    std::size_t stoppedAt = cases.size();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [space, caseId] = cases[i];
        std::exception_ptr failure;
        try {
            CaseModel one = page.copyWith({.id = caseId, .spaceId = space});
            auto reading = readPickedFiles(request.files);
            auto bytes = co_await std::move(reading);
            std::vector<PhotoModel> photos = casePhotoRecords(request, std::move(bytes), caseId, request.primaryFileIndex);
            auto creating = postableRepository_->createCase(one);
            one = co_await std::move(creating);
            if (!photos.empty()) remembered.emplace_back(caseId, photos);
            if (const PostableState* now = current()) {
                std::vector<PostablePtr> list{
                    std::make_shared<CaseModel>(one.copyWith({.isCaseDetailsFetched = true, .photos = photos}))};
                for (const auto& p : now->postables) {
                    if (p->id() != caseId) list.push_back(p);
                }
                publish(now->copyWith({.postables = std::move(list)}));
            }
            results.push_back(SpacePostResult{space, caseId, true});
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        if (auto phi = PhiRefusal::fromVexoException(failure)) {
            refusal = phi;
            refusalError = failure;
            stoppedAt = i;
            break;
        }
        results.push_back(SpacePostResult{space, "", false});
    }
    const bool anyCreated = std::any_of(results.begin(), results.end(), [](const auto& r) { return r.success; });
    // A refusal before any case was made ends it all; after one, the cases
    // made stand and the refused and untried spaces fail.
    if (refusal && !anyCreated) std::rethrow_exception(refusalError);
    for (std::size_t i = stoppedAt; i < cases.size(); ++i) {
        results.push_back(SpacePostResult{cases[i].first, "", false});
    }

    std::optional<std::string> createdCaseId;
    std::vector<std::string> failedSpaces;
    for (const auto& r : results) {
        if (r.success && !createdCaseId) createdCaseId = r.caseId;
        if (!r.success && anyCreated) failedSpaces.push_back(r.spaceId);
    }
    if (const PostableState* now = current()) {
        publish(now->copyWith({.updateStatus = anyCreated ? StateStatus::success : StateStatus::error,
                               .failedPhotoUploads = 0,
                               .phiRefusal = std::optional<std::optional<PhiRefusal>>(refusal),
                               .createdCaseId = std::optional<std::optional<std::string>>(createdCaseId),
                               .failedSpaceIds = failedSpaces}));
    }
    if (mounted()) {
        std::vector<std::optional<std::string>> spaces(spaceIds.begin(), spaceIds.end());
        refreshSpaceFeeds(spaces);
        invalidatePersonalFeed(invalidatorOf(ref().container()));
        notifyFollowersOfCreatedCases(results);
        for (auto& [caseId, photos] : remembered) {
            std::string space;
            for (const auto& c : cases) {
                if (c.second == caseId) space = c.first;
            }
            enqueueBackgroundUploads(caseId, request.files, std::move(photos), {space}, false);
        }
    }
    co_return MultiSpacePostResult::fromResults(std::move(results));
}

// ---------------------------------------------------------------------------
// Reads

Future<bool> PostableController::fetchCaseById(std::string id) {
    auto self = shared_from_this();
    const PostableState* before = current();
    if (before == nullptr) co_return false;
    if (findLoaded(*before, id, PostKind::cases)) co_return false;
    const std::int64_t loadedCount = static_cast<std::int64_t>(before->postables.size());
    std::exception_ptr failure;
    try {
        auto pending = postableRepository_->getPostableById(id);
        PostablePtr post = co_await std::move(pending);
        if (!post || post->postKind() != PostKind::cases) co_return false;
        const PostableState* now = current();
        if (now == nullptr || findLoaded(*now, id, PostKind::cases)) co_return false;
        std::vector<PostablePtr> list = now->postables;
        list.push_back(post);
        publish(now->copyWith({.postables = std::move(list)}));
        fetchAndUpdateCaseDetails(static_cast<const CaseModel&>(*post));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint;
    hint.set("caseId", id);
    hint.set("currentStatePostablesCount", loadedCount);
    hint.set("timestamp", postable_ops::utcNow().toIso8601());
    reportDirect(failure, "fetchCaseById()", std::move(hint));
    co_return false;
}

void PostableController::fetchAndUpdateCaseDetails(CaseModel c) {
    auto self = shared_from_this();
    auto run = [](std::shared_ptr<PostableController> owner, CaseModel one) -> Future<void> {
        try {
            auto pending = owner->fetchCaseDetails(std::move(one));
            CaseModel detailed = co_await std::move(pending);
            owner->publishPost(std::make_shared<CaseModel>(std::move(detailed)));
        } catch (...) {
            platform::noteIgnoredFailure("case details refresh", std::current_exception());
        }
    };
    run(self, std::move(c)).ignore();
}

Future<std::optional<PostableFetchFailure>> PostableController::loadCaseById(std::string id) {
    auto self = shared_from_this();
    const PostableState* before = current();
    if (before == nullptr) co_return PostableFetchFailure::unavailable;
    if (findLoaded(*before, id, PostKind::cases)) co_return std::nullopt;
    auto pending = postableRepository_->fetchPostableById(id);
    PostableFetchResult result = co_await std::move(pending);
    const PostablePtr* post = std::get_if<PostablePtr>(&result);
    if (post == nullptr || !*post || (*post)->postKind() != PostKind::cases) {
        if (const auto* f = std::get_if<PostableFetchFailure>(&result)) co_return *f;
        co_return PostableFetchFailure::notFound;
    }
    const PostableState* now = current();
    if (now == nullptr) co_return PostableFetchFailure::unavailable;
    if (!findLoaded(*now, id, PostKind::cases)) {
        std::vector<PostablePtr> list = now->postables;
        list.push_back(*post);
        publish(now->copyWith({.postables = std::move(list)}));
        fetchAndUpdateCaseDetails(static_cast<const CaseModel&>(**post));
    }
    co_return std::nullopt;
}

Future<std::optional<PostableFetchFailure>> PostableController::refreshCaseById(std::string id) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto pending = postableRepository_->fetchPostableById(id);
        PostableFetchResult result = co_await std::move(pending);
        const PostablePtr* post = std::get_if<PostablePtr>(&result);
        if (post == nullptr || !*post || (*post)->postKind() != PostKind::cases) {
            if (const auto* f = std::get_if<PostableFetchFailure>(&result)) co_return *f;
            co_return PostableFetchFailure::notFound;
        }
        auto details = fetchCaseDetails(static_cast<const CaseModel&>(**post));
        CaseModel refreshed = co_await std::move(details);
        if (!mounted()) co_return PostableFetchFailure::unavailable;
        const PostableState base = current() ? *current() : PostableState{};
        std::vector<PostablePtr> list = base.postables;
        auto fresh = std::make_shared<CaseModel>(std::move(refreshed));
        bool found = false;
        for (auto& p : list) {
            if (p->id() == id) {
                p = fresh;
                found = true;
            }
        }
        if (!found) list.push_back(fresh);
        publish(base.copyWith({.postables = std::move(list)}));
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    SentryService::instance().captureTransportFailure(failure, "refreshCaseById()", "PostableController",
                                                      platform::sentry::captureStackTrace());
    co_return PostableFetchFailure::unavailable;
}

void PostableController::evictCase(const std::string& id) {
    const PostableState* now = current();
    if (now == nullptr || !findLoaded(*now, id)) return;
    std::vector<PostablePtr> list;
    for (const auto& p : now->postables) {
        if (p->id() != id) list.push_back(p);
    }
    publish(now->copyWith({.postables = std::move(list)}));
}

// ---------------------------------------------------------------------------
// Edit and delete

Future<void> PostableController::editCase(CaseEditRequest request) {
    auto self = shared_from_this();
    publishWriteStarted();
    const CaseModel edited = request.theCase;
    const std::string id = edited.id();
    std::optional<CaseModel> saved;
    int failedUploads = 0;
    std::exception_ptr failure;
    try {
        const std::vector<PhotoModel>& currentPhotos = edited.photos();
        const bool hasCover = std::any_of(currentPhotos.begin(), currentPhotos.end(), [](const PhotoModel& p) { return p.isPrimary; });
        const std::size_t n = currentPhotos.size();
        auto reading = readPickedFiles(request.files);
        auto bytes = co_await std::move(reading);
        std::vector<PhotoModel> added =
            casePhotoRecords(request, std::move(bytes), id, hasCover ? -1 : 0, static_cast<std::int64_t>(n));
        auto attesting = requireAttestation(request.attestation, static_cast<int>(added.size()), id);
        co_await std::move(attesting);
        for (auto& p : added) {
            auto uploading = galleryRepository_->uploadPhoto(p);
            std::optional<PhotoModel> stored = co_await std::move(uploading);
            if (stored) {
                p = *stored;
            } else {
                ++failedUploads;
            }
        }
        std::set<std::string> removedIds;
        bool coverRemoved = false;
        for (const auto& r : request.removedPhotos) {
            removedIds.insert(r.id);
            for (const auto& c : currentPhotos) coverRemoved = coverRemoved || (c.id == r.id && c.isPrimary);
            coverRemoved = coverRemoved || r.isPrimary;
        }
        std::vector<PhotoModel> photos;
        for (const auto& p : currentPhotos) {
            if (!removedIds.count(p.id)) photos.push_back(p);
        }
        for (const auto& p : added) {
            if (!removedIds.count(p.id)) photos.push_back(p);
        }
        auto saving = postableRepository_->updateCase(edited.copyWith({.photos = photos}));
        saved = co_await std::move(saving);
        // A photo removed because it shows too much must be gone before the
        // edit says it succeeded.
        for (const auto& r : request.removedPhotos) {
            auto deleting = galleryRepository_->deletePhoto(r.id, true);
            co_await std::move(deleting);
        }
        if (coverRemoved && !photos.empty()) {
            auto cover = std::find_if(photos.begin(), photos.end(), [](const PhotoModel& p) { return p.isPrimary; });
            const std::string coverId = cover != photos.end() ? cover->id : photos.front().id;
            auto marking = platform::settled("cover photo marking",
                                             [&] { return galleryRepository_->markPhotoAsPrimary(coverId); });
            co_await std::move(marking);
        }
        if (const PostableState* now = current()) {
            publish(now->copyWith({.failedPhotoUploads = failedUploads}));
        }
        publishPost(std::make_shared<CaseModel>(*saved), false, StateStatus::success);
        if (mounted()) refreshSpaceFeeds({saved->spaceId()});
        auto reloading = galleryRepository_->getPhotosByParent(id);
        std::vector<PhotoModel> reloaded = co_await std::move(reloading);
        // The photo read answers nothing when it fails; photos that should be
        // there keep the saved list.
        if (!reloaded.empty() || photos.empty()) {
            if (const PostableState* now = current()) {
                if (const PostablePtr* loaded = findLoaded(*now, id, PostKind::cases)) {
                    publishPost(std::make_shared<CaseModel>(
                        static_cast<const CaseModel&>(**loaded).copyWith({.photos = std::move(reloaded)})));
                }
            }
        }
        if (!saved->fields().published) {
            auto clearing = notificationRepository_->deleteNotificationsByReferenceId(id);
            auto cleared = co_await std::move(clearing);
            (void)cleared;
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (saved) {
        // The server holds the saved case; show it.
        if (const PostableState* now = current()) publish(now->copyWith({.failedPhotoUploads = failedUploads}));
        publishPost(std::make_shared<CaseModel>(*saved));
        if (mounted()) refreshSpaceFeeds({saved->spaceId()});
    }
    failCaseWrite(failure, "editCase()");
}

Future<void> PostableController::deleteCase(std::string id, std::optional<std::string> spaceId) {
    auto self = shared_from_this();
    const Removed removed = removeLoaded(id, StateStatus::loading);
    if (!spaceId && removed.post) spaceId = removed.post->spaceId();
    std::exception_ptr failure;
    try {
        auto deleting = postableRepository_->deleteCase(id);
        bool deleted = co_await std::move(deleting);
        if (!deleted) throw std::runtime_error("The case was not deleted");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportDirect(failure, "deleteCase()");
        putBack(removed.post, removed.index, removed.nextId, StateStatus::error);
        co_return;
    }

    // Only what hangs off a case the server no longer has is cleared.
    bool leftovers = false;
    auto treatments = treatmentRepository_->deleteCaseTreatments(id);
    auto photos = galleryRepository_->deletePhotosByParent(id);
    auto follows = followRepository_->deleteFollowsByFollowingId(id);
    try {
        auto t = co_await std::move(treatments);
        leftovers = leftovers || !t;
    } catch (...) {
        leftovers = true;
        reportDirect(std::current_exception(), "deleteCase()");
    }
    try {
        co_await std::move(photos);
    } catch (...) {
        leftovers = true;
        reportDirect(std::current_exception(), "deleteCase()");
    }
    bool followsGone = co_await std::move(follows);
    leftovers = leftovers || !followsGone;
    auto clearing = notificationRepository_->deleteNotificationsByReferenceId(id);
    bool cleared = co_await std::move(clearing);
    leftovers = leftovers || !cleared;
    if (!mounted()) co_return;
    refreshSpaceFeeds({spaceId});
    if (const PostableState* now = current()) {
        publish(now->copyWith({.updateStatus = leftovers ? StateStatus::error : StateStatus::success}));
    }
}

// ---------------------------------------------------------------------------
// Likes

Future<void> PostableController::toggleFavoriteCase(std::string id, std::shared_ptr<const CaseModel> displayed) {
    return toggleFavorite(std::move(id), displayed, PostKind::cases);
}

Future<void> PostableController::toggleFavoriteArticle(std::string id, std::shared_ptr<const ArticleModel> displayed) {
    return toggleFavorite(std::move(id), displayed, PostKind::articles);
}

Future<void> PostableController::toggleFavorite(std::string id, PostablePtr displayed, PostKind kind) {
    auto self = shared_from_this();
    const bool isCase = kind == PostKind::cases;
    const char* function = isCase ? "toggleFavoriteCase()" : "markArticleAsFavorite()";
    const NotificationType type = isCase ? NotificationType::caseLike : NotificationType::articleLike;
    std::optional<std::vector<FollowModel>> notedLikes;
    std::exception_ptr failure;
    // Takes back only this post's likes: other changes published meanwhile stay.
    auto restoreLikes = [this, &id, &notedLikes]() {
        if (!notedLikes) return;
        const std::vector<FollowModel> noted = *notedLikes;
        publishPatch(id, [&noted](const PostablePtr& p) { return withLikes(p, noted); });
    };
    std::optional<std::string> member;
    if (mounted()) {
        const auto uid = ref().read(currentUIDAsyncProvider);
        if (uid.valueOrNull()) member = *uid.valueOrNull();
    }
    if (member) {
        const std::string me = *member;
        try {
            PostablePtr post;
            if (const PostableState* now = current()) {
                if (const PostablePtr* loaded = findLoaded(*now, id, kind)) post = *loaded;
            }
            if (!post && displayed) post = displayed;
            if (!post) {
                auto reading = postableRepository_->getPostableById(id);
                PostablePtr read = co_await std::move(reading);
                if (read && read->postKind() == kind) post = read;
            }
            if (!post) throw std::runtime_error(isCase ? "Case not found" : "Article not found");
            const FollowModel record{newUuidText(), me, id, FollowKind::post};
            std::vector<FollowModel> likes = likesOf(post);
            notedLikes = likes;
            const std::vector<std::string> fans = post->favoriteUserIds();
            const bool unlike = std::find(fans.begin(), fans.end(), me) != fans.end();
            if (unlike) {
                std::erase_if(likes, [&](const FollowModel& f) { return f.followerId == me; });
            } else {
                likes.push_back(record);
            }
            publishPatch(id, [&likes](const PostablePtr& p) { return withLikes(p, likes); });
            bool taken = false;
            if (unlike) {
                auto removing = followRepository_->deleteFollow(record);
                taken = co_await std::move(removing);
            } else {
                auto adding = followRepository_->createFollow(record);
                taken = co_await std::move(adding);
            }
            if (!taken) {
                // Refused: the like shows as the server has it, nobody is told.
                restoreLikes();
            } else if (post->ownerId() != me) {
                if (unlike) {
                    auto clearing = notificationRepository_->deleteNotification(post->ownerId(), id, me, type);
                    co_await std::move(clearing);
                } else {
                    const std::string name = mounted() ? ref().read(currentUserDisplayNameProvider) : std::string();
                    auto telling = sendNotificationSafely(post->ownerId(), id, me, name, type);
                    co_await std::move(telling);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    std::exception_ptr handling;
    if (failure) {
        try {
            restoreLikes();
            reportDirect(failure, function);
        } catch (...) {
            handling = std::current_exception();
        }
    }
    if (mounted()) ref().invalidate(spaceFeedCacheProvider);
    if (handling) std::rethrow_exception(handling);
}

void PostableController::replaceCasePhoto(const std::string& caseId, const std::optional<PhotoModel>& stored,
                                          const std::string& localPhotoId) {
    const PostableState* now = current();
    if (now == nullptr) return;
    std::vector<PostablePtr> list = now->postables;
    bool found = false;
    for (auto& p : list) {
        if (p->id() != caseId || p->postKind() != PostKind::cases) continue;
        found = true;
        const auto& c = static_cast<const CaseModel&>(*p);
        std::vector<PhotoModel> photos;
        for (const auto& photo : c.photos()) {
            if (photo.id != localPhotoId) {
                photos.push_back(photo);
            } else if (stored) {
                photos.push_back(*stored);
            }
        }
        p = std::make_shared<CaseModel>(c.copyWith({.photos = std::move(photos)}));
    }
    if (found) publish(now->copyWith({.postables = std::move(list)}));
}

void PostableController::applyReorderedPhotos(const std::string& parentId, const std::vector<PhotoModel>& photos) {
    const PostableState* now = current();
    if (now == nullptr || now->postables.empty()) return;
    std::vector<PostablePtr> list = now->postables;
    bool changed = false;
    for (auto& p : list) {
        if (p->id() != parentId) continue;
        if (p->postKind() == PostKind::cases) {
            p = std::make_shared<CaseModel>(static_cast<const CaseModel&>(*p).copyWith({.photos = photos}));
            changed = true;
        } else if (p->postKind() == PostKind::articles) {
            p = std::make_shared<ArticleModel>(static_cast<const ArticleModel&>(*p).copyWith({.images = photos}));
            changed = true;
        }
    }
    if (changed) publish(now->copyWith({.postables = std::move(list)}));
}

}  // namespace quorvane
