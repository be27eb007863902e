// Every way an upload ends, against loopback API and storage servers.
#include "tests/app/repositories/gallery/gallery_fixture.h"
#include "tests/platform/image/image_fixtures.h"

namespace gallery_test {
namespace {

using namespace std::chrono_literals;
using quorvane::testing::readExif;

PhotoModel phonePhoto() {
    PhotoModel p;
    p.id = "client-uuid-1";
    p.createdAt = platform::DateTime::utc(2026, 1, 1);
    p.body = quorvane::testing::withPhoneMetadata(quorvane::testing::splitJpeg(64, 32), 6);
    p.parentId = "case-1";
    p.name = "IMG_0042 Jane Roe.HEIC";
    p.mimeType = "image/heic";
    p.localOriginalName = "IMG_0042 Jane Roe.HEIC";
    p.toothNumber = " 08 ";
    p.caption = "Occlusal view";
    return p;
}

std::int64_t sanitizedLength(const PhotoModel& p) {
    return static_cast<std::int64_t>(platform::image::sanitizeForUpload(*p.body).bytes.size());
}

class PhotoUploadTest : public GalleryTest {
protected:
    PhotoUploadOutcome upload(PhotoModel p, UploadOptions options = {}, UploadProgress progress = {}) {
        return settle(photos->uploadPhotoWithOutcome(std::move(p), std::move(progress), std::move(options)));
    }
    std::size_t puts() { return count(storage, "PUT", "/bucket/"); }
    std::size_t deletes() { return count(api, "DELETE", "/photos/srv-1"); }
    std::size_t finalizes() { return count(api, "POST", "/photos/upload/srv-1/finalize"); }
};

TEST_F(PhotoUploadTest, StoredPhotoLeavesTheDeviceUprightWithoutMetadataOrCredentials) {
    std::vector<double> progress;
    PhotoUploadOutcome out = upload(phonePhoto(), {}, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(out.stored());
    EXPECT_EQ(out.photo->id, "srv-1");
    EXPECT_EQ(out.photo->url(), "https://cdn.example/stored/srv-1");
    EXPECT_TRUE(out.photo->body && out.photo->body->empty());
    EXPECT_EQ(out.photo->caption, "Occlusal view");

    auto request = api.requests().front();
    Json body = Json::parse(request.body);
    EXPECT_EQ(body["name"], "photo_1.jpg");
    EXPECT_EQ(body["contentType"], "image/jpeg");
    EXPECT_EQ(body["toothNumber"], "8");
    EXPECT_EQ(body["parentId"], "case-1");
    EXPECT_EQ(request.body.find("Jane Roe"), std::string::npos);

    ASSERT_EQ(puts(), 1u);
    auto put = storage.requests().front();
    EXPECT_FALSE(put.hasHeader("Authorization"));
    for (const auto& [name, value] : put.headers) EXPECT_NE(name.rfind("X-Quorvane", 0), 0u) << name;
    EXPECT_EQ(put.header("Content-Type"), "image/jpeg");
    quorvane::testing::Bytes received(put.body.begin(), put.body.end());
    auto exif = readExif(received);
    EXPECT_FALSE(exif.any);
    EXPECT_FALSE(exif.gps);
    EXPECT_FALSE(quorvane::testing::contains(received, "Photoshop 3.0"));
    EXPECT_FALSE(quorvane::testing::contains(received, "http://ns.adobe.com"));
    auto header = platform::image::readHeader(received);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 32);  // turned upright before it left
    for (double f : progress) EXPECT_TRUE(f >= 0.0 && f <= 1.0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(PhotoUploadTest, SharedBytesAreSentPreparedAndStayAsTheCallerKeepsThem) {
    const std::vector<std::uint8_t> original = *phonePhoto().body;
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>";
    struct Case {
        const char* name;
        bool ownBody;  // the photo carries the phone photo; the shared bytes are not an image
    };
    for (const Case& c : {Case{"shared only", false}, Case{"its own body first", true}}) {
        const std::size_t putsBefore = puts();
        PhotoModel p = phonePhoto();
        UploadOptions options;
        if (c.ownBody) {
            options.sharedBody = std::make_shared<const std::vector<std::uint8_t>>(svg.begin(), svg.end());
        } else {
            p.body.reset();
            options.sharedBody = std::make_shared<const std::vector<std::uint8_t>>(original);
        }
        const std::vector<std::uint8_t> sharedBefore = *options.sharedBody;
        PhotoUploadOutcome out = upload(p, options);
        ASSERT_TRUE(out.stored()) << c.name;
        EXPECT_EQ(*options.sharedBody, sharedBefore) << c.name;
        ASSERT_EQ(puts(), putsBefore + 1) << c.name;
        const std::string sent = storage.requests().back().body;
        const auto prepared = platform::image::sanitizeForUpload(original).bytes;
        EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()), prepared) << c.name;
        EXPECT_FALSE(readExif(prepared).any) << c.name;
    }
}

// Bytes the caller says it prepared go as they are only when they were
// prepared under a pixel cap no higher than the service's and are the shared
// bytes; anything else is prepared here. The phone photo still carries its
// metadata, so what leaves tells which happened.
TEST_F(PhotoUploadTest, BytesPreparedByTheCallerGoAsTheyAreOnlyUnderTheServicesCap) {
    const std::vector<std::uint8_t> original = *phonePhoto().body;
    const auto sanitized = platform::image::sanitizeForUpload(original).bytes;
    const std::uint64_t cap = ImagingConfig{}.maxPixels;
    struct Case {
        const char* name;
        std::uint64_t preparedUnder;
        bool ownBody;
        bool sentAsGiven;
    };
    for (const Case& c : {Case{"the same cap", cap, false, true}, Case{"a lower cap", cap / 2, false, true},
                          Case{"a higher cap", cap + 1, false, false},
                          Case{"the photo's own body", cap, true, false}}) {
        const std::size_t putsBefore = puts();
        PhotoModel p = phonePhoto();
        if (!c.ownBody) p.body.reset();
        UploadOptions options;
        options.sharedBody = std::make_shared<const std::vector<std::uint8_t>>(original);
        options.prepared = UploadOptions::Prepared{"image/jpeg", c.preparedUnder};
        PhotoUploadOutcome out = upload(p, options);
        ASSERT_TRUE(out.stored()) << c.name;
        ASSERT_EQ(puts(), putsBefore + 1) << c.name;
        const std::string sent = storage.requests().back().body;
        EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.end()), c.sentAsGiven ? original : sanitized)
            << c.name;
    }
}

