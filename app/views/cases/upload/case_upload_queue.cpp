#include "app/views/cases/upload/case_upload_queue.h"

#include <algorithm>

#include "app/config/imaging/drop_image_downscale_config.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cases/case_draft_store.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/base/ascii.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"
#include "platform/state/read_or.h"
#include "platform/time/date_time.h"

// Every awaited future is named first: g++ 12 mishandles temporaries inside
// a co_await expression.

namespace quorvane {

using platform::Future;

namespace {

platform::DateTime queueNow() {
    return platform::DateTime::fromWallTime(
        std::chrono::time_point_cast<std::chrono::microseconds>(platform::EventLoop::current().wallNow()));
}

PhotoModel underNewId(const PhotoModel& photo) {
    PhotoModel next = photo;
    next.id = newUuidText();
    return next;
}

std::string lastPathSegment(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's bytes, empty when it cannot be read.
Future<std::vector<std::uint8_t>> readRecordedFile(std::string path) {
    return platform::image::imagingPool().run([path = std::move(path)] {
        try {
            return PickedFile::onDisk(path).readBytes();
        } catch (...) {
            return std::vector<std::uint8_t>{};
        }
    });
}

// An earlier write's failure does not stop the next one.
Future<void> waitQuietly(Future<void> previous) {
    return platform::settled(std::move(previous), "earlier record write");
}

}  // namespace

CaseUploadBatches CaseUploadQueue::build() {
    ++generation_;
    lifetime_.renew();
    inFlight_ = 0;
    stopwatches_.clear();
    reportedCases_.clear();
    cancelTokens_.clear();
    onUploadedHooks_.clear();
    recordOwners_.clear();
    records_.clear();
    recordWrites_.clear();
    resumedCases_.clear();
    bodies_.clear();
    preparing_.clear();
    gallery_ = platform::readOr<std::shared_ptr<GalleryRepository>>(ref(), galleryRepositoryProvider, nullptr);
    std::weak_ptr<CaseUploadQueue> weak = weak_from_this();
    ref().onDispose([weak] {
        if (auto self = weak.lock()) self->dispose();
    });
    return {};
}

void CaseUploadQueue::dispose() {
    if (!lifetime_.alive()) return;
    lifetime_.end();
    auto tokens = std::move(cancelTokens_);
    cancelTokens_.clear();
    for (auto& t : tokens) t.cancel(kDisposedReason);
    bodies_.clear();
    preparing_.clear();
}

std::shared_ptr<const std::vector<std::uint8_t>> CaseUploadQueue::photoBytes(const std::string& caseId,
                                                                             const std::string& localId) const {
    auto it = bodies_.find({caseId, localId});
    return it == bodies_.end() ? nullptr : it->second.bytes;
}

Future<void> CaseUploadQueue::pendingRecordWrite(const std::string& caseId) const {
    auto it = recordWrites_.find(caseId);
    return it == recordWrites_.end() ? Future<void>::ready({}) : it->second;
}

// ---------------------------------------------------------------------------
// Enqueue and the pump.

void CaseUploadQueue::enqueue(std::string caseId, std::vector<PhotoModel> photos, std::vector<std::string> spaceIds,
                              std::optional<std::vector<PickedFile>> localFiles, CasePhotoUploaded onUploaded) {
    if (photos.empty() || !lifetime_.alive() || !mounted()) return;
    if (onUploaded) onUploadedHooks_[caseId] = std::move(onUploaded);
    if (localFiles && localFiles->size() == photos.size())
        keepRecord(caseId, photos, std::move(*localFiles), generation_).ignore();
    stopwatches_[caseId] = platform::EventLoop::current().now();
    CaseUploadBatch batch;
    batch.caseId = caseId;
    batch.spaceIds = std::move(spaceIds);
    for (auto& p : photos) {
        CasePhotoUpload item;
        item.localId = p.id;
        if (p.body) {
            bodies_[{caseId, p.id}] = KeptBytes{std::make_shared<const std::vector<std::uint8_t>>(std::move(*p.body))};
            p.body.reset();
        }
        item.photo = std::move(p);
        batch.items.push_back(std::move(item));
    }
    setState(state().with(std::move(batch)));
    pump();
}

std::optional<std::pair<std::string, std::string>> CaseUploadQueue::nextQueued() const {
    for (const auto& b : state().batches())
        for (const auto& i : b.items)
            if (i.status == CasePhotoUploadStatus::queued) return std::make_pair(b.caseId, i.localId);
    return std::nullopt;
}

void CaseUploadQueue::pump() {
    if (!lifetime_.alive() || !mounted()) return;
    while (inFlight_ < kMaxInFlight) {
        auto next = nextQueued();
        if (!next) break;
        const auto& [caseId, localId] = *next;
        ++inFlight_;
        update(caseId, localId, [](const CasePhotoUpload& i) {
            return i.copyWith({.status = CasePhotoUploadStatus::uploading});
        });
        const CaseUploadBatch* batch = state().find(caseId);
        auto it = std::find_if(batch->items.begin(), batch->items.end(),
                               [&](const CasePhotoUpload& i) { return i.localId == localId; });
        const std::uint64_t generation = generation_;
        std::weak_ptr<CaseUploadQueue> weak = weak_from_this();
        upload(caseId, *it, generation).onResult([weak, generation](const auto*, std::exception_ptr) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            --self->inFlight_;
            self->pump();
        });
    }
    // After the transfers: their own preparation goes first on the workers.
    prepareAhead();
}

// The queued photos are made fit to leave the device on the imaging workers
// while the transfers run, a few at a time, so that a photo's turn starts
// with its request and a later attempt prepares nothing again. Each
// prepared copy replaces the photo's original bytes.
void CaseUploadQueue::prepareAhead() {
    if (!lifetime_.alive() || !mounted()) return;
    for (const auto& b : state().batches()) {
        for (const auto& i : b.items) {
            if (preparing_.size() >= static_cast<std::size_t>(kMaxInFlight)) return;
            if (i.status != CasePhotoUploadStatus::queued) continue;
            const auto key = std::make_pair(b.caseId, i.localId);
            auto kept = bodies_.find(key);
            if (kept == bodies_.end() || kept->second.prepared || preparing_.count(key)) continue;
            preparing_.emplace(key, prepare(b.caseId, i.localId, generation_));
        }
    }
}

namespace {

// A PNG stays a PNG, which the upload would encode once more: left to it.
std::optional<UploadBytes> preparedAhead(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                        std::uint64_t maxPixels) {
    const auto header = platform::image::readHeader(*bytes);
    if (!header || header->format == platform::image::ImageFormat::png) return std::nullopt;
    return prepareUploadBytes(std::move(bytes), maxPixels);
}

}  // namespace

Future<void> CaseUploadQueue::prepare(std::string caseId, std::string localId, std::uint64_t generation) {
    auto self = shared_from_this();
    const auto key = std::make_pair(caseId, localId);
    std::shared_ptr<const std::vector<std::uint8_t>> original = photoBytes(caseId, localId);
    std::optional<UploadBytes> ready;
    const std::uint64_t maxPixels = imagingConfig().maxPixels;
    try {
        auto pending =
            platform::image::imagingPool().run([original, maxPixels] { return preparedAhead(original, maxPixels); });
        ready = co_await std::move(pending);
    } catch (...) {
        // Bytes that do not prepare go as they are, and the upload refuses them.
        platform::noteIgnoredFailure("photo preparation", std::current_exception());
    }
    if (!alive(generation)) co_return;
    preparing_.erase(key);
    auto kept = bodies_.find(key);
    if (kept != bodies_.end() && kept->second.bytes == original) {
        kept->second.prepared = true;
        if (ready) {
            kept->second.bytes = std::move(ready->bytes);
            kept->second.preparedAs = UploadOptions::Prepared{std::move(ready->mimeType), maxPixels};
        }
    }
    prepareAhead();
}

void CaseUploadQueue::update(const std::string& caseId, const std::string& localId,
                             const std::function<CasePhotoUpload(const CasePhotoUpload&)>& change) {
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch) return;
    std::vector<CasePhotoUpload> items = batch->items;
    for (auto& i : items)
        if (i.localId == localId) i = change(i);
    setBatch(batch->withItems(std::move(items)));
}

