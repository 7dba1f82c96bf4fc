// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx-submit as a player runs it: a recording sent to the server and
// the answer told; a refusal with its reason; no server; and HTTPS, where
// the server's certificate is checked.
#include "server_fixtures.h"

#include <httplib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace {

struct Ran {
    int status = -1;
    std::string output;
};

// The command with its arguments (each quoted), its output and errors together.
Ran runSubmit(const std::vector<std::string>& arguments) {
    std::string command = "'" KORVALINX_SUBMIT_EXE "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>&1";
    Ran ran;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return ran;
    char buffer[512];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.output.append(buffer, got);
    const int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

class SubmitCommandTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
    std::string path(const std::string& name) { return (folder_ / name).string(); }
    serverTest::ServerFolder folder_;
};

TEST_F(SubmitCommandTest, SendsARecordingAndTellsThePlaceOrTheReason) {
    serverTest::ServerProcess server({"--database", path("world.db"), "--submissions-per-minute", "0"});
    ASSERT_TRUE(server.running()) << server.errorOutput();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    write("run.txt", serverTest::korvalinxSession("Anna"));
    const Ran sent = runSubmit({url, path("run.txt")});
    EXPECT_EQ(sent.status, 0) << sent.output;
    EXPECT_NE(sent.output.find("Checked: Anna, 0:02 (2 s), place 1 of the world table of korvalinx"),
              std::string::npos)
        << sent.output;
    const Ran again = runSubmit({url, path("run.txt")});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.output.find("sent before"), std::string::npos) << again.output;

    const Ran wrong = runSubmit({"--seconds", "999", url, path("run.txt")});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.output.find("refused: the claimed run of 999 s"), std::string::npos) << wrong.output;
    write("cut.txt", serverTest::unsealed("korvalinx", "at 1 key Enter\n"));
    const Ran cut = runSubmit({url, path("cut.txt")});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.output.find("cut short"), std::string::npos) << cut.output;
    write("binary.txt", std::string("\x89PNG\r\n\x1a\n\0", 9));
    EXPECT_EQ(runSubmit({url, path("binary.txt")}).status, 1);
}

TEST_F(SubmitCommandTest, UsageAndAServerThatIsNotThere) {
    EXPECT_EQ(runSubmit({}).status, 2);
    EXPECT_EQ(runSubmit({"ftp://example.org/", "run.txt"}).status, 2);
    EXPECT_EQ(runSubmit({"--seconds", "x", "http://127.0.0.1:1/", "run.txt"}).status, 2);
    write("run.txt", serverTest::classicSession("Anna"));
    const Ran nobody = runSubmit({"http://127.0.0.1:1/", path("run.txt")});
    EXPECT_EQ(nobody.status, 3) << nobody.output;
}

TEST_F(SubmitCommandTest, OverHttpsTheCertificateIsChecked) {
    // A certificate of our own for 127.0.0.1, which no system trusts.
    const std::string key = path("key.pem");
    const std::string certificate = path("certificate.pem");
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + certificate +
                             "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "the openssl command is not installed";
    httplib::SSLServer proxy(certificate.c_str(), key.c_str());
    ASSERT_TRUE(proxy.is_valid());
    proxy.Post("/world/api/v1/runs", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content(R"({"runs":[{"name":"Anna","time":"0:02","seconds":2,"place":7,"game":"korvalinx"}]})",
                        "application/json");
    });
    const int port = proxy.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { proxy.listen_after_bind(); });
    write("run.txt", serverTest::classicSession("Anna"));
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/world/";
    const Ran untrusted = runSubmit({url, path("run.txt")});
    EXPECT_EQ(untrusted.status, 3) << untrusted.output;
    EXPECT_NE(untrusted.output.find("certificate is not trusted"), std::string::npos) << untrusted.output;
    const Ran trusted = runSubmit({"--ca-file", certificate, url, path("run.txt")});
    EXPECT_EQ(trusted.status, 0) << trusted.output;
    EXPECT_NE(trusted.output.find("place 7"), std::string::npos) << trusted.output;
    proxy.stop();
    serving.join();
}

}  // namespace
