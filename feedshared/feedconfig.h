// config.txt, the settings file of a feed package, as the feed editor writes
// it and the editor and the feed viewer read it. This is the one definition
// of the format; both programs link it.
//
// Bytes: UTF-16LE without a separate byte-order mark; every line starts with
// U+FEFF (so the file starts FF FE). Line 1 is the feed URL and ends in LF;
// line 2 holds the fields, joined by commas, and ends in CR LF (a line
// break inside it, in a style text, is CR LF too); lines 3, 4, 5 hold the
// package names of the title, description and page background images ("0"
// for none) and end in LF. Fields 19 to 21 are style texts wrapped in
// "<css>" ... "</css>" and may hold commas and line breaks.
//
// Writing (the editor):
//
//   feed::ConfigText text = feed::BuildConfigText(settings, feed::ConfigWriter::kFrame);
//   std::string bytes = feed::EncodeConfigFile(text);
//
// Reading (editor and viewer):
//
//   feed::ConfigFile config;
//   if (!feed::ReadConfigFile(bytes, config)) { log "Cannot Read RSS Config File"; }
//   // config.fields[n] is field n; empty fields are kept, so a field never
//   // moves. The viewer puts config.url in place of field 0 itself.
//
// When field 26 is "1", lines 3, 4, 5 are read too and each that is not
// "0" has already replaced field 5, 6 or 3. A reader checks that the
// fields it uses exist (fields.size()) before it takes any.
//
// Package member names (feedpackage.h writes them): "config.txt" first,
// the background images under their bare names at the root, then the
// theme's files as "<theme>\themes.html", "<theme>\Css\style.css",
// "<theme>\Css\theme.css" and "<theme>\Images\<file>". The zip layer stores
// "\" as "/"; readers take both as separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feedshared/feedsettings.h"

namespace feed {

// The four writers of config.txt. They share fields 0 to 28 and differ in
// fields 29 to 36 and in lines 3 to 5:
//   kFrame        the frame's save: 37 fields; field 30 from "background-color:"
//                 in Advanced mode, from all three keywords in Basic mode;
//                 fields 31-36 "-1" in Basic mode; lines 3-5 in Advanced mode;
//   kPreview      the preview package: field 29 "-1" in Basic mode; field 30
//                 from all three keywords; lines 3-5 always ("0" unless the
//                 image flag is set and the name is not empty);
//   kAdvancedView the Advanced view's save: 37 fields with their values; field
//                 30 from all three keywords; lines 3-5;
//   kBasicView    the Basic view's save: 34 fields (0 to 33); field 30 is the
//                 second colon-separated token of the page style text; no
//                 lines 3-5.
enum class ConfigWriter { kFrame, kPreview, kAdvancedView, kBasicView };

inline constexpr const char* kConfigFileName = "config.txt";
// The line the editor and the viewer log when config.txt cannot be used.
inline constexpr const char* kCannotReadConfig = "Cannot Read RSS Config File";

// Field numbers of line 2 that the readers look at.
enum ConfigField {
    kFieldUrlFlag = 0,
    kFieldItemCount = 1,
    kFieldTheme = 2,
    kFieldBodyBg = 3,
    kFieldFeedBg = 4,
    kFieldTitleBg = 5,
    kFieldDescBg = 6,
    kFieldBodyCss = 19,
    kFieldTitleCss = 20,
    kFieldDescCss = 21,
    kFieldAdvanced = 26,
    kFieldEffect = 27,
    kFieldEffectDuration = 28,
    kFieldSelectedPart = 29,
    kFieldPageBackground = 30,
    kFieldTitleKind = 31,
    kFieldDescKind = 32,
    kFieldBodyKind = 33,
    kFieldTitleImageFlag = 34,
    kFieldDescImageFlag = 35,
    kFieldBodyImageFlag = 36,
};

// The lines of config.txt as text, without their line ends.
struct ConfigText {
    std::string url;
    std::string line2;
    std::vector<std::string> imageLines;  // lines 3, 4, 5, or none
};

// Line 1 to 5 of the writer's variant. Runs BuildConfigFields (which turns
// ";" CR LF into ";" in the style texts of s).
ConfigText BuildConfigText(FeedSettings& s, ConfigWriter writer);
// Field 30: the page background taken from the page style text, or "none".
std::string PageBackgroundField(const std::string& bodyCssText, ConfigWriter writer, bool advanced);
// The bytes of config.txt (line 2 through NormalizeLineEnds).
std::string EncodeConfigFile(const ConfigText& text);

struct ConfigFile {
    std::string url;                  // line 1
    std::vector<std::string> fields;  // line 2, lines 3-5 applied
};

// Splits line 2 at commas, keeping empty fields. A piece that holds "<css>"
// but not "</css>" is joined, commas put back, with the pieces after it up
// to the one that holds "</css>" (or to the end). `open`, when given, tells
// whether the line ended inside such a joined field.
std::vector<std::string> SplitConfigFields(std::string_view line2, bool* open = nullptr);
// Reads config.txt: lines end at LF, and CR, LF and U+FEFF are removed from
// each. Line 2 goes on over further lines while a style text in it is open
// (its line breaks kept as CR LF). False when line 1 or 2, or with field 26
// "1" line 3, 4 or 5, is missing.
bool ReadConfigFile(std::string_view bytes, ConfigFile& out);

// Applies a read config.txt to an editor item, as the package reader does:
// fields 1 to 29 and 31 to 33, the "#" rule for the areas (image files lie
// in unpackFolder). False, with s untouched, when line 2 has fewer than 34
// fields, or the theme name or an image name is not one plain name.
bool ApplyConfigFile(FeedSettings& s, const ConfigFile& config, const std::string& unpackFolder);

// A theme name or an image name that may become a path component: not empty
// or blank, no "/", "\", ":" or NUL, not "." or "..".
bool IsPlainName(std::string_view name);
// A theme name a package may carry: a plain name, or blank for no theme (the
// Advanced view names its items' theme " "; a blank name never becomes a
// path).
bool IsAcceptableThemeName(std::string_view name);

// Limits on the packages the programs unpack.
inline constexpr int kMaxPackageEntries = 10000;
inline constexpr uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;
inline constexpr size_t kMaxConfigFileBytes = 1024 * 1024;

// Whether an entry name may be extracted below a folder: split on "/" and
// "\", no ".." component, not absolute, no drive ("X:"), no NUL and no
// empty component (one trailing separator of a folder entry allowed).
bool IsSafeEntryName(std::string_view name);

}  // namespace feed
