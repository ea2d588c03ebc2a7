/*
 * Serves the files below a root folder over HTTP on the loopback address, with rules by path that
 * delay, redirect, fail, shorten or pad an answer. One thread accepts connections and gives each a
 * worker thread, which reads a single request, records it, looks up its rule, answers and closes.
 * m_mutex guards the rules, the recorded requests and the list of workers. Start has to succeed
 * before Url can name the port, and Stop ends the accept thread before it joins the workers.
 */
#include "httpd/fake_httpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os/fileio.h"

namespace fakes {

namespace {

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
        // hangs up early would raise SIGPIPE, which by default ends the whole process.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

// Reads up to the end of the request head; "" when the client sent nothing.
std::string ReadHead(int fd) {
    std::string head;
    char buf[4096];
    // The 5 seconds apply to each wait, not to the whole head. On a timeout, a closed connection
    // or the size limit, the part read so far is returned and handled like a full head.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            break;
        }
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        head.append(buf, size_t(n));
        if (head[0] < 'A' || head[0] > 'Z') {
            break;  // not HTTP (a TLS hello, say): answer at once
        }
    }
    return head;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the sign, so "/a%20b" becomes "/a b" while a "%2"
        // at the very end is kept as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The file a request path names below root, or "" when it leaves root.
std::string FileFor(const std::string& root, const std::string& path) {
    if (path.empty() || path[0] != '/') {
        return std::string();
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        // Serve passes the decoded path, so a ".." written with percent escapes is found as well.
        // Only a whole part counts: "/a..b" is let through.
        if (part == "..") {
            return std::string();
        }
    }
    return root + path;
}

std::string StatusLine(int status) {
    const char* reason = status == 200   ? "OK"
                         : status == 302 ? "Found"
                         : status == 404 ? "Not Found"
                                         : "Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

}  // namespace

// Words are applied as they are read, so "delay=200 status=503" sets both, and an unknown word
// ends the parse with the words before it already in the rule.
bool ParseHttpRule(std::string_view words, HttpRule& rule) {
    std::stringstream in{std::string(words)};
    std::string word;
    while (in >> word) {
        // Splitting at the first "=" keeps later ones in the value: "redirect=/a?b=c" redirects to
        // "/a?b=c".
        size_t eq = word.find('=');
        std::string key = word.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        if (key == "delay") {
            rule.delayMs = std::atoi(value.c_str());
        } else if (key == "status") {
            rule.status = std::atoi(value.c_str());
        } else if (key == "redirect") {
            rule.redirectTo = value;
        } else if (key == "cut") {
            rule.cutAfter = std::atoll(value.c_str());
        } else if (key == "extra") {
            rule.extraBytes = std::atoll(value.c_str());
        } else if (key == "nolength") {
            rule.noLength = true;
        } else if (key == "encoding") {
            rule.contentEncoding = value;
        } else {
            return false;
        }
    }
    return true;
}

HttpRule MakeHttpRule(std::string_view words) {
    HttpRule rule;
    ParseHttpRule(words, rule);
    return rule;
}

FakeHttpd::FakeHttpd(std::string rootFolder, std::string logPath)
    : m_root(std::move(rootFolder)), m_logPath(std::move(logPath)) {}

FakeHttpd::~FakeHttpd() {
    Stop();
}

// With port 0 the system picks a free port; getsockname reads back the real one for Url.
bool FakeHttpd::Start(int port) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        return false;
    }
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 64) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    // Reset before the thread starts, or a server started again after Stop would leave its accept
    // loop at once.
    m_stopping = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void FakeHttpd::Stop() {
    m_stopping = true;
    if (m_acceptThread.joinable()) {
        // Once the accept thread has ended, no worker can be added, so the swap below catches them
        // all.
        m_acceptThread.join();
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Joined outside the lock, because a worker takes m_mutex itself and would never finish
        // while it is held here.
        workers.swap(m_workers);
    }
    for (auto& w : workers) {
        w.join();
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        // Marks the socket as closed, so another Stop, such as the destructor's, finds nothing
        // left to do.
        m_listen = -1;
    }
}

std::string FakeHttpd::Url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(pathAndQuery);
}

void FakeHttpd::SetRule(const std::string& path, const HttpRule& rule) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules[path] = rule;
}

void FakeHttpd::ClearRules() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules.clear();
}

void FakeHttpd::SetRulesFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rulesFile = path;
}

std::vector<std::string> FakeHttpd::RequestLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int FakeHttpd::CountRequests(std::string_view path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const std::string& line : m_requests) {
        size_t start = line.find(' ');
        size_t end = line.find_first_of("? ", start + 1);
        // For "GET /a?x=1 HTTP/1.1", start is 3 and end is 6, which leaves "/a". The path is
        // compared as the client sent it, with escapes, whereas rules are matched against the
        // decoded path.
        if (start != std::string::npos && line.substr(start + 1, end - start - 1) == path) {
            ++n;
        }
    }
    return n;
}