void CaseUploadQueue::setBatch(CaseUploadBatch batch) {
    if (batch.items.empty())
        setState(state().without(batch.caseId));
    else
        setState(state().with(std::move(batch)));
}

// ---------------------------------------------------------------------------
// One photo's transfer.

Future<void> CaseUploadQueue::upload(std::string caseId, Item item, std::uint64_t generation) {
    auto self = shared_from_this();
    PhotoModel photo = item.photo;
    int attempts = item.attempts;
    std::optional<PhotoModel> stored;
    PhotoUploadOutcome last;
    while (!stored) {
        if (attempts >= kMaxAttempts) break;
        ++attempts;
        if (attempts > 1) {
            auto pause = platform::delay(kRetryPause);
            co_await std::move(pause);
            if (!alive(generation)) co_return;
            photo = underNewId(photo);
        }
        // A preparation running ahead for this photo ends first: its bytes
        // then go without being prepared again.
        if (auto ahead = preparing_.find({caseId, item.localId}); ahead != preparing_.end()) {
            auto waiting = ahead->second;
            co_await std::move(waiting);
            if (!alive(generation)) co_return;
        }
        // The throttle of this attempt; a late report after it ended is dropped.
        struct Throttle {
            double lastApplied = 0.0;
            bool open = true;
        };
        auto throttle = std::make_shared<Throttle>();
        std::weak_ptr<CaseUploadQueue> weak = weak_from_this();
        const std::string localId = item.localId;
        UploadProgress onProgress = [weak, throttle, generation, caseId, localId](double fraction) {
            auto q = weak.lock();
            if (!q || !q->alive(generation) || !throttle->open) return;
            if (fraction < throttle->lastApplied + kProgressStep && fraction < 1.0) return;
            throttle->lastApplied = fraction;
            q->update(caseId, localId, [fraction](const CasePhotoUpload& i) {
                return i.copyWith({.progress = std::min(1.0, fraction)});
            });
        };
        platform::CancelToken token;
        cancelTokens_.push_back(token);
        UploadOptions options;
        options.cancelToken = token;
        options.announceRejection = false;
        // Read where they are kept: an attempt copies no photo.
        options.sharedBody = photoBytes(caseId, localId);
        if (auto kept = bodies_.find({caseId, localId}); kept != bodies_.end()) options.prepared = kept->second.preparedAs;
        PhotoUploadOutcome outcome;
        try {
            if (!gallery_) throw std::runtime_error("no photo service");
            auto pending = gallery_->uploadPhotoWithOutcome(photo, onProgress, options);
            outcome = co_await std::move(pending);
        } catch (...) {
            outcome = PhotoUploadOutcome{};
        }
        throttle->open = false;
        std::erase(cancelTokens_, token);
        if (!alive(generation) || outcome.cancelled || token.isCancelled()) co_return;
        if (outcome.photo) {
            stored = outcome.photo;
        } else {
            last = outcome;
            // Refusals and the size limit do not change on a second try.
            if (last.refusal || last.tooLarge) break;
        }
    }

    if (stored) {
        update(caseId, item.localId, [&](const CasePhotoUpload& i) {
            return i.copyWith({.status = CasePhotoUploadStatus::done,
                               .progress = 1.0,
                               .attempts = attempts,
                               .uploaded = stored,
                               .photo = photo,
                               .clearRefusal = true});
        });
        bodies_.erase({caseId, item.localId});
        replaceInCase(caseId, item.localId, stored);
        auto hook = onUploadedHooks_.find(caseId);
        if (hook != onUploadedHooks_.end() && hook->second) {
            CasePhotoUploaded call = hook->second;
            // The hook's own work; the upload stands.
            platform::bestEffort("uploaded photo hook", [&] { call(*stored, item.photo.isPrimary); });
        }
    } else {
        std::optional<std::string> refusal;
        if (last.refusal)
            refusal = last.refusal->message;
        else if (last.tooLarge)
            refusal = std::string(kCasePhotoTooLargeText);
        else
            refusal = last.rejectionReason;
        // A refusal that names no field refused the image itself: final, and
        // no new caption would change it.
        const bool captionRefused = last.refusal.has_value() && !last.refusal->field.empty();
        const bool retryable = !last.refusal && !last.tooLarge;
        update(caseId, item.localId, [&](const CasePhotoUpload& i) {
            CasePhotoUpload next = i.copyWith({.status = CasePhotoUploadStatus::failed,
                                               .attempts = attempts,
                                               .photo = photo,
                                               .captionRefused = captionRefused,
                                               .retryable = retryable});
            next.refusal = refusal;
            return next;
        });
        // The refused caption does not stay on the device.
        if (captionRefused) setRecordCaption(caseId, photo.displayOrder, std::nullopt);
    }
    maybeSettled(caseId);
}

