// Small file, folder and text functions shared by the programs: the CSV field
// escape of every CSV file of the suite, XML/HTML escaping, file-name
// cleaning, folder-tree deletion and sizes, folder creation, copying of
// missing files, the date-time text form, and the trash.
//
// Text is UTF-8. Multi-byte characters never contain ',' or '\' bytes, so the
// escapes work byte by byte and never split a character.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/datetime.h"
#include "os/wintypes.h"

// CR and LF become a blank; ',' and '\' get a '\' in front.
void EscapeCsvField(std::string& out, std::string_view text);
// Reads one field from cursor (null allowed) into out. Returns the position
// after the field's comma when more text follows it, else null. A '\' before
// ',' or '\' is dropped; before anything else it stays. A CR reads as the
// blank the escape writes for it.
const char* ReadCsvField(std::string& out, const char* cursor);

// & < > " as entities; the XML form also the apostrophe, which HTML keeps.
std::string EscapeXmlText(const std::string& text);
std::string EscapeHtmlText(const std::string& text);

// Replaces \ / : , ; * ? " < > | with '_'. False only for a null name.
bool SanitizeFileName(std::string* name);
// A name of outside text (a host key) made safe for a file name that is
// never the folder itself or its parent: "", "." and ".." get a leading '_'.
std::string SafeFolderName(const std::string& text);

// Masks match names without regard to ASCII case ("*.db" takes "A.DB").
// Deletes the files of a folder matching mask ("*.*" = all), not sub-folders.
// Links are removed themselves, never followed.
void DeleteFilesInFolder(const std::string& folder, const std::string& mask);
// Whether a file name matches a mask the way the functions here match it.
bool MatchesFileMask(const std::string& name, const std::string& mask);
// Deletes the folder with everything below it. Never follows a symbolic link,
// and refuses "/", paths shorter than 5 characters and any path that is not
// inside the data folder.
void DeleteFolderTree(const std::string& folder);
// Worker-thread body: deletes the folder tree it is handed; returns 0.
int DeleteFolderTreeThreadProc(std::unique_ptr<std::string> folder);
// Creates every missing folder along the path (mode 0775 less the umask).
// S_OK when the path then is a folder, else E_FAIL.
os::HRESULT CreateFolderPath(const std::string& path);
// Copies each file of source that target lacks; never overwrites.
void CopyMissingFiles(const std::string& source, const std::string& target);
// Adds the sizes of the matching files (links not followed) to total.
void AddFileSizes(const std::string& folder, const std::string& mask, uint64_t& total);
// Adds the sizes of all files below the folder; links are not followed.
void GetFolderTreeSize(const std::string& folder, uint64_t& total);

// "%Y/%m/%d %H:%M:%S".
void FormatDateTime(const os::DateTime& dt, std::string& out);
// 1 when a is later, -1 when earlier, 0 when equal or either is invalid.
int CompareDateTime(const os::DateTime& a, const os::DateTime& b);

// Moves the file into the trash folder as "%04d%02d%02d%02d%02d%02d-<n>" (n a
// per-process counter from 1), making the trash folder when it is missing.
// Never replaces a file; true on success.
bool MoveFileToTrash(const std::string& file, const std::string& trashFolder);
// The next name MoveFileToTrash would give, for callers that move by names
// relative to open folders.
std::string NextTrashName();