void FakeHttpd::AcceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        // The short timeout lets the loop look at m_stopping about every 50 ms while no client
        // comes.
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Finished workers stay in the list until Stop joins them.
        m_workers.emplace_back([this, client] {
            Serve(client);
            ::close(client);
        });
    }
}

// Sleeps in slices of 10 ms so that Stop need not wait out a long delay; false means the server is
// stopping.
bool FakeHttpd::SleepUnlessStopped(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (m_stopping) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !m_stopping;
}

HttpRule FakeHttpd::RuleFor(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_rulesFile.empty()) {
        // The file is read again for each request, so a change to it takes effect without a
        // restart. Its first line for the path wins, also over a rule from SetRule; paths it does
        // not list fall back to m_rules.
        std::ifstream in(m_rulesFile);
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream words(line);
            std::string rulePath;
            words >> rulePath;
            if (rulePath == path) {
                HttpRule rule;
                std::string rest;
                std::getline(words, rest);
                ParseHttpRule(rest, rule);
                return rule;
            }
        }
    }
    auto it = m_rules.find(path);
    return it == m_rules.end() ? HttpRule() : it->second;
}

void FakeHttpd::Serve(int client) {
    std::string head = ReadHead(client);
    std::string line = head.substr(0, head.find("\r\n"));
    if (line.empty()) {
        return;
    }
    {
        // Recorded before any delay, so a request still waiting for its answer is already counted.
        // The log is closed after each line, which lets another process read it at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(line);
        if (!m_logPath.empty()) {
            if (FILE* f = std::fopen(m_logPath.c_str(), "a")) {
                std::fprintf(f, "%s\n", line.c_str());
                std::fclose(f);
            }
        }
    }
    size_t start = line.find(' ');
    size_t end = line.find(' ', start + 1);
    std::string target = start == std::string::npos ? "" : line.substr(start + 1, end - start - 1);
    // The query is cut off before decoding, so an escaped question mark stays part of the path:
    // "/a%3Fb?x=1" gives "/a?b".
    std::string path = PercentDecode(target.substr(0, target.find('?')));

    HttpRule rule = RuleFor(path);
    // The delay comes before every kind of answer, redirects and errors included. If the server
    // stops meanwhile, the connection closes without one.
    if (rule.delayMs > 0 && !SleepUnlessStopped(rule.delayMs)) {
        return;
    }
    // A redirect goes before the rule's status and needs no file below the root.
    if (!rule.redirectTo.empty()) {
        SendText(client, StatusLine(302) + "Location: " + rule.redirectTo +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string file = FileFor(m_root, path);
    int status = rule.status;
    // Only a 200 depends on the file. Another status set by a rule is sent whether the file exists
    // or not.
    if (status == 200 && (file.empty() || !os::IsRegularFile(file))) {
        status = 404;
    }
    if (status != 200) {
        std::string body = "error " + std::to_string(status) + "\n";
        SendText(client, StatusLine(status) + "Content-Type: text/plain\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        return;
    }
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        SendText(client, StatusLine(500) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string headers = StatusLine(200) + "Content-Type: application/octet-stream\r\n";
    if (!rule.noLength) {
        headers += "Content-Length: " + std::to_string(st.st_size) + "\r\n";
    }
    if (!rule.contentEncoding.empty()) {
        headers += "Content-Encoding: " + rule.contentEncoding + "\r\n";
    }
    headers += "Connection: close\r\n\r\n";
    // The header above still announces the full size. With cut=100 on a file of 1000 bytes, the
    // client is promised 1000 and gets 100, like a broken transfer; cut=0 sends the headers alone,
    // and a negative value cuts nothing.
    int64_t left = rule.cutAfter >= 0 && rule.cutAfter < st.st_size ? rule.cutAfter : st.st_size;
    bool ok = SendText(client, headers);
    char buf[65536];
    // A failed send ends the loop, and the extra bytes below are then skipped too.
    while (ok && left > 0) {
        ssize_t n = ::read(fd, buf, size_t(std::min<int64_t>(left, sizeof buf)));
        if (n <= 0) {
            break;
        }
        ok = SendAll(client, buf, size_t(n));
        left -= n;
    }
    ::close(fd);
    // These bytes are not part of the announced length, so the client gets more than it was told;
    // a negative count means none.
    std::string extra(size_t(std::max<int64_t>(rule.extraBytes, 0)), 'X');
    if (ok && !extra.empty()) {
        SendText(client, extra);
    }
    ::shutdown(client, SHUT_WR);
    // Let the client read to the end before the socket closes.
    pollfd p{client, POLLIN, 0};
    ::poll(&p, 1, 1000);
}

}  // namespace fakes
