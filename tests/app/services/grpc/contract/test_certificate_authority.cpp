#include "tests/app/services/grpc/contract/test_certificate_authority.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace quorvane::testing {

namespace {

// Runs openssl with these arguments, no shell in between.
bool openssl(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = "openssl";
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& name) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvane-ca-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        error_ = "no temporary directory";
        return;
    }
    dir_ = tmpl;
    const std::string ca = dir_ + "/ca.pem", caKey = dir_ + "/ca.key";
    const std::string key = dir_ + "/server.key", csr = dir_ + "/server.csr", cert = dir_ + "/server.pem";
    const std::string ext = dir_ + "/server.ext";
    {
        std::ofstream out(ext);
        out << "subjectAltName=IP:127.0.0.1,IP:::1\n"
               "basicConstraints=critical,CA:FALSE\n"
               "keyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=serverAuth\n";
    }
    const std::vector<std::string> ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> makeCa = {"req", "-x509"};
    makeCa.insert(makeCa.end(), ecKey.begin(), ecKey.end());
    makeCa.insert(makeCa.end(),
                  {"-keyout", caKey, "-out", ca, "-days", "2", "-subj", "/CN=" + name, "-addext",
                   "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    std::vector<std::string> makeCsr = {"req"};
    makeCsr.insert(makeCsr.end(), ecKey.begin(), ecKey.end());
    makeCsr.insert(makeCsr.end(), {"-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1"});
    std::vector<std::string> sign = {"x509", "-req", "-in",   csr, "-CA",      ca, "-CAkey", caKey, "-CAcreateserial",
                                     "-out", cert,   "-days", "2", "-extfile", ext};
    if (!openssl(makeCa) || !openssl(makeCsr) || !openssl(sign)) {
        error_ = "openssl failed";
        return;
    }
    rootPem_ = readFile(ca);
    serverCertPem_ = readFile(cert);
    serverKeyPem_ = readFile(key);
    if (rootPem_.empty() || serverCertPem_.empty() || serverKeyPem_.empty()) error_ = "certificates missing";
}

TestCertificateAuthority::~TestCertificateAuthority() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace quorvane::testing
