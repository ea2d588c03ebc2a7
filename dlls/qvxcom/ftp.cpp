#include "qvxcom/ftp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "os/fileio.h"
#include "os/logsink.h"
#include "qvxcom/qvxcom.h"

namespace qvxcom {

const char* TransferFailureReason(int curlCode) {
    switch (curlCode) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return kCannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return kNoAnswerInTime;
        case CURLE_LOGIN_DENIED:
            return kLoginRefused;
        case CURLE_REMOTE_FILE_NOT_FOUND:
            return kFileMissing;
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_UPLOAD_FAILED:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_QUOTE_ERROR:
        case CURLE_REMOTE_DISK_FULL:
        case CURLE_REMOTE_FILE_EXISTS:
            return kFileRefused;
        default:
            return kTransferFailed;
    }
}

std::string TransferFailureDetail(int curlCode, const char* errorBuffer) {
    const std::string text = curl_easy_strerror(CURLcode(curlCode));
    std::string buffer = errorBuffer ? errorBuffer : "";
    while (!buffer.empty() && (buffer.back() == '\n' || buffer.back() == '\r')) {
        buffer.pop_back();
    }
    if (buffer.empty()) {
        return text;
    }
    // libcurl often ends its buffer with the code's own text already.
    return buffer.find(text) != std::string::npos ? buffer : text + " (" + buffer + ")";
}

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle per thread, reset for each transfer.
struct ThreadHandle {
    CURL* handle = nullptr;
    ~ThreadHandle() {
        if (handle) {
            curl_easy_cleanup(handle);
        }
    }
};
thread_local ThreadHandle t_handle;

CURL* FreshHandle() {
    GlobalInit();
    if (!t_handle.handle) {
        t_handle.handle = curl_easy_init();
    } else {
        curl_easy_reset(t_handle.handle);  // keeps the live connections
    }
    return t_handle.handle;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Sink {
    int fd = -1;
    int64_t written = 0;
    int64_t limit = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->written + int64_t(n) > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    if (!os::WriteAll(sink->fd, data, n)) {
        sink->writeFailed = true;
        return 0;
    }
    sink->written += int64_t(n);
    return n;
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One multi handle per thread drives the transfers (curl_easy_perform's
// own loop is what stalls, see Perform).
CURLM* ThreadMulti() {
    thread_local std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    return multi.get();
}

// Runs one transfer to its end. libcurl 7.88 reads the answer to EPSV and
// then, when that answer was already waiting, leaves the data connection
// unstarted with no socket to wait on until its next timer: 200 ms (the
// happy-eyeballs delay) or the one-second default wait of
// curl_easy_perform. That stalled about half of all fetches on a fast
// peer. Here a wait with no socket to watch is kept to 1 ms; waits on
// sockets are as long as libcurl asks.
CURLcode Perform(CURL* h) {
    CURLM* multi = ThreadMulti();
    if (!multi || curl_multi_add_handle(multi, h) != CURLM_OK) {
        return curl_easy_perform(h);
    }
    CURLcode rc = CURLE_FAILED_INIT;  // until libcurl reports the transfer done
    bool done = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
                rc = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) {
            break;
        }
        fd_set readable, writable, failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        int maxFd = -1;
        curl_multi_fdset(multi, &readable, &writable, &failed, &maxFd);
        const int waitMs = maxFd < 0 ? 1 : 1000;
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            rc = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    curl_multi_remove_handle(multi, h);
    return rc;
}

}  // namespace

void InitializeTransfers() {
    GlobalInit();
}

struct FtpClient::Source {
    std::string_view data;  // when fd < 0
    int fd = -1;
    int64_t size = 0;
    size_t offset = 0;
    bool readFailed = false;

    static size_t Read(char* buffer, size_t size, size_t count, void* user) {
        auto* source = static_cast<Source*>(user);
        const size_t room = size * count;
        if (source->fd < 0) {
            const size_t n = std::min(room, source->data.size() - source->offset);
            std::memcpy(buffer, source->data.data() + source->offset, n);
            source->offset += n;
            return n;
        }
        for (;;) {
            const ssize_t n = ::read(source->fd, buffer, room);
            if (n >= 0) {
                return size_t(n);
            }
            if (errno != EINTR) {
                source->readFailed = true;
                return CURL_READFUNC_ABORT;
            }
        }
    }
};

FtpClient::FtpClient(FtpTarget target, const Settings& settings)
    : m_target(std::move(target)), m_settings(settings) {}

void FtpClient::Fail(const std::string& text) {
    m_error = Scrub(text, m_target.password);
}

void FtpClient::FailTransfer(const std::string& failed, int curlCode, const char* errorBuffer) {
    // libcurl's own words are for the log; the caller gets a reason it can
    // put in the user's language.
    os::LogError(Scrub(failed + TransferFailureDetail(curlCode, errorBuffer), m_target.password));
    Fail(failed + TransferFailureReason(curlCode));
}

bool FtpClient::CheckTarget() {
    m_loginRefused = false;
    m_error.clear();
    if (!IsValidHost(m_target.host)) {
        Fail("The host \"" + m_target.host + "\" is not a host name or an IP address.");
        return false;
    }
    if (m_target.port < 1 || m_target.port > 65535) {
        Fail("The FTP port " + std::to_string(m_target.port) + " of " + m_target.host +
             " is not a port number.");
        return false;
    }
    return true;
}

namespace {

// The URL of a path on the target, built part by part so that no text of
// the panel table can change what the URL means.
std::unique_ptr<CURLU, UrlDeleter> MakeUrl(const FtpTarget& target, const std::string& path) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) {
        return nullptr;
    }
    std::string host = BareHost(target.host);
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    const std::string port = std::to_string(target.port);
    const std::string fullPath = "/" + path;
    if (curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, fullPath.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

void SetCommonOptions(CURL* h, CURLU* url, const FtpTarget& target, const Settings& settings,
                      char* errorBuffer) {
    curl_easy_setopt(h, CURLOPT_CURLU, url);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, target.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, target.password.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(settings.connectTimeout));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(settings.responseTimeout));
    // The paths are relative to the login folder; no CWD round trips.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    // Data connections go to the address of the control connection only.
    curl_easy_setopt(h, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    // A new login per call: on a reused control connection libcurl waited a
    // second before the next data connection, which made every second
    // fetch of a panel cost a second.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    if (settings.explicitTls) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    }
}

}  // namespace

