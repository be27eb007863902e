#include "app/services/support/bug_report_attachment_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/api/vexo_instance.h"
#include "app/core/errors/developer_log.h"
#include "app/core/errors/user_message.h"
#include "app/services/error_reporting/error_kinds.h"
#include "platform/base/ascii.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/http/vexo.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

struct TypeRow {
    const char* contentType;
    std::vector<const char*> extensions;
    const char* neutralExtension;
};

const std::vector<TypeRow>& typeTable() {
    static const std::vector<TypeRow> rows = {
        {"image/png", {"png"}, "png"},        {"image/jpeg", {"jpg", "jpeg"}, "jpg"},
        {"image/heic", {"heic"}, "heic"},     {"image/webp", {"webp"}, "webp"},
        {"video/mp4", {"mp4"}, "mp4"},        {"video/quicktime", {"mov"}, "mov"},
    };
    return rows;
}

bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

std::string failureKind(const platform::VexoException& e) { return platform::toString(e.type); }

// A JSON value as the text of a header.
std::string headerText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

AttachmentFile AttachmentFile::onDisk(const std::string& path, std::optional<std::string> mimeType) {
    AttachmentFile f;
    f.path = path;
    f.name = std::filesystem::path(path).filename().string();
    f.mimeType = std::move(mimeType);
    return f;
}

AttachmentFile AttachmentFile::inMemory(std::vector<std::uint8_t> bytes, std::string name, std::string mimeType) {
    AttachmentFile f;
    f.length = static_cast<std::int64_t>(bytes.size());
    f.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    f.path = name;
    f.name = std::move(name);
    f.mimeType = std::move(mimeType);
    return f;
}

std::int64_t AttachmentFile::readSize() const {
    if (length) return *length;
    if (bytes) return static_cast<std::int64_t>(bytes->size());
    return static_cast<std::int64_t>(std::filesystem::file_size(path));  // raises when unreadable
}

bool AttachmentFile::sameFileAs(const AttachmentFile& other) const {
    if (bytes || other.bytes) return bytes == other.bytes;
    return path == other.path;
}

BugReportAttachmentException::BugReportAttachmentException(AttachmentFailureKind kind, std::string message)
    : std::runtime_error(message), kind_(kind), message_(std::move(message)) {}

BugReportAttachmentException::~BugReportAttachmentException() = default;

BugReportAttachmentException BugReportAttachmentException::unsupportedType() {
    return {AttachmentFailureKind::unsupportedType, "Only PNG, JPG, HEIC, WEBP, MP4 and MOV files can be attached."};
}
BugReportAttachmentException BugReportAttachmentException::tooLarge() {
    return {AttachmentFailureKind::tooLarge, "This file is larger than 100 MB."};
}
BugReportAttachmentException BugReportAttachmentException::emptyFile() {
    return {AttachmentFailureKind::tooLarge, "This file is empty."};
}
BugReportAttachmentException BugReportAttachmentException::uploadFailed(std::string message) {
    return {AttachmentFailureKind::uploadFailed, std::move(message)};
}
BugReportAttachmentException BugReportAttachmentException::unavailable() {
    return {AttachmentFailureKind::unavailable, "Attachments are temporarily unavailable."};
}

Json UploadedBugReportAttachment::toJson() const {
    return Json{{"objectPath", objectPath}, {"filename", filename}, {"contentType", contentType}};
}

BugReportAttachmentService::BugReportAttachmentService(std::shared_ptr<platform::Vexo> api,
                                                       std::shared_ptr<platform::Vexo> upload, ImagingConfig storage)
    : api_(std::move(api)), upload_(std::move(upload)), storage_(std::move(storage)) {}

bool BugReportAttachmentService::isAcceptedContentType(const std::string& contentType) {
    for (const auto& row : typeTable())
        if (contentType == row.contentType) return true;
    return false;
}