TEST(UploadBytesPreparation, BytesAlreadyFitToLeaveAreHandedBackAsTheyAreAndOthersPrepared) {
    using Shared = std::shared_ptr<const std::vector<std::uint8_t>>;
    const std::vector<std::uint8_t> phone = *phonePhoto().body;
    const std::vector<std::uint8_t> prepared = platform::image::sanitizeForUpload(phone).bytes;
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t maxPixels;
        bool sameBuffer;
        std::optional<platform::image::ImageError::Kind> failure;
    };
    const Case cases[] = {
        {"prepared before", prepared, 100'000'000, true, std::nullopt},
        {"from the phone", phone, 100'000'000, false, std::nullopt},
        {"prepared, above the pixel cap", prepared, 64 * 32 - 1, false, platform::image::ImageError::Kind::tooLarge},
        {"not an image", std::vector<std::uint8_t>(svg.begin(), svg.end()), 100'000'000, false,
         platform::image::ImageError::Kind::undecodable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shared kept = std::make_shared<const std::vector<std::uint8_t>>(c.bytes);
        std::optional<platform::image::ImageError::Kind> failure;
        UploadBytes out;
        try {
            out = prepareUploadBytes(kept, c.maxPixels);
        } catch (const platform::image::ImageError& e) {
            failure = e.kind;
        }
        EXPECT_EQ(failure, c.failure);
        if (failure) continue;
        EXPECT_EQ(out.bytes == kept, c.sameBuffer);
        EXPECT_EQ(out.mimeType, "image/jpeg");
        EXPECT_EQ(*out.bytes, prepared);
        EXPECT_EQ(*kept, c.bytes);
    }
}

