#pragma once
// A parsed location or URL: scheme, authority, path, query and fragment.
//
// Components are kept as written (percent-encoded); the accessors that say
// "decoded" decode. The single-value view of the query takes the last
// occurrence of a repeated key, the list view keeps every pair in order.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

class Uri {
public:
    Uri() = default;
    // Never fails: text that is not a URL is read as a path (and query).
    static Uri parse(const std::string& text);
    // A location made of a path (already encoded) and decoded query pairs.
    static Uri fromParts(std::string path, const QueryPairs& query = {}, std::string fragment = {});

    const std::string& scheme() const { return scheme_; }
    bool hasAuthority() const { return hasAuthority_; }
    const std::string& authority() const { return authority_; }
    // The path as written, percent-encoding kept.
    const std::string& path() const { return path_; }
    // The query text after "?", without it; empty when none.
    const std::string& query() const { return query_; }
    bool hasQuery() const { return hasQuery_; }
    const std::string& fragment() const { return fragment_; }
    bool hasFragment() const { return hasFragment_; }

    // Path segments split on "/" and decoded; the leading empty one dropped.
    std::vector<std::string> decodedPathSegments() const;
    // Every key and value, decoded ("+" is a space), in order.
    QueryPairs queryPairs() const;
    // Last occurrence wins.
    std::map<std::string, std::string> queryParameters() const;
    std::optional<std::string> queryParameter(const std::string& key) const;
    bool hasQueryKey(const std::string& key) const;

    // Copies with one component changed. Query pairs are decoded values.
    Uri withPath(std::string encodedPath) const;
    Uri withQuery(const QueryPairs& pairs) const;  // no "?" when empty
    Uri withoutQuery() const;
    Uri withoutFragment() const;

    std::string toString() const;
    // Path, then "?" and the query when there is one (no scheme, authority or fragment).
    std::string pathAndQuery() const;

    bool operator==(const Uri& o) const { return toString() == o.toString(); }

private:
    std::string scheme_;
    bool hasAuthority_ = false;
    std::string authority_;
    std::string path_;
    bool hasQuery_ = false;
    std::string query_;
    bool hasFragment_ = false;
    std::string fragment_;
};

// RFC 3986: everything but ALPHA, DIGIT, "-", ".", "_" and "~" as %XX.
std::string encodeComponent(const std::string& text);
// %XX sequences decoded; a malformed sequence is kept as written.
std::string decodeComponent(const std::string& text);
// As decodeComponent, and "+" as a space.
std::string decodeQueryComponent(const std::string& text);
// "k=v&k2=v2", each side encoded as one component.
std::string encodeQuery(const QueryPairs& pairs);

}  // namespace platform
