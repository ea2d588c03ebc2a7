// Shared set-up of the feed editor core tests: a data folder and a program
// folder in a temporary folder, the fixture themes (Plain, Dots) under
// <data>/RSSThemes, the editor's log, and small package builders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archive/log.h"
#include "archive/zipwriter.h"
#include "feedshared/feedconfig.h"
#include "feedshared/feedpackage.h"
#include "tests/support/testsupport.h"

namespace feedtest {

inline std::string FixtureFolder() {
    return FEED_FIXTURE_DIR;
}

// The defaults of an English system.
inline feed::FeedSettings Defaults(const std::string& programFolder = "") {
    feed::FeedSettings s;
    feed::SetDefaults(s, "Arial", "Arial", programFolder);
    s.m_strTitle = feed::kUntitled;
    return s;
}

class FeedTest : public ::testing::Test {
protected:
    FeedTest() {
        m_folders.dataFolder = m_temp / "data";
        m_folders.programFolder = m_temp / "program";
        std::filesystem::create_directories(m_folders.programFolder);
        std::filesystem::create_directories(m_folders.dataFolder + "/RSSThemes");
        const std::filesystem::path themes = std::filesystem::path(FixtureFolder()) / "RSSThemes";
        std::filesystem::copy(themes, std::filesystem::path(m_folders.dataFolder) / "RSSThemes",
                              std::filesystem::copy_options::recursive);
        m_log.SetFilePath(m_temp / "Newsloom.log");
    }

    // The sample themes and their images installed as a new user has them,
    // in place of the fixture themes.
    void InstallSampleThemes() {
        namespace fs = std::filesystem;
        fs::remove_all(m_folders.dataFolder + "/RSSThemes");
        fs::copy(testsupport::HelperPath("RSSThemes"), m_folders.dataFolder + "/RSSThemes",
                 fs::copy_options::recursive);
        fs::copy(testsupport::HelperPath("RSSImg"), m_folders.programFolder + "/RSSImg",
                 fs::copy_options::recursive);
    }

    std::string LogText() const { return testsupport::ReadFile(m_temp / "Newsloom.log"); }
    std::string Path(const std::string& name) const { return m_temp / name; }

    // A zip of the given entries, each written from a file with that content.
    std::string MakeZip(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = Path(name);
        const std::string source = Path("entry.src");
        ZipArchiveHandle* zip = CreateZipArchive(path);
        EXPECT_NE(zip, nullptr);
        for (const auto& [entry, content] : entries) {
            testsupport::WriteFile(source, content);
            EXPECT_EQ(AddZipArchiveItem(zip, entry, source), kZipOk) << entry;
        }
        EXPECT_EQ(CloseZipArchive(zip), kZipOk);
        std::filesystem::remove(source);
        return path;
    }

    // Every file below the temporary folder, as relative names.
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_temp.Path())) {
            if (!e.is_directory()) {
                files.push_back(std::filesystem::relative(e.path(), m_temp.Path()).string());
            }
        }
        return files;
    }

    testsupport::TempFolder m_temp;
    feed::FeedFolders m_folders;
    CLog m_log{CLog::Base::kDataFolder};
};

// Keeps the lines of a log that has no file, for the test to read.
class CaughtLines : public CLogPrompt {
public:
    explicit CaughtLines(CLog& log) { log.SetPrompt(this); }
    void ShowMessage(const std::string& text) override { lines.push_back(text); }
    // The lines that hold `text`.
    size_t Holding(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : lines) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> lines;
};

// config.txt bytes with the given lines (line 2 as written, lines 3-5 when given).
inline std::string ConfigBytes(const std::string& url, const std::string& line2,
                               std::vector<std::string> imageLines = {}) {
    return feed::EncodeConfigFile(feed::ConfigText{url, line2, std::move(imageLines)});
}

}  // namespace feedtest
