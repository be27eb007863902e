#pragma once
// Screenshots and recordings of a bug report: checked on the device, signed
// by the backend for a neutral name, type and size, then PUT straight to
// storage. Only https addresses on the configured storage host (loopback in
// the dev flavour) are sent to, with only the signed headers storage needs.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/config/imaging/imaging_config.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace platform {
class Vexo;
}

namespace quorvane {

inline constexpr std::int64_t kBugReportAttachmentMaxBytes = 104857600;  // 100 MiB
inline constexpr int kBugReportMaxAttachments = 5;

// A picked or captured file: on disk (streamed when sent) or in memory.
struct AttachmentFile {
    std::string path;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::string name;  // last part of the path, shown to the member
    std::optional<std::string> mimeType;
    std::optional<std::int64_t> length;

    static AttachmentFile onDisk(const std::string& path, std::optional<std::string> mimeType = std::nullopt);
    static AttachmentFile inMemory(std::vector<std::uint8_t> bytes, std::string name, std::string mimeType);
    // The known length, else the bytes' or the file's size; raises when unreadable.
    std::int64_t readSize() const;
    bool sameFileAs(const AttachmentFile& other) const;
};

enum class AttachmentFailureKind { unsupportedType, tooLarge, uploadFailed, unavailable };

class BugReportAttachmentException : public std::runtime_error {
public:
    BugReportAttachmentException(AttachmentFailureKind kind, std::string message);
    ~BugReportAttachmentException() override;
    AttachmentFailureKind kind() const { return kind_; }
    const std::string& message() const { return message_; }

    static BugReportAttachmentException unsupportedType();
    static BugReportAttachmentException tooLarge();
    static BugReportAttachmentException emptyFile();
    static BugReportAttachmentException uploadFailed(std::string message = kUploadFailedText);
    static BugReportAttachmentException unavailable();

    static constexpr const char* kUploadFailedText = "Upload didn't finish. Tap retry to try again.";
    static constexpr const char* kCantAttachText = "This file can't be attached.";

private:
    AttachmentFailureKind kind_;
    std::string message_;
};

struct SignedAttachmentUpload {
    std::string objectPath;
    std::string uploadUrl;
    std::map<std::string, std::string> headers;
};

struct UploadedBugReportAttachment {
    std::string objectPath;
    std::string filename;
    std::string contentType;
    nlohmann::ordered_json toJson() const;
};

class BugReportAttachmentService {
public:
    using Progress = std::function<void(double share)>;

    BugReportAttachmentService(std::shared_ptr<platform::Vexo> api, std::shared_ptr<platform::Vexo> upload,
                               ImagingConfig storage = imagingConfig());

    static std::optional<std::string> inferContentType(const std::string& name,
                                                       const std::optional<std::string>& mimeType);
    // Raises BugReportAttachmentException.
    static void validate(const std::optional<std::string>& contentType, std::int64_t sizeBytes);
    static std::string neutralAttachmentName(const std::string& contentType, int index = 1);
    static bool isAcceptedContentType(const std::string& contentType);

    platform::Future<SignedAttachmentUpload> sign(platform::CancelToken token, std::string contentType,
                                                  std::string filename, std::int64_t sizeBytes);
    platform::Future<void> upload(platform::CancelToken token, AttachmentFile file, Progress onProgress,
                                  SignedAttachmentUpload signedUpload, std::int64_t sizeBytes);
    platform::Future<UploadedBugReportAttachment> uploadFile(AttachmentFile file, platform::CancelToken token,
                                                             Progress onProgress);

    // The signing answer; raises std::runtime_error when it breaks the rules.
    static SignedAttachmentUpload readSignedUpload(const nlohmann::ordered_json& answer);
    // The signed headers that may go to storage: "content-type" and "x-goog-*"
    // (any case), without control characters in name or value.
    static std::map<std::string, std::string> allowedStorageHeaders(const std::map<std::string, std::string>& headers);

    // No interceptors; connect 30 s, receive 120 s, send 900 s; answers as text.
    static std::shared_ptr<platform::Vexo> _defaultUploadVexo(const ImagingConfig& storage = imagingConfig());

private:
    std::shared_ptr<platform::Vexo> api_;
    std::shared_ptr<platform::Vexo> upload_;
    ImagingConfig storage_;
};

// "512 B", "2 KB", "1.0 MB".
std::string formatAttachmentSize(std::int64_t bytes);

// The shared REST client of the API base and a fresh upload client.
extern const platform::Provider<std::shared_ptr<BugReportAttachmentService>> bugReportAttachmentServiceProvider;

}  // namespace quorvane