TEST_F(PhotoUploadTest, BytesThatCannotBeDeidentifiedAreNeverSent) {
    struct Case {
        std::optional<std::vector<std::uint8_t>> body;
        std::optional<std::string> reason;
    };
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>";
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {std::vector<std::uint8_t>{}, std::nullopt},
        {std::vector<std::uint8_t>(svg.begin(), svg.end()),
         "This file type can't be de-identified; export as JPEG."},
    };
    for (const Case& c : cases) {
        uploadRejectionBus().set(std::nullopt);
        PhotoModel p = phonePhoto();
        p.body = c.body;
        PhotoUploadOutcome out = upload(p);
        EXPECT_EQ(out.rejectionReason, c.reason);
        EXPECT_EQ(out.failed(), !c.reason);
        if (c.reason) {
            ASSERT_TRUE(uploadRejectionBus().value());
            EXPECT_EQ(uploadRejectionBus().value()->fileName, "IMG_0042 Jane Roe.HEIC");
        }
    }
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(PhotoUploadTest, ServerSizeLimitAtEqualPassesAndOneByteLessRefuses) {
    const std::int64_t length = sanitizedLength(phonePhoto());
    script.push("request", 200, uploadReply(Json{{"maxUploadBytes", length}}));
    EXPECT_TRUE(upload(phonePhoto()).stored());
    EXPECT_EQ(puts(), 1u);

    script.push("request", 200, uploadReply(Json{{"maxUploadBytes", length - 1}}));
    PhotoUploadOutcome out = upload(phonePhoto());
    EXPECT_TRUE(out.tooLarge);
    EXPECT_FALSE(out.rejectionReason);
    EXPECT_EQ(puts(), 1u);
    EXPECT_EQ(deletes(), 1u);
    EXPECT_FALSE(uploadRejectionBus().value());
}

TEST_F(PhotoUploadTest, PixelCapRefusesBeforeAnyRequest) {
    GalleryOptions options;
    options.imaging = ImagingConfig{"127.0.0.1", true, 100};
    GalleryRepositoryImpl capped(client, defaultGcsUploadVexo(options.imaging), options);
    PhotoUploadOutcome out = settle(capped.uploadPhotoWithOutcome(phonePhoto(), {}, {}));
    EXPECT_TRUE(out.tooLarge);
    EXPECT_TRUE(api.requests().empty());
}

TEST_F(PhotoUploadTest, LookAlikeStorageHostsAreRefusedAndTheRecordDeleted) {
    const std::string port = std::to_string(storage.port());
    for (const std::string& url : {"http://127.0.0.2:" + port + "/bucket/x", std::string("https://evil.example/bucket/x"),
                                   "http://user@127.0.0.1:" + port + "/bucket/x", std::string("not a url"),
                                   std::string("ftp://127.0.0.1/bucket/x")}) {
        script.push("request", 200, uploadReply(Json{{"signedUrl", url}}));
        PhotoUploadOutcome out = upload(phonePhoto());
        EXPECT_TRUE(out.failed()) << url;
    }
    EXPECT_EQ(puts(), 0u);
    EXPECT_EQ(deletes(), 5u);
    EXPECT_EQ(finalizes(), 0u);
}

