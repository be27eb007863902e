#pragma once
// Reads an answer's JSON straight into its document. The library's parser
// keeps a lexer, a token copy and two stacks per document, several
// allocations that outnumber a small answer's own values; this reader
// builds each value in place and allocates only what the document holds.
//
// It takes the forms answers are made of and declines the rest (an
// escape past the plain ones, a nesting deeper than any answer, a number
// the library would read another way, anything malformed): the caller then
// parses with the library, which decides. What it accepts it reads to the
// very document the library would build.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string_view>

namespace platform::http_detail {

// True with `out` set to the document; false, `out` unspecified, when the
// text is left to the library.
bool readJsonBody(std::string_view text, nlohmann::ordered_json& out);

// The document, shared as an answer's body, in one allocation. When its
// last holder lets go it is taken apart leaves first: the library's own
// teardown gathers each level's values into a list of its own, an
// allocation or two for every answer. Past the reader's depth the rest is
// left to the library, which needs no stack of ours.
std::shared_ptr<const nlohmann::ordered_json> shareDocument(nlohmann::ordered_json&& document);

}  // namespace platform::http_detail
