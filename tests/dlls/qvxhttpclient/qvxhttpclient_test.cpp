/*
 * Downloads files from a fake HTTP server with the library's two download functions and checks the
 * return code, the target file and the folder it lies in. The fixture serves one file of 1000
 * bytes and offers a second, empty folder as the destination. A test may first bend the server's
 * answer for one path with a rule, then downloads and reads the result back from disk. The last
 * test does without the fixture, because its calls must fail before a server matters.
 */
#include "qvxhttpclient/qvxhttpclient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httpd/fake_httpd.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ListFolder;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        // The size matters to other tests: a limit of 999 bytes is one too small for this file.
        WriteFile(served / "data.bin", std::string(1000, 'd'));
        ASSERT_TRUE(server.Start());
    }
    std::string Target() const { return out / "target"; }

    TempFolder served;
    TempFolder out;
    // Takes the path of served, so it must be declared after it; destruction in reverse order also
    // ends the server before its folder goes.
    fakes::FakeHttpd server{served.Path()};
};

TEST_F(Download, FetchesTheFileAndLeavesNothingElse) {
    std::string url = server.Url("/data.bin?tenant_id=a&panel_id=b");
    ASSERT_EQ(QVXHTTP_DownloadFile(nullptr, url.c_str(), Target().c_str()), QVXHTTP_OK);
    EXPECT_EQ(ReadFile(Target()), std::string(1000, 'd'));
    EXPECT_EQ(ListFolder(out.Path()), std::vector<std::string>{"target"});
    // Comparing the whole list also proves that one request was enough and that the query reached
    // the server unchanged.
    EXPECT_EQ(server.RequestLines(),
              std::vector<std::string>{"GET /data.bin?tenant_id=a&panel_id=b HTTP/1.1"});
}

TEST_F(Download, FollowsARedirectToAnotherHttpUrl) {
    server.SetRule("/moved", fakes::MakeHttpRule("redirect=" + server.Url("/data.bin")));
    std::string url = server.Url("/moved");
    EXPECT_EQ(QVXHTTP_DownloadFile(nullptr, url.c_str(), Target().c_str()), QVXHTTP_OK);
    EXPECT_EQ(ReadFile(Target()).size(), 1000u);
}

TEST_F(Download, KeepsOnlyTheAnnouncedBytesWhenTheServerSendsMore) {
    // The announced length stays 1000 while 500 more bytes follow, so the file has to end at the
    // announced length and the call still succeeds.
    server.SetRule("/data.bin", fakes::MakeHttpRule("extra=500"));
    std::string url = server.Url("/data.bin");
    EXPECT_EQ(QVXHTTP_DownloadFile(nullptr, url.c_str(), Target().c_str()), QVXHTTP_OK);
    EXPECT_EQ(ReadFile(Target()), std::string(1000, 'd'));
}

// Every failure leaves the earlier file as it was and no temporary file.
TEST_F(Download, FailuresLeaveTheTargetUntouched) {
    // The options belong to the case and are not const, since the call also writes results such as
    // httpStatus into them.
    struct Case {
        const char* name;
        std::string url;
        std::string rule;  // words of the server's rule
        QVXHTTP_OPTIONS options;
        int expected;
    };
    QVXHTTP_OPTIONS small;
    small.maxBytes = 999;
    QVXHTTP_OPTIONS quick;
    quick.totalTimeoutMs = 300;
    QVXHTTP_OPTIONS cancelling;
    cancelling.progress = [](uint64_t, uint64_t) { return false; };
    const std::string closedPort = "http://127.0.0.1:1/data.bin";
    // Uses the plain server's own port, so the connection itself succeeds and the failure comes
    // from the TLS handshake, not from connecting.
    const std::string https = "https://127.0.0.1:" + std::to_string(server.Port()) + "/data.bin";
    std::vector<Case> cases = {
        {"file scheme", "file:///etc/hostname", "", {}, QVXHTTP_E_URL},
        {"ftp scheme", "ftp://127.0.0.1/data.bin", "", {}, QVXHTTP_E_URL},
        {"redirect to file",
         server.Url("/data.bin"),
         "redirect=file:///etc/hostname",
         {},
         QVXHTTP_E_REDIRECT},
        {"redirect loop",
         server.Url("/data.bin"),
         "redirect=" + server.Url("/data.bin"),
         {},
         QVXHTTP_E_TOO_MANY_REDIRECTS},
        {"error status", server.Url("/data.bin"), "status=500", {}, QVXHTTP_E_STATUS},
        {"missing file", server.Url("/none.bin"), "", {}, QVXHTTP_E_STATUS},
        {"body cut short", server.Url("/data.bin"), "cut=10", {}, QVXHTTP_E_TRANSFER},
        {"announced too large", server.Url("/data.bin"), "", small, QVXHTTP_E_TOO_LARGE},
        {"unannounced too large", server.Url("/data.bin"), "nolength", small, QVXHTTP_E_TOO_LARGE},
        {"slow server", server.Url("/data.bin"), "delay=5000", quick, QVXHTTP_E_TIMEOUT},
        {"cancelled", server.Url("/data.bin"), "", cancelling, QVXHTTP_E_CANCELLED},
        {"nobody listens", closedPort, "", {}, QVXHTTP_E_CONNECT},
        {"tls to a plain server", https, "", {}, QVXHTTP_E_TLS},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Target(), "earlier");
        // Set in every round, even with empty words, so that a status or delay from the case
        // before does not carry over.
        server.SetRule("/data.bin", fakes::MakeHttpRule(c.rule));
        EXPECT_EQ(QVXHTTP_DownloadFileEx(nullptr, c.url.c_str(), Target().c_str(), &c.options),
                  c.expected);
        EXPECT_EQ(ReadFile(Target()), "earlier");
        EXPECT_EQ(ListFolder(out.Path()), std::vector<std::string>{"target"});
    }
}

TEST_F(Download, ReportsTheStatusOfAnErrorAnswer) {
    server.SetRule("/data.bin", fakes::MakeHttpRule("status=403"));
    QVXHTTP_OPTIONS options;
    std::string url = server.Url("/data.bin");
    EXPECT_EQ(QVXHTTP_DownloadFileEx(nullptr, url.c_str(), Target().c_str(), &options),
              QVXHTTP_E_STATUS);
    EXPECT_EQ(options.httpStatus, 403);
}

TEST(DownloadArguments, MissingUrlOrFileIsRefused) {
    EXPECT_EQ(QVXHTTP_DownloadFile(nullptr, nullptr, "/tmp/x"), QVXHTTP_E_ARGUMENT);
    EXPECT_EQ(QVXHTTP_DownloadFile(nullptr, "http://127.0.0.1/", ""), QVXHTTP_E_ARGUMENT);
    TempFolder out;
    // Nothing is expected to listen on port 1, yet the file error is wanted: the destination has
    // to be tried before the connection.
    EXPECT_EQ(QVXHTTP_DownloadFile(nullptr, "http://127.0.0.1:1/x", (out / "no/such/x").c_str()),
              QVXHTTP_E_FILE);
}

}  // namespace