std::optional<std::string> BugReportAttachmentService::inferContentType(const std::string& name,
                                                                        const std::optional<std::string>& mimeType) {
    if (mimeType) {
        std::string type = platform::asciiLower(platform::asciiTrim(*mimeType));
        if (type == "image/jpg") type = "image/jpeg";
        if (isAcceptedContentType(type)) return type;
    }
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    const std::string extension = platform::asciiLower(name.substr(dot + 1));
    for (const auto& row : typeTable())
        for (const char* e : row.extensions)
            if (extension == e) return std::string(row.contentType);
    return std::nullopt;
}

void BugReportAttachmentService::validate(const std::optional<std::string>& contentType, std::int64_t sizeBytes) {
    if (!contentType || !isAcceptedContentType(*contentType)) throw BugReportAttachmentException::unsupportedType();
    if (sizeBytes > kBugReportAttachmentMaxBytes) throw BugReportAttachmentException::tooLarge();
    if (sizeBytes <= 0) throw BugReportAttachmentException::emptyFile();
}

std::string BugReportAttachmentService::neutralAttachmentName(const std::string& contentType, int index) {
    std::string extension = "bin";
    for (const auto& row : typeTable())
        if (contentType == row.contentType) extension = row.neutralExtension;
    return "attachment_" + std::to_string(index) + "." + extension;
}

std::map<std::string, std::string> BugReportAttachmentService::allowedStorageHeaders(
    const std::map<std::string, std::string>& headers) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : headers) {
        const std::string lower = platform::asciiLower(name);
        const bool allowedName = lower == "content-type" || lower.rfind("x-goog-", 0) == 0;
        if (!allowedName || name.empty() || hasControlCharacter(name) || hasControlCharacter(value)) continue;
        out[name] = value;
    }
    return out;
}

SignedAttachmentUpload BugReportAttachmentService::readSignedUpload(const Json& answer) {
    auto objectPath = answer.find("objectPath");
    auto uploadUrl = answer.find("uploadUrl");
    if (objectPath == answer.end() || !objectPath->is_string() || uploadUrl == answer.end() || !uploadUrl->is_string())
        throw std::runtime_error("signing answer without objectPath or uploadUrl");
    auto expiresAt = answer.find("expiresAt");
    if (expiresAt != answer.end() && !expiresAt->is_string() && !expiresAt->is_null())
        throw std::runtime_error("signing answer with a malformed expiresAt");
    SignedAttachmentUpload signedUpload{objectPath->get<std::string>(), uploadUrl->get<std::string>(), {}};
    auto headers = answer.find("headers");
    if (headers != answer.end() && headers->is_object()) {
        for (auto it = headers->begin(); it != headers->end(); ++it)
            if (!it.value().is_null()) signedUpload.headers[it.key()] = headerText(it.value());
    }
    return signedUpload;
}

platform::Future<SignedAttachmentUpload> BugReportAttachmentService::sign(platform::CancelToken token,
                                                                          std::string contentType,
                                                                          std::string filename,
                                                                          std::int64_t sizeBytes) {
    std::optional<BugReportAttachmentException> refusal;
    try {
        Json body{{"filename", filename}, {"contentType", contentType}, {"sizeBytes", sizeBytes}};
        auto signing = api_->post("/support/bug/attachments/sign", platform::RequestData::json(body), {}, {}, token);
        platform::Response response = co_await std::move(signing);
        const Json* answer = response.data.json();
        if (response.statusCode != 200 || answer == nullptr || !answer->is_object())
            throw BugReportAttachmentException::uploadFailed();
        co_return readSignedUpload(*answer);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) throw;
        DeveloperLog::write(LogLevel::warning, "[bugReport] Attachment sign failed: status=" +
                                                   std::to_string(e.statusCode()) + " type=" + failureKind(e));
        if (e.statusCode() == 503) {
            refusal = BugReportAttachmentException::unavailable();
        } else if (e.statusCode() == 400) {
            // The backend's words only when they read as a sentence; machine
            // codes give the fallback.
            refusal = BugReportAttachmentException::uploadFailed(
                userMessageFor(std::make_exception_ptr(e), BugReportAttachmentException::kCantAttachText));
        } else {
            refusal = BugReportAttachmentException::uploadFailed();
        }
    }
    throw *refusal;
}