bool FtpClient::Fetch(const std::string& remotePath, const std::string& localPath,
                      int64_t maxBytes) {
    if (!CheckTarget()) {
        return false;
    }
    const std::string what = remotePath + " from " + m_target.host;
    const std::string temp = os::TempPathBeside(localPath);
    Sink sink;
    sink.limit = maxBytes;
    sink.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (sink.fd < 0) {
        Fail("Fetching " + what + " failed: " + localPath + " cannot be written (" +
             std::strerror(errno) + ").");
        return false;
    }
    CURL* h = FreshHandle();
    auto url = MakeUrl(m_target, remotePath);
    CURLcode rc = CURLE_URL_MALFORMAT;
    char errorBuffer[CURL_ERROR_SIZE] = "";
    if (h && url) {
        SetCommonOptions(h, url.get(), m_target, m_settings, errorBuffer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
        // RETR without asking SIZE first: one round trip less per fetch; the
        // size cap is kept by the sink as the bytes come.
        curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, long(m_settings.fetchTimeout));
        rc = Perform(h);
    }
    const bool closed = ::close(sink.fd) == 0;
    if (rc == CURLE_OK && closed && ::rename(temp.c_str(), localPath.c_str()) == 0) {
        return true;
    }
    const int renameError = errno;
    ::unlink(temp.c_str());
    m_loginRefused = rc == CURLE_LOGIN_DENIED;
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        Fail("Fetching " + what + " failed: the file is larger than " + std::to_string(maxBytes) +
             " bytes and was not kept.");
    } else if (sink.writeFailed || (rc == CURLE_OK && !closed)) {
        Fail("Fetching " + what + " failed: " + localPath + " cannot be written.");
    } else if (rc == CURLE_OK) {
        Fail("Fetching " + what + " failed: " + localPath + " cannot be replaced (" +
             std::strerror(renameError) + ").");
    } else {
        FailTransfer("Fetching " + what + " failed: ", rc, errorBuffer);
    }
    return false;
}

bool FtpClient::StoreData(const std::string& remoteFolder, const std::string& name,
                          std::string_view data, bool viaTempName) {
    Source source;
    source.data = data;
    source.size = int64_t(data.size());
    return Store(remoteFolder, name, source, viaTempName);
}

bool FtpClient::StoreFile(const std::string& remoteFolder, const std::string& name,
                          const std::string& localFile, bool viaTempName) {
    m_loginRefused = false;
    Source source;
    source.fd = ::open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (source.fd < 0 || ::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (source.fd >= 0) {
            ::close(source.fd);
        }
        Fail("The file " + localFile + " cannot be read.");
        return false;
    }
    source.size = st.st_size;
    const bool stored = Store(remoteFolder, name, source, viaTempName);
    ::close(source.fd);
    if (source.readFailed) {
        Fail("Sending " + localFile + " to " + m_target.host + " failed: the file cannot be read.");
    }
    return stored && !source.readFailed;
}

bool FtpClient::Store(const std::string& remoteFolder, const std::string& name, Source& source,
                      bool viaTempName) {
    if (!CheckTarget()) {
        return false;
    }
    if (!IsSafeRemoteName(name)) {
        Fail("The name \"" + name + "\" cannot be stored on the viewer PC.");
        return false;
    }
    const std::string finalPath = remoteFolder + "/" + name;
    const std::string sendPath = viaTempName ? remoteFolder + "/." + name + ".part" : finalPath;
    std::unique_ptr<curl_slist, ListDeleter> rename;
    if (viaTempName) {
        curl_slist* list = curl_slist_append(nullptr, ("RNFR " + sendPath).c_str());
        list = list ? curl_slist_append(list, ("RNTO " + finalPath).c_str()) : nullptr;
        rename.reset(list);
    }
    CURL* h = FreshHandle();
    auto url = MakeUrl(m_target, sendPath);
    CURLcode rc = CURLE_URL_MALFORMAT;
    char errorBuffer[CURL_ERROR_SIZE] = "";
    if (h && url && (!viaTempName || rename)) {
        SetCommonOptions(h, url.get(), m_target, m_settings, errorBuffer);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Source::Read);
        curl_easy_setopt(h, CURLOPT_READDATA, &source);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.size));
        if (rename) {
            curl_easy_setopt(h, CURLOPT_POSTQUOTE, rename.get());
        }
        if (source.fd < 0) {
            curl_easy_setopt(h, CURLOPT_TIMEOUT, long(m_settings.fetchTimeout));
        } else {
            // A package may take long; a transfer that stalls is given up.
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_settings.responseTimeout));
        }
        rc = Perform(h);
    }
    if (rc == CURLE_OK) {
        return true;
    }
    m_loginRefused = rc == CURLE_LOGIN_DENIED;
    FailTransfer("Storing " + finalPath + " on " + m_target.host + " failed: ", rc, errorBuffer);
    return false;
}

}  // namespace qvxcom
