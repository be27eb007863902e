#pragma once
// The local backend program with its gRPC server: where it answers and the
// authority it made for its TLS, read from what it prints as it starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/devserver/devserver_program.h"

namespace grpc_module_test {

struct LocalBackendGrpc {
    devserver_program::Child server;
    std::filesystem::path state;
    std::string target;     // "127.0.0.1:port"
    std::string authority;  // PEM

    ~LocalBackendGrpc() {
        if (!state.empty()) std::filesystem::remove_all(state);
    }

    // Starts the program with a state folder of its own.
    void start() {
        state = std::filesystem::temp_directory_path() / ("grpc-module-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(state);
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(server, {"--port", "0", "--state-dir", state.string()},
                                                         devserver_program::cleanEnvironment(state.string())));
        const std::regex grpcLine(R"(gRPC over TLS on (\S+) \(authority: ([^;]+);)");
        std::smatch m;
        std::string line;
        for (int i = 0; i < 20 && !std::regex_search(line, m, grpcLine); ++i) line = server.readLine();
        ASSERT_FALSE(m.empty()) << "no gRPC line from the backend";
        target = m[1];
        std::ifstream in(m[2].str(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        authority = text.str();
        ASSERT_NE(authority.find("BEGIN CERTIFICATE"), std::string::npos);
    }
};

}  // namespace grpc_module_test
