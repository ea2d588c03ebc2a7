// The one file sink of the chart's exports and reports. Lines end CR LF;
// text arrives as UTF-8 and is written in the character set the file
// declares, every character that set lacks as a numeric character
// reference. Control characters other than TAB, LF and CR and invalid UTF-8
// become U+FFFD first, so a stray byte a viewer reported never makes a file
// unparseable.
//
// The file is written to a new temporary beside the target (O_CREAT|O_EXCL,
// so nothing is written through a link) and renamed over the target by
// Commit: a failure keeps the previous file and leaves nothing half-written.
//
//   ExportFile out(ExportCharset::ShiftJis);
//   if (!out.Open(path)) return false;
//   out.Line("<?xml ...?>");
//   return out.Commit();
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace timechart {

enum class ExportCharset {
    Utf8,      // the alert summary (no declaration)
    ShiftJis,  // declared "Shift_JIS" (XML) or "x-sjis" (Japanese page)
    Latin1,    // declared "ISO-8859-1" (English page)
};

// The first line of every XML export.
constexpr const char* kShiftJisXmlDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";

// Why an export failed, for the operator: an English sentence whose
// placeholders `args` fill (the file's path, the system's error), translated
// where it is shown.
struct ExportFailure {
    std::string reason;
    std::vector<std::string> args;
};

class ExportFile {
public:
    explicit ExportFile(ExportCharset charset);
    // Removes the temporary when Commit did not run or failed.
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the temporary beside path. False (logged) when it cannot.
    bool Open(const std::string& path);
    // Text as it comes; each '\n' is written as CR LF.
    void Write(std::string_view text);
    void Line(std::string_view text) {
        Write(text);
        Write("\n");
    }
    // Writes what is buffered and renames the temporary over the target.
    // False (logged, target untouched) when any write failed or the rename
    // did; also after Fail.
    bool Commit();
    // Marks the export as failed: Commit then keeps the previous file.
    // `reason`: why, in English with "%s" for the file's path.
    void Fail(const char* reason);
    bool Failed() const { return m_failed; }
    // The first failure also goes into *sink when that is still empty, for
    // the operator's screen.
    void SetErrorSink(ExportFailure* sink) { m_errorSink = sink; }

private:
    void Flush();
    void Encode(std::string_view utf8);
    void Discard();
    // Logged in English; `args` fill the reason's placeholders.
    void MarkFailed(const char* reason, std::vector<std::string> args);

    ExportCharset m_charset;
    std::string m_path;
    std::string m_temp;
    std::string m_buffer;
    int m_fd = -1;
    bool m_failed = false;
    bool m_committed = false;
    void* m_iconv = nullptr;
    ExportFailure* m_errorSink = nullptr;
};

// The text with every C0 control other than TAB, LF and CR, and every
// invalid UTF-8 sequence replaced by U+FFFD.
std::string SanitizeExportText(std::string_view text);

}  // namespace timechart