// ---------------------------------------------------------------------------
// Settling.

void CaseUploadQueue::maybeSettled(const std::string& caseId) {
    const CaseUploadBatch* found = state().find(caseId);
    if (!found || !found->settled()) return;
    const CaseUploadBatch batch = *found;
    // The lists reload another time.
    platform::bestEffort("feed invalidation", [&] {
        if (auto host = ref().read(caseUploadHostProvider)) host->invalidateFeeds(batch.spaceIds);
    });
    if (reportedCases_.insert(caseId).second) {
        std::int64_t elapsedMs = 0;
        if (auto it = stopwatches_.find(caseId); it != stopwatches_.end())
            elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(platform::EventLoop::current().now() -
                                                                              it->second)
                            .count();
        // Telemetry never disturbs the upload.
        platform::bestEffort("upload settled report", [&] {
            CaseUploadSettledReport report = ref().read(caseUploadSettledReportProvider);
            if (report) report(elapsedMs, batch.failed(), static_cast<int>(batch.items.size()));
        });
    }
    if (batch.failed() == 0) {
        dropRecord(caseId);
        if (resumedCases_.erase(caseId) > 0) refreshCase(caseId);
    } else if (!watched(caseId)) {
        announceFailures(caseId, batch.failed());
    }
}

void CaseUploadQueue::announceFailures(const std::string& caseId, int failed) {
    // No notice without a place to show it.
    platform::bestEffort("upload failure notice", [&] {
        if (auto notices = ref().read(caseUploadNoticesProvider)) notices->announceFailures(caseId, failed);
    });
}

