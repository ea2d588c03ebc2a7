// A loopback HTTP server for tests: serves the files of one folder and can
// be told, per path, to misbehave the way real servers and networks do.
//
//   fakes::FakeHttpd server(folder.Path());
//   ASSERT_TRUE(server.Start());                     // 127.0.0.1, a free port
//   server.SetRule("/feed.xml", fakes::MakeHttpRule("delay=3000"));
//   QVXHTTP_DownloadFile(nullptr, server.Url("/feed.xml?x=1").c_str(), out.c_str());
//   server.RequestLines();   // {"GET /feed.xml?x=1 HTTP/1.1"}
//
// A request for /a/b?query answers <folder>/a/b (the query is ignored; a
// path with ".." parts or naming a folder answers 404). Each connection gets
// one answer and is closed ("Connection: close"). Rules are matched on the
// path without the query; a path without a rule is served plainly.
//
// The same server runs as a program for tests that need it in a process of
// its own (fake_httpd --root DIR --port-file FILE [--log FILE] [--rules
// FILE]); see fake_httpd_main.cpp for the rules file.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fakes {

struct HttpRule {
    int delayMs = 0;              // wait this long before answering
    int status = 200;             // an error status answers with a short text body
    std::string redirectTo;       // answer 302 with this Location
    int64_t cutAfter = -1;        // send only this many body bytes (the full length is announced)
    int64_t extraBytes = 0;       // send this many bytes beyond the announced length
    bool noLength = false;        // announce no Content-Length (the body ends at close)
    std::string contentEncoding;  // sent as Content-Encoding (the file as it is)
};

// Parses "delay=500 status=404 redirect=URL cut=10 extra=100 nolength
// encoding=gzip" into
// a rule; false on an unknown word.
bool ParseHttpRule(std::string_view words, HttpRule& rule);
// The rule of those words (unknown words are left out).
HttpRule MakeHttpRule(std::string_view words);

class FakeHttpd {
public:
    // logPath: also append each request line to this file (flushed at once).
    explicit FakeHttpd(std::string rootFolder, std::string logPath = {});
    ~FakeHttpd();  // stops
    FakeHttpd(const FakeHttpd&) = delete;
    FakeHttpd& operator=(const FakeHttpd&) = delete;

    // Listens on 127.0.0.1 at port (0: a free one).
    bool Start(int port = 0);
    // Stops listening, cuts waiting delays short and joins every connection.
    void Stop();
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    std::string Url(std::string_view pathAndQuery) const;

    void SetRule(const std::string& path, const HttpRule& rule);
    void ClearRules();
    // Re-read before every request: lines "<path> <rule words>" (see
    // ParseHttpRule); blank lines and lines starting with '#' are skipped.
    void SetRulesFile(const std::string& path);

    // The request lines received so far ("GET /x?y HTTP/1.1"), in order.
    std::vector<std::string> RequestLines() const;
    // How many requests named this path (query ignored).
    int CountRequests(std::string_view path) const;

private:
    void AcceptLoop();
    void Serve(int client);
    bool SleepUnlessStopped(int ms);
    HttpRule RuleFor(const std::string& path);

    std::string m_root;
    std::string m_logPath;
    std::string m_rulesFile;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::map<std::string, HttpRule> m_rules;
    std::vector<std::string> m_requests;
};

}  // namespace fakes
