/*
 * Downloads one http or https URL into a local file through a libcurl easy handle. Once the
 * arguments, scheme and library are checked, a temporary file is opened, and one Transfer carries
 * its descriptor, the byte limit and the progress function into the callbacks that run inside the
 * blocking perform call. Body bytes collect in memory and reach the file in larger writes, so the
 * last piece is still unwritten when the transfer ends; flush, sync, close and rename must follow
 * in that order. The body callback can only tell libcurl to stop, so it leaves the reason in
 * Transfer for the result code.
 */
#include "qvxhttpclient/qvxhttpclient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os/fileio.h"
#include "os/text.h"

namespace {

// The global set-up runs once per process, and threads arriving meanwhile wait for it. Its outcome
// is kept: after a failure every later call gets false without another try.
bool CurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

bool IsHttpUrl(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        return url.size() > prefix.size() &&
               os::EqualsNoCaseAscii(url.substr(0, prefix.size()), prefix);
    };
    return startsWith("http://") || startsWith("https://");
}

// libcurl's receive buffer (its own default is 16 KiB): fewer, larger
// socket reads on a fast connection.
constexpr long kReceiveBufferBytes = 512L << 10;
// The body is written in pieces of about this size rather than one write
// per receive.
constexpr size_t kWriteBytes = 1u << 20;

// State of one download, shared by its callbacks and the calling code. received counts accepted
// bytes, including those still in pending, so it can run ahead of the file's size.
struct Transfer {
    int fd = -1;
    uint64_t received = 0;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    bool fileError = false;
    const std::function<bool(uint64_t, uint64_t)>* progress = nullptr;
    std::vector<char> pending;  // received, not yet written

    // Writes what is pending; false (and fileError) when the file refused it.
    bool Flush() {
        if (!pending.empty() && !os::WriteAll(fd, pending.data(), pending.size())) {
            fileError = true;
            return false;
        }
        // clear keeps the capacity, so the buffer reserved at the start serves the whole download.
        pending.clear();
        return true;
    }
};

// Returning anything but the byte count given makes libcurl end the transfer with
// CURLE_WRITE_ERROR.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // Checked before the bytes are stored, so nothing beyond the limit reaches the file. A body of
    // exactly maxBytes passes; with maxBytes 0 only an empty body does.
    if (t->received + bytes > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    // Makes room before adding: with 1,000,000 bytes pending and 100,000 arriving, the sum exceeds
    // 1,048,576, so the million is written and pending then holds 100,000.
    if (t->pending.size() + bytes > kWriteBytes && !t->Flush()) {
        return 0;
    }
    t->pending.insert(t->pending.end(), data, data + bytes);
    t->received += bytes;
    return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->progress && *t->progress &&
        !(*t->progress)(uint64_t(now < 0 ? 0 : now), uint64_t(total < 0 ? 0 : total))) {
        return 1;  // cancels: CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
}

int ResultOf(CURLcode code, const Transfer& t, long redirects) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The redirect count tells a scheme refused on the way from one refused in the
            // caller's own URL.
            return redirects > 0 ? QVXHTTP_E_REDIRECT : QVXHTTP_E_URL;
        case CURLE_URL_MALFORMAT:
            return QVXHTTP_E_URL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return QVXHTTP_E_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return QVXHTTP_E_TIMEOUT;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return QVXHTTP_E_TLS;
        case CURLE_HTTP_RETURNED_ERROR:
            return QVXHTTP_E_STATUS;
        case CURLE_FILESIZE_EXCEEDED:
            return QVXHTTP_E_TOO_LARGE;
        case CURLE_WRITE_ERROR:
            // libcurl reports one code for every stop by OnBody; the flags in Transfer tell the
            // size limit from a failed file write.
            return t.tooLarge ? QVXHTTP_E_TOO_LARGE
                              : (t.fileError ? QVXHTTP_E_FILE : QVXHTTP_E_TRANSFER);
        case CURLE_TOO_MANY_REDIRECTS:
            return QVXHTTP_E_TOO_MANY_REDIRECTS;
        case CURLE_ABORTED_BY_CALLBACK:
            return QVXHTTP_E_CANCELLED;
        case CURLE_OUT_OF_MEMORY:
        case CURLE_FAILED_INIT:
            return QVXHTTP_E_INTERNAL;
        default:
            return QVXHTTP_E_TRANSFER;
    }
}

