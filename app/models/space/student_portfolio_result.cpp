#include "app/models/space/student_portfolio_result.h"

#include "app/models/space/space_json_reads.h"

namespace quorvane {

StudentPortfolioResult StudentPortfolioResult::fromJson(const space_json::Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("portfolio", "an object");
    const space_json::KeyIndex keys(json);
    StudentPortfolioResult r;
    r.spaceId = space_json::text(keys, "spaceId").value_or("");
    r.userId = space_json::text(keys, "userId").value_or("");
    r.memberRole = space_json::text(keys, "memberRole").value_or("member");
    if (const space_json::Json* cases = space_json::list(keys, "cases")) {
        r.cases.reserve(cases->size());
        for (const space_json::Json& c : *cases) r.cases.push_back(CaseModel::fromJson(c, clock));
    }
    r.total = space_json::integer(keys, "total").value_or(0);
    r.limit = space_json::integer(keys, "limit").value_or(20);
    r.offset = space_json::integer(keys, "offset").value_or(0);
    return r;
}

bool operator==(const StudentPortfolioResult& a, const StudentPortfolioResult& b) {
    return a.spaceId == b.spaceId && a.userId == b.userId && a.memberRole == b.memberRole && a.cases == b.cases &&
           a.total == b.total && a.limit == b.limit && a.offset == b.offset;
}

}  // namespace quorvane
