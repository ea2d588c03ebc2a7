// The feed package (".tkp"): a zip holding config.txt (feedconfig.h), the
// background images and, for Basic items, the theme's files. Writing and
// reading it over a FeedSettings and the folders it lives between; the
// windows add the file dialogs and show the prompts.
//
//   feed::FeedFolders folders = feed::FeedFolders::FromSystem();
//   feed::SetDefaults(settings, folders);
//
//   // Frame save, after its file dialog (CheckBackgroundImages comes first,
//   // before the dialog):
//   if (feed::SavePackage(settings, path, folders, log, prompt) == 1) { ... }
//
//   // Open (the caller sets the title after a successful load):
//   feed::LoadResult r = feed::LoadPackage(settings, path, folders, log);
//   if (r != feed::LoadResult::kNotLoaded) { show the Basic or Advanced view }
//
//   // Preview worker, and the views' own save commands:
//   feed::WritePackage(settings, feed::ConfigWriter::kPreview, previewPath, folders, log);
//
// The feed viewer uses UnpackPackage and ReadConfigFileAt, and the names and
// field numbers of feedconfig.h.
//
// Files: config.txt is written in a private folder below <data>/Temp, never
// beside the package. A package is written as a temporary file beside its
// target and renamed over it once complete, so a failed save leaves the old
// package as it was. A load unpacks into a fresh folder below <data>/Temp,
// applies config.txt only when it is complete, and then empties <data>/Temp
// of everything else; a failed load leaves the item and its files alone.
// All of it runs on one thread at a time (the UI thread, or the preview
// worker while the frame is disabled).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/log.h"
#include "feedshared/feedconfig.h"
#include "feedshared/feedsettings.h"
#include "shared/prompt.h"

namespace feed {

struct FeedFolders {
    std::string dataFolder;     // <data folder>, without a trailing '/'
    std::string programFolder;  // the folder of the running program
    // The data folder (created when missing) and the program's folder.
    static FeedFolders FromSystem();
};

// SetDefaults with the font faces of strings 275 and 135 (by the locale
// test) and the folders' program folder.
void SetDefaults(FeedSettings& s, const FeedFolders& folders);

// <data>/RSSConfig, created when missing; "" when it is not a folder.
std::string GetConfigFolder(const FeedFolders& folders);

// Copies the files of source that destination lacks, folder by folder,
// creating the folders. Never overwrites a file and never follows a link.
// A folder below source that cannot be read is named in the log (the first
// such place) and its files are left out; the rest is copied.
void CopyFolderTree(const std::string& source, const std::string& destination, CLog& log);

// <data>/RSSThemes/<theme> when <data>/RSSThemes exists, else
// <program>/RSSThemes/<theme>; "" when the name is not one plain name.
std::string ThemeFolder(const FeedFolders& folders, const std::string& themeName);

// Opens config.txt to write it: created or truncated, never through a link,
// locked against the suite's other writers (retried 101 times 100 ms apart
// while one holds it). The descriptor, or -1.
int OpenConfigFileForWrite(const std::string& path);

struct PackageMember {
    std::string name;          // in the archive, with "\" between folders
    std::string source;        // the file added
    const char* failureTrace;  // logged when it cannot be added
};

// The members a writer packs after config.txt, in order: page, description
// and title images (paths longer than 2 characters), then the theme's
// themes.html, Css\style.css, Css\theme.css and the files of its Images
// folder (theme name longer than 2 characters). Which of the two groups a
// writer packs: the frame images always and the theme in Basic mode; the
// preview images in Advanced mode and the theme always; the Advanced view
// images only; the Basic view both. When the Images folder cannot be read
// (the first place that cannot is named), its files are left out and one
// log line says so in *problems, when given.
std::vector<PackageMember> PackageMembers(const FeedSettings& s, ConfigWriter writer,
                                          const FeedFolders& folders,
                                          std::vector<std::string>* problems = nullptr);

// Turns an English text into the user's language (the windows pass the
// catalog's lookup); empty keeps the English.
using Translate = std::function<std::string(const char* english)>;

// Strings 127, 386, 387 and 400: one line for each area of an Advanced item
// whose image was never chosen, then the request to choose it, as one
// message (each line translated). nullopt when there is none or in Basic
// mode. The frame asks it before its save dialog, the preview before its
// position dialog, the Advanced view before its save.
std::optional<prompt::Request> CheckBackgroundImages(const FeedSettings& s,
                                                     const Translate& translate = {});
// The names a save would write that a reader could not take back: a theme
// name that is not one plain name, an image name that is not bare, two
// images under one name, and commas in the theme name, a font face or an
// image name. nullopt when the item can be written.
std::optional<prompt::Request> CheckPackageNames(const FeedSettings& s, ConfigWriter writer);

// Writes the package at packagePath with the writer's config.txt and
// members. False, with one log line and the old package untouched, when
// CheckPackageNames refuses the item (callers that can show its message ask
// it first), or config.txt cannot be written, or the archive cannot be
// created, take config.txt or be closed; members that cannot be added are
// traced and left out. Changes nothing in s but what BuildConfigFields does.
bool WritePackage(FeedSettings& s, ConfigWriter writer, const std::string& packagePath,
                  const FeedFolders& folders, CLog& log);

// The frame's save to a chosen path: the checks above (their message through
// the prompt), then WritePackage. On success the package path and title
// (the file name less ".tkp") are set and the modified mark cleared; 1. When
// nothing was written, the item is unchanged and a failure is shown; 2.
// `writer` is the frame's unless a view saves with its own.
int SavePackage(FeedSettings& s, const std::string& packagePath, const FeedFolders& folders,
                CLog& log, prompt::Prompt& prompt, ConfigWriter writer = ConfigWriter::kFrame);

enum class UnpackResult { kOk, kCannotOpen, kRefused };
// Extracts every entry of the package below folder (which must exist). The
// whole package is refused, nothing extracted, when an entry name is not
// safe (IsSafeEntryName) or the package declares more than 10,000 entries or
// 512 MiB. Entries that cannot be read or extracted are traced and skipped.
UnpackResult UnpackPackage(const std::string& packagePath, const std::string& folder, CLog& log);

// Reads and parses an unpacked config.txt (a regular file of at most
// kMaxConfigFileBytes, never through a link). False when it cannot be read
// or ReadConfigFile refuses it.
bool ReadConfigFileAt(const std::string& path, ConfigFile& out);

enum class LoadResult { kNotLoaded, kBasic, kAdvanced };
// Reads a package into s: package path set, modified mark cleared, images
// taken from the fresh unpack folder. kNotLoaded, with one log line and s
// unchanged, for a zip that does not open or is refused, a missing or
// unreadable config.txt, a short line 2 or a name that is not plain.
LoadResult LoadPackage(FeedSettings& s, const std::string& packagePath, const FeedFolders& folders,
                       CLog& log);

}  // namespace feed