// One transfer into the open temporary file.
int Fetch(const char* url, Transfer& transfer, QVXHTTP_OPTIONS& options) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        return QVXHTTP_E_INTERNAL;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // libcurl takes -1 as unlimited redirects, so negative values become 0, which refuses the
    // first redirect.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects < 0 ? 0L : options.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe with downloads on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Statuses of 400 and above end as CURLE_HTTP_RETURNED_ERROR, so an error page is not taken
    // for the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumelle");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    if (options.stallTimeoutS > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutS);
    }
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    // Every encoding libcurl decodes is offered and decoded here, so the body
    // the caller gets is never compressed by the transfer, and maxBytes
    // bounds the decoded bytes (OnBody counts them).
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl's progress meter is off by default, and OnProgress would then never be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    long redirects = 0;
    // Both values belong to the handle and must be read before the cleanup. The status is passed
    // on even when the transfer failed, so a caller can see a 404.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_cleanup(curl);
    options.httpStatus = status;
    if (code != CURLE_OK) {
        return ResultOf(code, transfer, redirects);
    }
    // A status below 400 can still be no success: a 304 gets past CURLOPT_FAILONERROR and is
    // refused here.
    return status >= 200 && status < 300 ? QVXHTTP_OK : QVXHTTP_E_STATUS;
}

}  // namespace

int QVXHTTP_DownloadFile(void* owner, const char* url, const char* file) {
    return QVXHTTP_DownloadFileEx(owner, url, file, nullptr);
}

int QVXHTTP_DownloadFileEx(void* /*owner*/, const char* url, const char* file,
                           QVXHTTP_OPTIONS* options) {
    QVXHTTP_OPTIONS defaults;
    QVXHTTP_OPTIONS& opt = options ? *options : defaults;
    // Cleared before the first return, so options used again never show the status of an earlier
    // download.
    opt.httpStatus = 0;
    if (!url || !*url || !file || !*file) {
        return QVXHTTP_E_ARGUMENT;
    }
    if (!IsHttpUrl(url)) {
        return QVXHTTP_E_URL;
    }
    if (!CurlReady()) {
        return QVXHTTP_E_INTERNAL;
    }

    const std::string target = file;
    const std::string temp = os::TempPathBeside(target);
    Transfer transfer;
    transfer.maxBytes = opt.maxBytes;
    transfer.progress = &opt.progress;
    transfer.pending.reserve(kWriteBytes);
    // O_EXCL fails if the name already exists, so the unlink below only concerns a file this call
    // created; a failed open returns without reaching it.
    transfer.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (transfer.fd < 0) {
        return QVXHTTP_E_FILE;
    }
    int result = Fetch(url, transfer, opt);
    // Writes what OnBody left pending. A 300 KiB body never fills the buffer and is written
    // entirely here.
    if (result == QVXHTTP_OK && !transfer.Flush()) {
        result = QVXHTTP_E_FILE;
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (result == QVXHTTP_OK && ::fsync(transfer.fd) != 0) {
        result = QVXHTTP_E_FILE;
    }
    // Closes after a failure too, but an earlier error keeps its own result code.
    if (::close(transfer.fd) != 0 && result == QVXHTTP_OK) {
        result = QVXHTTP_E_FILE;
    }
    if (result == QVXHTTP_OK && std::rename(temp.c_str(), target.c_str()) != 0) {
        result = QVXHTTP_E_FILE;
    }
    if (result != QVXHTTP_OK) {
        ::unlink(temp.c_str());
    }
    return result;
}

// Returns string literals, never null, so the caller frees nothing; unknown codes get a text as
// well.
const char* QVXHTTP_ResultText(int result) {
    switch (result) {
        case QVXHTTP_OK:
            return "downloaded";
        case QVXHTTP_E_ARGUMENT:
            return "no URL or no file was given";
        case QVXHTTP_E_URL:
            return "the URL is not an http or https URL";
        case QVXHTTP_E_CONNECT:
            return "the server cannot be reached";
        case QVXHTTP_E_TIMEOUT:
            return "the server did not answer in time";
        case QVXHTTP_E_TLS:
            return "the secure connection failed or the server's certificate was refused";
        case QVXHTTP_E_STATUS:
            return "the server answered with an error status";
        case QVXHTTP_E_TOO_LARGE:
            return "the file is larger than allowed";
        case QVXHTTP_E_TRANSFER:
            return "the transfer broke off";
        case QVXHTTP_E_FILE:
            return "the local file cannot be written";
        case QVXHTTP_E_REDIRECT:
            return "the server redirected to a refused address";
        case QVXHTTP_E_CANCELLED:
            return "the download was cancelled";
        case QVXHTTP_E_INTERNAL:
            return "the download library cannot be set up";
        case QVXHTTP_E_TOO_MANY_REDIRECTS:
            return "too many redirects";
        default:
            return "unknown download result";
    }
}