TEST_F(PhotoUploadTest, StorageHostRuleTable) {
    const ImagingConfig gcs{"storage.googleapis.com", false};
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://storage.googleapis.com/b/o?x-goog-signature=1", true},
        {"https://bucket.storage.googleapis.com/o", true},
        {"https://STORAGE.googleapis.com/o", true},
        {"https://evilstorage.googleapis.com/o", false},
        {"https://storage.googleapis.com.evil.com/o", false},
        {"https://storage.googleapis.com@evil.com/o", false},
        {"https://user:pw@storage.googleapis.com/o", false},
        {"http://storage.googleapis.com/o", false},
        {"https:///o", false},
        {"storage.googleapis.com/o", false},
        {"", false},
    };
    for (const auto& [url, trusted] : cases) EXPECT_EQ(isTrustedStorageUrl(url, gcs), trusted) << url;
    // Loopback http only where the build allows it.
    EXPECT_FALSE(isTrustedStorageUrl("http://127.0.0.1:9/o", ImagingConfig{"127.0.0.1", false}));
    EXPECT_TRUE(isTrustedStorageUrl("http://127.0.0.1:9/o", ImagingConfig{"127.0.0.1", true}));
}

TEST_F(PhotoUploadTest, RequiredHeadersAreSentAsTextAndNullsDropped) {
    script.push("request", 200,
                uploadReply(Json{{"requiredHeaders", Json{{"Content-Type", "image/jpeg"}, {"X-Goog-Meta-N", 5},
                                                          {"X-Goog-Meta-Gone", nullptr}}}}));
    ASSERT_TRUE(upload(phonePhoto()).stored());
    auto put = storage.requests().front();
    EXPECT_EQ(put.header("X-Goog-Meta-N"), "5");
    EXPECT_FALSE(put.hasHeader("X-Goog-Meta-Gone"));
}

TEST_F(PhotoUploadTest, FinalizeRetriesAfterVirtualBackoff) {
    script.push("finalize", 503);
    script.push("finalize", 503);
    auto pending = photos->uploadPhotoWithOutcome(phonePhoto(), {}, {});
    loop.runUntilIdle();
    EXPECT_EQ(finalizes(), 1u);
    loop.advance(499ms);
    EXPECT_EQ(finalizes(), 1u);
    loop.advance(1ms);
    loop.runUntilIdle();
    EXPECT_EQ(finalizes(), 2u);
    loop.advance(999ms);
    EXPECT_EQ(finalizes(), 2u);
    loop.advance(1ms);
    loop.runUntilIdle();
    EXPECT_EQ(finalizes(), 3u);
    ASSERT_TRUE(pending.isReady());
    EXPECT_TRUE(pending.get().stored());
    EXPECT_EQ(deletes(), 0u);
}

TEST_F(PhotoUploadTest, FinalizeConflictFailsAtOnceAndKeepsTheRecord) {
    script.push("finalize", 409, Json{{"error", "no_bytes"}});
    PhotoUploadOutcome out = upload(phonePhoto());
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(finalizes(), 1u);
    EXPECT_EQ(deletes(), 0u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].step, "finalize");
}

TEST_F(PhotoUploadTest, FinalizeWithoutUrlFallsBackToTheApiPath) {
    script.push("finalize", 200, Json::object());
    PhotoUploadOutcome out = upload(phonePhoto());
    ASSERT_TRUE(out.stored());
    EXPECT_EQ(out.photo->url(), apiConfig().apiBaseUrl + "/photos/srv-1");
}

TEST_F(PhotoUploadTest, CancelDuringThePutKeepsTheServerRecord) {
    platform::CancelToken token;
    UploadOptions options;
    options.cancelToken = token;
    PhotoUploadOutcome out = upload(phonePhoto(), options, [&](double) { token.cancel("member cancelled"); });
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(deletes(), 0u);
    EXPECT_EQ(finalizes(), 0u);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(uploadRejectionBus().value());
}