void CaseUploadQueue::refreshCase(const std::string& caseId) {
    // The case shows on its next load.
    platform::bestEffort("case refresh", [&] {
        if (auto host = ref().read(caseUploadHostProvider)) host->refreshCase(caseId).ignore();
    });
}

void CaseUploadQueue::replaceInCase(const std::string& caseId, const std::string& localId,
                                    const std::optional<PhotoModel>& stored) {
    // The case shows its stored photos on its next load.
    platform::bestEffort("stored photo swap", [&] {
        if (auto host = ref().read(caseUploadHostProvider)) host->replaceInCase(caseId, localId, stored);
    });
}

// ---------------------------------------------------------------------------
// The member's actions on a batch.

void CaseUploadQueue::retry(const std::string& caseId, const std::string& localId) {
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch || !lifetime_.alive()) return;
    bool changed = false;
    std::vector<CasePhotoUpload> items = batch->items;
    for (auto& i : items) {
        if (i.localId != localId || i.status != CasePhotoUploadStatus::failed || !i.retryable) continue;
        i = i.copyWith({.status = CasePhotoUploadStatus::queued, .progress = 0.0, .attempts = 0,
                        .photo = underNewId(i.photo)});
        changed = true;
    }
    if (changed) setBatch(batch->withItems(std::move(items)));
    pump();
}

void CaseUploadQueue::retryAllFailed(const std::string& caseId) {
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch) return;
    std::vector<std::string> ids;
    for (const auto& i : batch->items)
        if (i.status == CasePhotoUploadStatus::failed && i.retryable) ids.push_back(i.localId);
    for (const auto& id : ids) retry(caseId, id);
}

void CaseUploadQueue::retryWithCaption(const std::string& caseId, const std::string& localId,
                                       std::optional<std::string> caption) {
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch || !lifetime_.alive()) return;
    const std::string trimmed = platform::asciiTrim(caption.value_or(""));
    const std::optional<std::string> next = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
    std::optional<std::int64_t> displayOrder;
    std::vector<CasePhotoUpload> items = batch->items;
    for (auto& i : items) {
        if (i.localId != localId || i.status != CasePhotoUploadStatus::failed || !i.captionRefused) continue;
        PhotoModel photo = underNewId(i.photo);
        photo.caption = next;
        i = i.copyWith({.status = CasePhotoUploadStatus::queued, .progress = 0.0, .attempts = 0,
                        .photo = std::move(photo), .clearRefusal = true});
        displayOrder = i.photo.displayOrder;
    }
    if (displayOrder) {
        setBatch(batch->withItems(std::move(items)));
        setRecordCaption(caseId, *displayOrder, next);
    }
    pump();
}

