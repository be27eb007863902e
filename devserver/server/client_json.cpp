#include "devserver/server/client_json.h"

namespace quorvane::devserver {
namespace {

// Reads the text without building anything and stops at the first value
// nested too deeply.
class DepthCheck final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    explicit DepthCheck(int limit) : limit_(limit) {}
    bool tooDeep() const { return tooDeep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        if (++depth_ <= limit_) return true;
        tooDeep_ = true;
        return false;
    }
    bool leave() {
        --depth_;
        return true;
    }

    int limit_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

std::optional<nlohmann::ordered_json> parseClientJson(std::string_view text, ClientJsonFault* fault) {
    auto fail = [fault](ClientJsonFault why) {
        if (fault) *fault = why;
        return std::nullopt;
    };
    if (fault) *fault = ClientJsonFault::none;
    if (text.size() > kMaxBodyBytes) return fail(ClientJsonFault::tooLarge);
    DepthCheck check(kMaxBodyDepth);
    const bool read = nlohmann::ordered_json::sax_parse(text, &check, nlohmann::ordered_json::input_format_t::json, true);
    if (check.tooDeep()) return fail(ClientJsonFault::tooDeep);
    if (!read) return fail(ClientJsonFault::malformed);
    auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded()) return fail(ClientJsonFault::malformed);
    return value;
}

}  // namespace quorvane::devserver