platform::Future<void> BugReportAttachmentService::upload(platform::CancelToken token, AttachmentFile file,
                                                          Progress onProgress, SignedAttachmentUpload signedUpload,
                                                          std::int64_t sizeBytes) {
    if (!isTrustedStorageUrl(signedUpload.uploadUrl, storage_)) {
        DeveloperLog::write(LogLevel::warning, "[bugReport] Attachment upload refused: not the storage host");
        throw BugReportAttachmentException::uploadFailed();
    }
    platform::Options options;
    for (const auto& [name, value] : allowedStorageHeaders(signedUpload.headers)) options.headers.set(name, value);
    options.headers.set("content-length", std::to_string(sizeBytes));
    options.responseType = platform::ResponseType::text;
    options.validateStatus = [](int) { return true; };
    platform::RequestData data = file.bytes ? platform::RequestData::bytes(*file.bytes)
                                            : platform::RequestData::file(platform::FileBody{file.path});
    auto progress = [onProgress, sizeBytes](std::int64_t sent, std::int64_t total) {
        if (!onProgress) return;
        if (total < 1) total = sizeBytes;
        if (total > 0) onProgress(std::clamp(static_cast<double>(sent) / static_cast<double>(total), 0.0, 1.0));
    };
    try {
        auto putting = upload_->put(signedUpload.uploadUrl, std::move(data), {}, std::move(options), token, progress);
        platform::Response response = co_await std::move(putting);
        if (response.statusCode < 200 || response.statusCode > 299) throw BugReportAttachmentException::uploadFailed();
        if (onProgress) onProgress(1.0);
    } catch (const platform::VexoException& e) {
        DeveloperLog::write(LogLevel::warning, "[bugReport] Attachment upload failed: status=" +
                                                   std::to_string(e.statusCode()) + " type=" + failureKind(e));
        throw;
    }
}

platform::Future<UploadedBugReportAttachment> BugReportAttachmentService::uploadFile(AttachmentFile file,
                                                                                     platform::CancelToken token,
                                                                                     Progress onProgress) {
    const std::optional<std::string> contentType = inferContentType(file.name, file.mimeType);
    const std::int64_t size = file.readSize();
    validate(contentType, size);
    const std::string filename = neutralAttachmentName(*contentType);
    auto signing = sign(token, *contentType, filename, size);
    SignedAttachmentUpload signedUpload = co_await std::move(signing);
    bool failedTransfer = false;
    try {
        auto uploading = upload(token, file, std::move(onProgress), signedUpload, size);
        co_await std::move(uploading);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::cancel) throw;
        failedTransfer = true;
    }
    if (failedTransfer) throw BugReportAttachmentException::uploadFailed();
    co_return UploadedBugReportAttachment{signedUpload.objectPath, filename, *contentType};
}

std::shared_ptr<platform::Vexo> BugReportAttachmentService::_defaultUploadVexo(const ImagingConfig& storage) {
    platform::StorageUploadOptions options;
    options.connectTimeout = std::chrono::seconds(30);
    options.receiveTimeout = std::chrono::seconds(120);
    options.sendTimeout = std::chrono::seconds(900);
    options.httpsOnly = !storage.loopbackHttp;
    return platform::createStorageUploadVexo(options);
}

std::string formatAttachmentSize(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    char buf[64];
    if (bytes >= 1048576) {
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
        return buf;
    }
    const double kib = static_cast<double>(bytes) / 1024.0;
    return std::to_string(static_cast<std::int64_t>(std::floor(kib + 0.5))) + " KB";
}

const platform::Provider<std::shared_ptr<BugReportAttachmentService>> bugReportAttachmentServiceProvider(
    "bugReportAttachmentServiceProvider", [](platform::Ref ref) {
        std::shared_ptr<platform::Vexo> api = ref.read(vexoInstanceProvider(std::nullopt));
        return std::make_shared<BugReportAttachmentService>(api, BugReportAttachmentService::_defaultUploadVexo());
    });

}  // namespace quorvane