void CaseUploadQueue::removeFailed(const std::string& caseId, const std::string& localId) {
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch) return;
    auto it = std::find_if(batch->items.begin(), batch->items.end(), [&](const CasePhotoUpload& i) {
        return i.localId == localId && i.status == CasePhotoUploadStatus::failed;
    });
    if (it == batch->items.end()) return;
    replaceInCase(caseId, localId, std::nullopt);
    std::vector<CasePhotoUpload> items = batch->items;
    std::erase_if(items, [&](const CasePhotoUpload& i) { return i.localId == localId; });
    bodies_.erase({caseId, localId});
    setBatch(batch->withItems(std::move(items)));
    const CaseUploadBatch* left = state().find(caseId);
    if (!left || (left->settled() && left->failed() == 0)) dropRecord(caseId);
}

void CaseUploadQueue::dismiss(const std::string& caseId) {
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch || !batch->settled() || batch->failed() > 0) return;
    setState(state().without(caseId));
    onUploadedHooks_.erase(caseId);
    std::erase_if(bodies_, [&](const auto& entry) { return entry.first.first == caseId; });
}

// ---------------------------------------------------------------------------
// The device record.

Future<void> CaseUploadQueue::keepRecord(std::string caseId, std::vector<PhotoModel> photos,
                                         std::vector<PickedFile> localFiles, std::uint64_t generation) {
    auto self = shared_from_this();
    std::string memberId;
    std::shared_ptr<CaseDraftStore> store;
    try {
        auto pendingId = ref().readFuture(currentUIDAsyncProvider);
        store = ref().read(caseDraftStoreProvider);
        memberId = co_await std::move(pendingId);
    } catch (...) {
        co_return;
    }
    if (!alive(generation) || memberId.empty() || !store) co_return;
    // Everything reached the server while the member's id was read: no record.
    const CaseUploadBatch* batch = state().find(caseId);
    if (!batch || (batch->settled() && batch->failed() == 0)) co_return;
    recordOwners_[caseId] = memberId;
    store->purgeExpiredUploadRecords().ignore();
    CaseUploadRecord record;
    record.caseId = caseId;
    record.savedAt = queueNow();
    for (std::size_t i = 0; i < photos.size(); ++i) {
        CaseDraftPhoto p;
        p.path = localFiles[i].path;
        p.name = lastPathSegment(localFiles[i].path);
        p.mimeType = localFiles[i].mimeType;
        p.stage = photos[i].procedureStage;
        p.caption = photos[i].caption;
        record.photos.push_back(std::move(p));
    }
    auto primary = std::find_if(photos.begin(), photos.end(), [](const PhotoModel& p) { return p.isPrimary; });
    record.primaryIndex = primary == photos.end() ? 0 : static_cast<int>(primary - photos.begin());
    record.cdtCode = photos.front().cdtCode;
    record.toothNumber = photos.front().toothNumber;
    writeRecord(caseId, std::move(record));
}

namespace {

// Runs `step` once `previous` ended, unless the queue was disposed meanwhile:
// after sign-out the purge removed the member's records, and nothing may
// write them back.
Future<void> chainedStep(Future<void> previous, std::function<bool()> live, std::function<Future<void>()> step) {
    auto waited = waitQuietly(std::move(previous));
    co_await std::move(waited);
    if (!live()) co_return;
    // The upload goes on without its record.
    auto done = platform::settled("upload record write", step);
    co_await std::move(done);
}

}  // namespace

std::function<bool()> CaseUploadQueue::liveness() {
    std::weak_ptr<CaseUploadQueue> weak = weak_from_this();
    return [weak, generation = generation_] {
        auto q = weak.lock();
        return q && q->alive(generation);
    };
}

void CaseUploadQueue::writeRecord(const std::string& caseId, CaseUploadRecord record) {
    auto owner = recordOwners_.find(caseId);
    if (owner == recordOwners_.end() || !lifetime_.alive()) return;
    records_[caseId] = record;
    auto store = platform::readOr<std::shared_ptr<CaseDraftStore>>(ref(), caseDraftStoreProvider, nullptr);
    if (!store) return;
    auto live = liveness();
    recordWrites_[caseId] =
        chainedStep(pendingRecordWrite(caseId), live, [store, memberId = owner->second, record = std::move(record)] {
            return store->saveUploadRecord(memberId, record).then([](bool) {});
        });
}