TEST_F(PhotoUploadTest, PatientDataRefusalReachesTheBusWithTheLocalName) {
    script.push("request", 422, Json{{"code", "possible_phi"}, {"message", "The caption may name a patient."}});
    PhotoUploadOutcome out = upload(phonePhoto());
    ASSERT_TRUE(out.refusal);
    EXPECT_EQ(out.rejectionReason, "The caption may name a patient.");
    ASSERT_TRUE(uploadRejectionBus().value());
    EXPECT_EQ(uploadRejectionBus().value()->fileName, "IMG_0042 Jane Roe.HEIC");
    EXPECT_EQ(uploadRejectionBus().value()->reason, "The caption may name a patient.");

    // Without announcing, the same outcome and nothing on the bus.
    uploadRejectionBus().set(std::nullopt);
    script.push("request", 422, Json{{"code", "possible_phi"}});
    UploadOptions quiet;
    quiet.announceRejection = false;
    out = upload(phonePhoto(), quiet);
    EXPECT_EQ(out.rejectionReason, PhiRefusal::kDefaultMessage);
    EXPECT_FALSE(uploadRejectionBus().value());
}

TEST_F(PhotoUploadTest, StorageRefusalDeletesTheRecordAndNeverLogsTheSignedUrl) {
    script.push("put", 403, Json{{"error", "SignatureDoesNotMatch"}});
    PhotoUploadOutcome out = upload(phonePhoto());
    EXPECT_EQ(out.rejectionReason,
              "The upload was blocked by storage settings, so nothing was published. Try again later or contact "
              "support.");
    EXPECT_EQ(deletes(), 1u);
    const std::string logged = allLines();
    EXPECT_NE(logged.find("step=gcs_put"), std::string::npos) << logged;
    EXPECT_NE(logged.find("gcsStatusCode=403"), std::string::npos) << logged;
    for (const std::string& secret : {std::string("s3cr3t"), std::string("x-goog"), std::string("/bucket/")}) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
        for (const auto& r : reports) EXPECT_EQ(r.text.find(secret), std::string::npos) << r.text;
    }
}

TEST_F(PhotoUploadTest, ServerErrorsAtTheStorageStepAreReportedWithTheStep) {
    script.push("put", 500);
    PhotoUploadOutcome out = upload(phonePhoto());
    EXPECT_TRUE(out.failed());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].function, "uploadPhoto()");
    EXPECT_EQ(reports[0].step, "gcs_put");
    EXPECT_EQ(reports[0].text.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(deletes(), 1u);
}

TEST_F(PhotoUploadTest, RefusalsGoToTheBusesOfTheRepositorysOwnContainer) {
    platform::ProviderContainer other;
    GalleryOptions options;
    options.imaging = ImagingConfig{"127.0.0.1", true};
    options.buses = appBusesOf(other);
    GalleryRepositoryImpl elsewhere(client, defaultGcsUploadVexo(options.imaging), options);
    script.push("request", 428, Json{{"error", "attestation_required"}});
    settle(elsewhere.uploadPhotoWithOutcome(phonePhoto(), {}, {}));
    ASSERT_TRUE(appBusesOf(other)->uploadRejection.value());
    EXPECT_EQ(appBusesOf(other)->uploadRejection.value()->reason, "Confirm the privacy statement first.");
    EXPECT_FALSE(uploadRejectionBus().value());
    // Without buses the outcome is the same and nothing is announced.
    options.buses = nullptr;
    GalleryRepositoryImpl silent(client, defaultGcsUploadVexo(options.imaging), options);
    script.push("request", 428, Json{{"error", "attestation_required"}});
    PhotoUploadOutcome out = settle(silent.uploadPhotoWithOutcome(phonePhoto(), {}, {}));
    EXPECT_EQ(out.rejectionReason, "Confirm the privacy statement first.");
    EXPECT_FALSE(uploadRejectionBus().value());
}

TEST_F(PhotoUploadTest, UploadPhotoGivesTheStoredPhotoOrNone) {
    auto stored = settle(photos->uploadPhoto(phonePhoto()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, "srv-1");
    script.push("request", 428, Json{{"error", "attestation_required"}});
    EXPECT_FALSE(settle(photos->uploadPhoto(phonePhoto())));
    ASSERT_TRUE(uploadRejectionBus().value());
    EXPECT_EQ(uploadRejectionBus().value()->reason, "Confirm the privacy statement first.");
}

}  // namespace
}  // namespace gallery_test
