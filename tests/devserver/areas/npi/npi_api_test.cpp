#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverNpiTest : public DevServerTest {};

// The registry's records of people without an account, for the
// administrators' invitations: as the public lookup and the members' check
// give them.
TEST_F(DevserverNpiTest, TheInviteesRecordsCarryTheirCredentialTaxonomyOrNoName) {
    const struct {
        const char* npi;
        const char* first;
        const char* last;
        const char* credential;
        const char* taxonomy;
    } rows[] = {
        {"1334455668", "TERESA", "WONG", "D.M.D.", "1223G0001X"},
        {"1221133444", "MIA", "SANTOS", "RDH", "124Q00000X"},
        {"1778899009", "", "", "", "1223G0001X"},
    };
    const std::string member = api().signIn("demo@quorvane.test").access;
    for (const auto& r : rows) {
        Answer open = api().get(std::string("/public/npi/") + r.npi);
        ASSERT_EQ(open.status, 200) << r.npi;
        const auto& data = open.body["data"];
        EXPECT_EQ(data["found"], true) << r.npi;
        EXPECT_EQ(data.value("firstName", ""), r.first) << r.npi;
        EXPECT_EQ(data.value("lastName", ""), r.last) << r.npi;
        EXPECT_EQ(data.value("credential", ""), r.credential) << r.npi;
        Answer checked = api().get(std::string("/api/npi/validate?npi=") + r.npi, member);
        ASSERT_EQ(checked.status, 200) << r.npi;
        ASSERT_EQ(checked.body["result_count"], 1) << r.npi;
        EXPECT_EQ(checked.body["results"][0]["taxonomies"][0]["code"], r.taxonomy) << checked.body.dump();
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