void CaseUploadQueue::dropRecord(const std::string& caseId) {
    auto owner = recordOwners_.find(caseId);
    Future<void> pending = pendingRecordWrite(caseId);
    records_.erase(caseId);
    recordWrites_.erase(caseId);
    if (owner == recordOwners_.end()) return;
    const std::string memberId = owner->second;
    recordOwners_.erase(owner);
    auto store = platform::readOr<std::shared_ptr<CaseDraftStore>>(ref(), caseDraftStoreProvider, nullptr);
    if (!store || !lifetime_.alive()) return;
    auto live = liveness();
    // Kept as the case's last write, so a record made again later for the
    // case is written after this delete.
    recordWrites_[caseId] = chainedStep(std::move(pending), live, [store, memberId, caseId] {
        return store->clearUploadRecord(memberId, caseId);
    });
}

void CaseUploadQueue::setRecordCaption(const std::string& caseId, std::int64_t index,
                                       std::optional<std::string> caption) {
    auto it = records_.find(caseId);
    if (it == records_.end()) return;
    if (index < 0 || index >= static_cast<std::int64_t>(it->second.photos.size())) return;
    CaseUploadRecord next = it->second;
    auto& photo = next.photos[static_cast<std::size_t>(index)];
    if (photo.caption == caption) return;
    photo.caption = std::move(caption);
    writeRecord(caseId, std::move(next));
}

// ---------------------------------------------------------------------------
// Resume after a restart.

Future<int> CaseUploadQueue::resumeFromRecord(std::vector<int> indices, CaseUploadRecord record,
                                              std::string memberId) {
    auto self = shared_from_this();
    const std::uint64_t generation = generation_;
    int unreadable = 0;
    if (!alive(generation)) co_return 0;
    const bool downscale = platform::readOr<bool>(ref(), dropImageDownscaleEnabledProvider, false);
    ResumedPhotoPreparation prepare =
        platform::readOr<ResumedPhotoPreparation>(ref(), resumedPhotoPreparationProvider, {});
    std::vector<PhotoModel> photos;
    for (int index : indices) {
        if (index < 0 || index >= static_cast<int>(record.photos.size())) continue;
        const CaseDraftPhoto& recorded = record.photos[static_cast<std::size_t>(index)];
        // Read off the UI loop: a photo is megabytes.
        auto reading = readRecordedFile(recorded.path);
        std::vector<std::uint8_t> bytes = co_await std::move(reading);
        if (!alive(generation)) co_return unreadable;
        if (bytes.empty()) {
            ++unreadable;
            continue;
        }
        std::string mimeType = resolveUploadMimeType(recorded.mimeType, recorded.name);
        // Made fit to leave the device as on the create path; bytes that do
        // not decode go as they are and the photo service refuses them
        // before anything is sent.
        std::optional<PreparedPhoto> prepared;
        if (prepare) {
            try {
                auto pending = prepare(std::move(bytes), downscale);
                prepared = co_await std::move(pending);
            } catch (...) {
                prepared.reset();
            }
            if (!alive(generation)) co_return unreadable;
            // Rare: bytes that do not decode are read again to go as they are.
            if (!prepared) {
                auto again = readRecordedFile(recorded.path);
                bytes = co_await std::move(again);
                if (!alive(generation)) co_return unreadable;
            }
        }
        PhotoModel p;
        p.id = newUuidText();
        p.createdAt = queueNow();
        if (prepared) {
            p.body = std::move(prepared->bytes);
            mimeType = prepared->mimeType;
        } else {
            p.body = std::move(bytes);
        }
        p.parentId = record.caseId;
        p.mimeType = mimeType;
        p.name = neutralPhotoName(mimeType, index + 1);
        p.isPrimary = index == record.primaryIndex;
        p.displayOrder = index;
        p.cdtCode = record.cdtCode;
        p.toothNumber = record.toothNumber;
        p.procedureStage = recorded.stage;
        p.caption = recorded.caption;
        p.localOriginalName = recorded.name;
        photos.push_back(std::move(p));
    }
    if (!alive(generation)) co_return unreadable;
    const std::string caseId = record.caseId;
    recordOwners_[caseId] = memberId;
    if (!photos.empty()) {
        records_[caseId] = std::move(record);
        resumedCases_.insert(caseId);
        enqueue(caseId, std::move(photos));
    } else {
        dropRecord(caseId);
    }
    co_return unreadable;
}

const platform::NotifierProvider<CaseUploadQueue> caseUploadQueueProvider("caseUploadQueueProvider",
                                                                        platform::Lifetime::kept);


}  // namespace quorvane
