#include "app/services/error_reporting/sentry_patterns.h"

#include <mutex>

#ifndef QUORVANE_STORAGE_HOST
#define QUORVANE_STORAGE_HOST "storage.googleapis.com"
#endif

namespace quorvane::sentry_patterns {
namespace {

// "." of ECMAScript without dot-all: anything but a line terminator.
#define ANY_IN_LINE R"([^\n\r\x{2028}\x{2029}])"
#define MONTH_NAME                                                                                            \
    R"((?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|)" \
    R"(oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)(?![a-z]))"

std::string escapeLiteral(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string_view("\\^$.|?*+()[]{}/-").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::mutex gGcsMutex;
std::string gStorageHost = QUORVANE_STORAGE_HOST;
std::shared_ptr<const Regex> gGcs;

std::shared_ptr<const Regex> compileGcs(const std::string& host) {
    const std::string run = R"([^\s"\\<>]*)";
    return std::make_shared<const Regex>("https?://" + run + escapeLiteral(host) + run);
}

}  // namespace

Patterns::Patterns()
    : base64Jpeg(R"(/9j/[A-Za-z0-9+/=]{50,})"),
      assessmentResponse(R"((/cases/[^\s?]+/assessments[^?\s]*\?[^=\s]*response_json=)\{[^}]*\})"),
      jsonObject(R"(\{(?s:.)*\})"),
      jsonArray(R"(\[\s*[\{"](?s:.)*\])"),
      email(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})"),
      localEmail(R"([A-Za-z0-9._%+-]+@[A-Za-z][A-Za-z0-9-]*(?:\.[A-Za-z0-9-]+)*)"),
      handle(R"((?<![\w.@%+-])@[A-Za-z][A-Za-z0-9_.]*)"),
      // A sentence may end right after the number, and an extension may follow it.
      phone(R"((?<![\w.])\+?\(?\d[\d\s().-]{7,}\d(?:\s*(?:x|ext\.?|#)\s*\d{1,6})?(?!\w|\.\w))"),
      digitRun(R"((?<=[A-Za-z_])\d{5,}|\d{7,})"),
      date(R"((?<!\d)(?:\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/]\d{1,2}[-/](?:\d{4}|\d{2})|\d{1,2}\.\d{1,2}\.\d{4})(?!\d))"),
      // Glued to any text before or after: a name or a number may run into it.
      localPhone(R"(\d{3}[-.]\d{4})"),
      monthDate(R"((?:\d{1,2}(?:st|nd|rd|th)?[-\s./]?)" MONTH_NAME R"(\.?[-\s./,]*(?:\d{4}|\d{2})|(?<![a-z]))" MONTH_NAME
                R"(\.?[-\s./]*\d{1,2}(?:st|nd|rd|th)?,?[-\s./]*(?:\d{4}|\d{2})))",
                Regex::caseless),
      shortDate(R"(\d{2}\.\d{2}\.\d{2})"),
      labelledNumber(R"((?:mrn|chart|record|acct|account|patient)[\s#:._-]*(?:no\.?\s*)?\K\d{3,})", Regex::caseless),
      // The whole word the tooth sits in.
      toothName(R"((?<![\w.'-])(?=[\w.'-]*?(?:[A-Za-z][-_.][Tt]ooth[-_.#]?\d|[Tt]ooth[-_.#]?\d{1,2}[-_.][A-Za-z]{2}))[\w.'-]+)"),
      jwt(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}(?:\.[A-Za-z0-9_-]*)?)"),
      opaqueRun(R"((?<![A-Za-z0-9])(?=[A-Za-z]*\d)(?=\d*[A-Za-z])[A-Za-z0-9]{16,}(?![A-Za-z0-9]))"),
      url(R"(https?://[^\s"'<>\\]+)", Regex::caseless),
      path(R"((?<![\w.:/~\\<>-])/[A-Za-z0-9_.~%:@+-][^\s"']*)"),
      queryString(R"(\?[^\s"']*=[^\s"']*)"),
      urlQuery(R"((https?://[^\s?#"']*)[?#][^\s"']*)"),
      whitespace(R"(\s+)"),
      phiKey("(description|caption|comment|first" ANY_IN_LINE "?name|last" ANY_IN_LINE "?name|full" ANY_IN_LINE
             "?name|display" ANY_IN_LINE "?name|email|phone|address|npi|mrn|dob|birth|patient|reflection)",
             Regex::caseless),
      diagnosticToken(R"(^[A-Za-z0-9_.$:@+<>/\\-]{1,160}$)"),
      functionName(R"(^[^\r\n]{1,200}$)"),
      sourceFile(R"(^[A-Za-z0-9_.-]{1,160}\.(js|ts|tsx|jsx|java|kt|swift|m|mm|c|cc|cpp|h|rs|py|go)$)", Regex::caseless),
      uuid(R"(^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$)"),
      symbol(R"(^[A-Za-z_~{][A-Za-z0-9_:~<>{}#.$]{0,199}$)"),
      // Shared objects and this program: a path's last segment is often the
      // member's home folder or the token a link carries.
      fileName(R"(^(?=.{1,64}$)(?:[a-z][a-z0-9_+-]*\.so(?:\.\d+)*(?:\.debug)?|quorvane(?:[_-][a-z]+)*)$)"),
      wrappedSignInFailure(R"(SignInFailure\(status: (\d{3}), code: ([a-z_]+|none)\))"),
      wrappedExpectedVexoStatus(R"(VexoException \[badResponse\]: status (401|403|404)\b)"),
      transportType(R"(^[A-Za-z_][A-Za-z0-9_.]{0,80}$)"),
      machineErrorCode(R"(^(?:http_[1-5]\d{2}|(?!http_\d)[a-z][a-z0-9_]{0,63})$)") {}

const Patterns& get() {
    static const Patterns* p = new Patterns();  // kept for the life of the process
    return *p;
}

std::shared_ptr<const Regex> gcsUrl() {
    std::lock_guard<std::mutex> lock(gGcsMutex);
    if (!gGcs) gGcs = compileGcs(gStorageHost);
    return gGcs;
}

void setStorageHost(const std::string& host) {
    auto compiled = compileGcs(host);
    std::lock_guard<std::mutex> lock(gGcsMutex);
    gStorageHost = host;
    gGcs = std::move(compiled);
}

std::string storageHost() {
    std::lock_guard<std::mutex> lock(gGcsMutex);
    return gStorageHost;
}

}  // namespace quorvane::sentry_patterns
