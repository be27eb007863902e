#include "app/repositories/credentials/credential_vault_api.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "app/models/credential_vault/vault_json.h"
#include "app/utils/regex.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using namespace vault_json;

namespace {

// Server text is matched on this much of a body and shown cut to a sane length.
constexpr std::size_t kScannedBodyBytes = 64 * 1024;
constexpr std::size_t kShownMessageBytes = 300;
constexpr std::size_t kErrorCodeBytes = 100;

// At most `limit` bytes of valid UTF-8, control characters as blanks.
std::string plainText(const std::string& text, std::size_t limit) {
    std::string out = validUtf8(text.size() > limit * 4 ? text.substr(0, limit * 4) : text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (out.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        out += "\u2026";
    }
    return out;
}

std::optional<std::string> capture(const Regex& pattern, const std::string& subject) {
    try {
        auto match = pattern.search(subject);
        if (!match) return std::nullopt;
        return std::string(match->group(subject, 1));
    } catch (const RegexLimitError&) {
        return std::nullopt;
    }
}

// Each byte as the character of that code.
std::string latin1(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(std::min(bytes.size(), kScannedBodyBytes) * 2);
    for (std::size_t i = 0; i < bytes.size() && i < kScannedBodyBytes; ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

CredentialVaultException failureOf(const platform::VexoException& e) {
    if (!e.response) return CredentialVaultException(0, std::nullopt, std::nullopt);
    const platform::ResponseData& data = e.response->data;
    return CredentialVaultApi::toException(e.response->statusCode, data.json(), data.text(), data.bytes());
}

bool isCancel(const platform::VexoException& e) { return e.type == platform::VexoExceptionType::cancel; }

// The unwrapped answer of one call through the shared client.
platform::Future<Json> vaultCall(platform::Future<platform::Response> request) {
    std::optional<platform::Response> answer;
    try {
        answer = co_await std::move(request);
    } catch (const platform::VexoException& e) {
        if (isCancel(e)) throw;
        throw failureOf(e);
    }
    const Json* body = answer->data.json();
    co_return body ? unwrap(*body) : Json::object();
}

std::string path(const std::string& base, const std::string& id, const char* tail = "") {
    return base + "/" + Endpoints::seg(id) + tail;
}

const char* const kCredentials = "/api/credentials";
const char* const kDocuments = "/api/credential-documents";
const char* const kCeEntries = "/api/ce-entries";

}  // namespace

CredentialVaultException::CredentialVaultException(int status, std::optional<std::string> error,
                                                   std::optional<std::string> message)
    : std::runtime_error("CredentialVaultException(" + std::to_string(status) + ", " + error.value_or("null") + ")"),
      status(status),
      error(std::move(error)) {
    if (message && !message->empty()) this->message = *message;
    else if (this->error && !this->error->empty()) this->message = *this->error;
    else if (status != 0) this->message = "Request failed (" + std::to_string(status) + ").";
    else this->message = "Could not reach Quorvane. Check your connection.";
}

bool CredentialVaultException::isUnavailable() const {
    return error == std::optional<std::string>("credential_vault_unavailable") || (status == 503 && !error);
}

CredentialVaultException CredentialVaultApi::toException(int status, const Json* jsonBody, const std::string* textBody,
                                                         const std::vector<std::uint8_t>* byteBody) {
    std::optional<std::string> error;
    std::optional<std::string> candidate;
    std::optional<std::string> text;
    if (byteBody) text = latin1(*byteBody);
    else if (textBody) text = textBody->substr(0, kScannedBodyBytes);
    else if (jsonBody && jsonBody->is_string()) text = jsonBody->get<std::string>().substr(0, kScannedBodyBytes);

    if (jsonBody && jsonBody->is_object()) {
        error = str(at(*jsonBody, "error"));
        candidate = str(at(*jsonBody, "message"));
        if (!candidate) candidate = str(at(*jsonBody, "error_description"));
    } else if (text) {
        static const Regex kError(R"re("error"\s*:\s*"([^"]*)")re");
        static const Regex kMessage(R"re("message"\s*:\s*"([^"]*)")re");
        const std::string subject = validUtf8(*text);
        error = capture(kError, subject);
        candidate = capture(kMessage, subject);
    }
    if (error) error = plainText(*error, kErrorCodeBytes);
    if (candidate) candidate = plainText(*candidate, kShownMessageBytes);
    return CredentialVaultException(status, std::move(error), std::move(candidate));
}

bool CredentialVaultApi::isTrustedUploadUrl(const std::string& url) { return isTrustedUploadUrl(url, imagingConfig()); }

bool CredentialVaultApi::isTrustedUploadUrl(const std::string& url, const ImagingConfig& config) {
    return !config.storageHost.empty() && isTrustedStorageUrl(url, config);
}

CredentialVaultApi::CredentialVaultApi(std::shared_ptr<VexoInstance> api, std::shared_ptr<platform::Vexo> upload)
    : api_(std::move(api)), upload_(std::move(upload)) {}

platform::Future<VaultCatalog> CredentialVaultApi::getCatalog() {
    auto call = vaultCall(api_->client()->get(std::string(kCredentials) + "/catalog"));
    const Json body = co_await std::move(call);
    co_return VaultCatalog::fromJson(body);
}

platform::Future<std::vector<VaultCredential>> CredentialVaultApi::listCredentials() {
    auto call = vaultCall(api_->client()->get(kCredentials));
    const Json body = co_await std::move(call);
    co_return list<VaultCredential>(at(body, "credentials"), VaultCredential::fromJson);
}

platform::Future<VaultCredentialDetail> CredentialVaultApi::getCredential(std::string id) {
    auto call = vaultCall(api_->client()->get(path(kCredentials, id)));
    const Json body = co_await std::move(call);
    co_return VaultCredentialDetail::fromJson(map(at(body, "credential")));
}

platform::Future<VaultCredential> CredentialVaultApi::createCredential(Json body) {
    auto call = vaultCall(api_->client()->post(kCredentials, platform::RequestData::json(body)));
    const Json answer = co_await std::move(call);
    co_return VaultCredential::fromJson(map(at(answer, "credential")));
}

platform::Future<VaultCredential> CredentialVaultApi::updateCredential(std::string id, Json body) {
    auto call = vaultCall(api_->client()->patch(path(kCredentials, id), platform::RequestData::json(body)));
    const Json answer = co_await std::move(call);
    co_return VaultCredential::fromJson(map(at(answer, "credential")));
}

platform::Future<void> CredentialVaultApi::deleteCredential(std::string id) {
    auto call = vaultCall(api_->client()->del(path(kCredentials, id)));
    co_await std::move(call);
}

platform::Future<CredentialReadiness> CredentialVaultApi::getReadiness() {
    auto call = vaultCall(api_->client()->get(std::string(kCredentials) + "/readiness", {{"jurisdiction", {"NC"}}}));
    const Json body = co_await std::move(call);
    co_return CredentialReadiness::fromJson(body);
}

platform::Future<CredentialRuleProfile> CredentialVaultApi::getRuleProfile() {
    auto call = vaultCall(api_->client()->get(std::string(kCredentials) + "/profile"));
    const Json body = co_await std::move(call);
    co_return CredentialRuleProfile::fromJson(map(at(body, "profile")));
}

platform::Future<CredentialRuleProfile> CredentialVaultApi::putRuleProfile(CredentialRuleProfile profile) {
    auto call = vaultCall(
        api_->client()->put(std::string(kCredentials) + "/profile", platform::RequestData::json(profile.toJson())));
    const Json body = co_await std::move(call);
    co_return CredentialRuleProfile::fromJson(map(at(body, "profile")));
}

platform::Future<std::vector<SharingConsent>> CredentialVaultApi::listSharing() {
    auto call = vaultCall(api_->client()->get(std::string(kCredentials) + "/sharing"));
    const Json body = co_await std::move(call);
    co_return list<SharingConsent>(at(body, "consents"), SharingConsent::fromJson);
}

platform::Future<bool> CredentialVaultApi::setSharing(std::string spaceId, bool share) {
    auto call = vaultCall(api_->client()->put(path(std::string(kCredentials) + "/sharing", spaceId),
                                              platform::RequestData::json(Json{{"share", share}})));
    const Json body = co_await std::move(call);
    const Json& sharing = at(body, "sharing");
    co_return sharing.is_boolean() ? sharing.get<bool>() : share;
}

platform::Future<TrainingExtraction> CredentialVaultApi::extractCredential(std::string documentId) {
    auto call = vaultCall(api_->client()->post(std::string(kCredentials) + "/extract",
                                               platform::RequestData::json(Json{{"document_id", documentId}})));
    const Json body = co_await std::move(call);
    co_return TrainingExtraction::fromJson(body);
}

platform::Future<DocumentUploadTicket> CredentialVaultApi::signDocument(std::string contentType, std::int64_t sizeBytes) {
    auto call = vaultCall(
        api_->client()->post(std::string(kDocuments) + "/sign",
                             platform::RequestData::json(Json{{"content_type", contentType}, {"size_bytes", sizeBytes}})));
    const Json body = co_await std::move(call);
    co_return DocumentUploadTicket::fromJson(body);
}

platform::Future<void> CredentialVaultApi::putToSignedUrl(DocumentUploadTicket ticket,
                                                          std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                          Progress onProgress) {
    if (!isTrustedUploadUrl(ticket.uploadUrl))
        throw CredentialVaultException(0, std::nullopt, std::string("Upload link was invalid. Please try again."));
    if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
    platform::Options options;
    for (const auto& [name, value] : ticket.headers) options.headers.set(name, value);
    options.followRedirects = false;
    options.responseType = platform::ResponseType::text;
    options.validateStatus = [](int status) { return status >= 200 && status < 300; };
    const auto size = static_cast<std::int64_t>(bytes->size());
    platform::ProgressCallback progress;
    if (onProgress)
        progress = [onProgress, size](std::int64_t sent, std::int64_t total) {
            if (total < 1) total = size;
            if (total > 0) onProgress(std::clamp(static_cast<double>(sent) / static_cast<double>(total), 0.0, 1.0));
        };
    auto upload = upload_;
    auto put = upload->put(ticket.uploadUrl, platform::RequestData::bytes(bytes), {}, options, {}, progress);
    try {
        co_await std::move(put);
    } catch (const platform::VexoException& e) {
        if (isCancel(e)) throw;
        throw CredentialVaultException(e.response ? e.response->statusCode : 0, std::nullopt,
                                       std::string("Upload failed. Please try again."));
    }
}

platform::Future<VaultDocument> CredentialVaultApi::confirmDocument(std::string objectPath, std::string title) {
    auto call = vaultCall(api_->client()->post(
        std::string(kDocuments) + "/confirm",
        platform::RequestData::json(Json{{"object_path", objectPath}, {"title", title}, {"no_patient_info", true}})));
    const Json body = co_await std::move(call);
    co_return VaultDocument::fromJson(map(at(body, "document")));
}

platform::Future<std::string> CredentialVaultApi::getDocumentUrl(std::string documentId) {
    auto call = vaultCall(api_->client()->get(path(kDocuments, documentId, "/url")));
    const Json body = co_await std::move(call);
    co_return strOr(at(body, "url"));
}

platform::Future<VaultDocument> CredentialVaultApi::uploadDocument(
    std::shared_ptr<CredentialVaultApi> vault, std::string contentType, std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string title,
    Progress onProgress) {
    auto api = vault->api_;
    const platform::CancelToken session = api->cancelToken();
    auto ended = [api, session] { return session.isCancelled() || !(api->cancelToken() == session); };
    if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
    auto signing = vault->signDocument(contentType, static_cast<std::int64_t>(bytes->size()));
    const DocumentUploadTicket ticket = co_await std::move(signing);
    if (ended()) throw platform::CancelledError("session ended");
    auto putting = vault->putToSignedUrl(ticket, bytes, std::move(onProgress));
    co_await std::move(putting);
    if (ended()) throw platform::CancelledError("session ended");
    auto confirming = vault->confirmDocument(ticket.objectPath, std::move(title));
    VaultDocument document = co_await std::move(confirming);
    co_return document;
}

std::function<bool()> CredentialVaultApi::sessionEndedCheck() const {
    auto api = api_;
    const platform::CancelToken session = api->cancelToken();
    return [api, session] { return session.isCancelled() || !(api->cancelToken() == session); };
}

platform::Future<CeLedger> CredentialVaultApi::listCeEntries(std::optional<int> year) {
    platform::QueryParameters query;
    if (year) query.push_back({"year", {std::to_string(*year)}});
    auto call = vaultCall(api_->client()->get(kCeEntries, std::move(query)));
    const Json body = co_await std::move(call);
    co_return CeLedger::fromJson(body);
}

platform::Future<CeEntry> CredentialVaultApi::getCeEntry(std::string id) {
    auto call = vaultCall(api_->client()->get(path(kCeEntries, id)));
    const Json body = co_await std::move(call);
    co_return CeEntry::fromJson(map(at(body, "entry")));
}

platform::Future<CeEntry> CredentialVaultApi::createCeEntry(Json body) {
    auto call = vaultCall(api_->client()->post(kCeEntries, platform::RequestData::json(body)));
    const Json answer = co_await std::move(call);
    co_return CeEntry::fromJson(map(at(answer, "entry")));
}

platform::Future<CeEntry> CredentialVaultApi::updateCeEntry(std::string id, Json body) {
    auto call = vaultCall(api_->client()->patch(path(kCeEntries, id), platform::RequestData::json(body)));
    const Json answer = co_await std::move(call);
    co_return CeEntry::fromJson(map(at(answer, "entry")));
}

platform::Future<void> CredentialVaultApi::deleteCeEntry(std::string id) {
    auto call = vaultCall(api_->client()->del(path(kCeEntries, id)));
    co_await std::move(call);
}

platform::Future<CeEntry> CredentialVaultApi::confirmCeEntry(std::string id) {
    auto call = vaultCall(api_->client()->post(path(kCeEntries, id, "/confirm")));
    const Json body = co_await std::move(call);
    co_return CeEntry::fromJson(map(at(body, "entry")));
}

platform::Future<CeExtractResult> CredentialVaultApi::extractCeEntry(std::string documentId) {
    auto call = vaultCall(api_->client()->post(std::string(kCeEntries) + "/extract",
                                               platform::RequestData::json(Json{{"document_id", documentId}})));
    const Json body = co_await std::move(call);
    co_return CeExtractResult::fromJson(body);
}

platform::Future<CeTranscriptFile> CredentialVaultApi::downloadTranscript(int year) {
    platform::Options options;
    options.responseType = platform::ResponseType::bytes;
    auto api = api_;
    auto get = api->client()->get(std::string(kCeEntries) + "/transcript", {{"year", {std::to_string(year)}}}, options);
    std::optional<platform::Response> answer;
    try {
        answer = co_await std::move(get);
    } catch (const platform::VexoException& e) {
        if (isCancel(e)) throw;
        throw failureOf(e);
    }
    CeTranscriptFile file;
    if (const auto* bytes = answer->data.bytes()) file.bytes = *bytes;
    else if (const auto* text = answer->data.text()) file.bytes.assign(text->begin(), text->end());
    file.fileName = "ce-transcript-" + std::to_string(year) + ".csv";
    co_return file;
}

}  // namespace quorvane
