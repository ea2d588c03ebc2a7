// The suite's one download call: fetches an http:// or https:// URL into a
// local file. The previewer fetches its preview information and schedule
// package with it, the feed viewer its RSS feed.
//
//   QVXHTTP_OPTIONS options;             // the defaults below
//   options.maxBytes = 16u << 20;        // a feed is small
//   options.totalTimeoutMs = 20000;      // bounds how long the caller waits
//   int rc = QVXHTTP_DownloadFileEx(nullptr, url.c_str(), file.c_str(), &options);
//   if (rc != QVXHTTP_OK && rc != QVXHTTP_E_CANCELLED) { ...report QVXHTTP_ResultText(rc) }
//
// What it guarantees:
// - only http and https are fetched, on the first request and on every
//   redirect (file://, ftp:// and the rest are refused);
// - TLS peers are verified (certificate chain and host name);
// - a connect time-out, a total time-out and a stall time-out bound the call;
// - a Content-Encoding the server applies (gzip, deflate and the others
//   libcurl knows) is decoded, and the body may not exceed maxBytes once
//   decoded (refused early when the server announces a larger one);
// - the body goes to a temporary file beside the target, which is renamed
//   over the target only when the whole body arrived and the final status
//   was 2xx; on any failure the target is untouched and no temporary file
//   stays behind;
// - nothing is logged or printed: URLs may carry session IDs, so callers
//   that log a failure log the result text, never the URL.
// Proxies set in the environment (http_proxy, https_proxy, no_proxy) are
// honoured as libcurl does. Calls may run on several threads at once; a
// call blocks its thread until it returns.
#pragma once

#include <cstdint>
#include <functional>

// Results.
constexpr int QVXHTTP_OK = 0;
constexpr int QVXHTTP_E_ARGUMENT = 1;   // null or empty URL or file
constexpr int QVXHTTP_E_URL = 2;        // not an http:// or https:// URL
constexpr int QVXHTTP_E_CONNECT = 3;    // host not resolved, connection refused
constexpr int QVXHTTP_E_TIMEOUT = 4;    // connect, total or stall time-out
constexpr int QVXHTTP_E_TLS = 5;        // TLS handshake or peer verification failed
constexpr int QVXHTTP_E_STATUS = 6;     // the final answer was not 2xx (see httpStatus)
constexpr int QVXHTTP_E_TOO_LARGE = 7;  // the body is larger than maxBytes
constexpr int QVXHTTP_E_TRANSFER = 8;   // the connection broke or the body came short
constexpr int QVXHTTP_E_FILE = 9;       // the local file could not be written or put in place
constexpr int QVXHTTP_E_REDIRECT = 10;  // redirected to a refused scheme
// The caller's progress function asked to stop (its user cancelled): the
// caller has nothing to report, so callers show no message for it.
constexpr int QVXHTTP_E_CANCELLED = 11;
constexpr int QVXHTTP_E_INTERNAL = 12;            // libcurl could not be set up
constexpr int QVXHTTP_E_TOO_MANY_REDIRECTS = 13;  // more redirects than maxRedirects (a loop)

// Defaults for callers that set nothing.
constexpr long QVXHTTP_DEFAULT_CONNECT_TIMEOUT_MS = 15000;
constexpr long QVXHTTP_DEFAULT_TOTAL_TIMEOUT_MS = 120000;
constexpr long QVXHTTP_DEFAULT_STALL_TIMEOUT_S = 30;
constexpr uint64_t QVXHTTP_DEFAULT_MAX_BYTES = 64ull << 20;
constexpr long QVXHTTP_DEFAULT_MAX_REDIRECTS = 5;

struct QVXHTTP_OPTIONS {
    long connectTimeoutMs = QVXHTTP_DEFAULT_CONNECT_TIMEOUT_MS;
    // The whole call, redirects included; 0: no limit (the stall time-out
    // still ends a transfer that stops moving).
    long totalTimeoutMs = QVXHTTP_DEFAULT_TOTAL_TIMEOUT_MS;
    // Fails when less than one byte arrives in this many seconds; 0: off.
    long stallTimeoutS = QVXHTTP_DEFAULT_STALL_TIMEOUT_S;
    uint64_t maxBytes = QVXHTTP_DEFAULT_MAX_BYTES;
    long maxRedirects = QVXHTTP_DEFAULT_MAX_REDIRECTS;
    // Called on the calling thread while the transfer runs, with the bytes
    // received and the announced total (0 when unknown); returning false
    // cancels the download (QVXHTTP_E_CANCELLED).
    std::function<bool(uint64_t received, uint64_t total)> progress;
    // Out: the last HTTP status received (0 when none).
    long httpStatus = 0;
};

// Downloads with the default options. `owner` is the caller's window; it is
// not used (a caller that wants a progress display passes a progress
// function through QVXHTTP_DownloadFileEx).
int QVXHTTP_DownloadFile(void* owner, const char* url, const char* file);
// options null: the defaults.
int QVXHTTP_DownloadFileEx(void* owner, const char* url, const char* file,
                           QVXHTTP_OPTIONS* options);

// A short English text for a result, for log lines.
const char* QVXHTTP_ResultText(int result);
