// Fixture of the console tests: a private data folder and runtime folder,
// tenants made through the tenant store, and commands run on scripted input
// with everything printed collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "os/fileio.h"
#include "qvxmarvik/qvxmarvik.h"
#include "shared/datafolder.h"
#include "shared/filefuncs.h"
#include "tests/support/testsupport.h"

namespace consoletest {

// Writes a file, creating its folder first.
inline void Put(const std::string& path, const std::string& data) {
    std::string folder = path;
    RemoveLastPathComponent(folder);
    ASSERT_EQ(CreateFolderPath(folder), os::S_OK) << folder;
    testsupport::WriteFile(path, data);
    ASSERT_TRUE(os::IsRegularFile(path)) << path;
}

// A panel table line with its key and FTP password.
inline std::string HostLine(const std::string& key, const std::string& password = "pw") {
    return "0,Panel " + key + "," + key + ",,ftpuser," + password +
           ",21,0,0,0,0,0,0,0,0,,,,,,,0,0,0,0,\r\n";
}

// A panel table of n panels named pc-1 .. pc-n.
inline std::string Hosts(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += HostLine("pc-" + std::to_string(i));
    }
    return text;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDataFolderCacheForTest();
        ASSERT_TRUE(GetDataFolder(m_data, os::MAX_PATH_LONG, true));
        ASSERT_TRUE(QVXMV_Configuration_Initialize());
    }
    void TearDown() override { ResetDataFolderCacheForTest(); }

    // Adds a tenant in <data>/GroupData/<id> with a panel table of n panels
    // (none: no table).
    std::string AddTenant(const std::string& id, int panels) {
        EXPECT_TRUE(QVXMV_TenantDB_AddTenant(id.c_str(), ("Name of " + id).c_str(), nullptr));
        const std::string folder = m_data + "/GroupData/" + id;
        if (panels > 0) {
            Put(folder + "/Data/ETC/Hosts.csv", Hosts(panels));
        }
        return folder;
    }

    // Runs `run` with `input` as the console's input; returns what it printed.
    template <class Run>
    std::string Capture(const std::string& input, Run run) {
        FILE* in = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        char* buffer = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        console::StreamLineSource source(in, out);
        console::Console c{source, out, [this](const std::string& f) {
                               m_opened.push_back(f);
                               return m_openFailure;
                           }};
        m_result = run(c);
        std::fclose(out);
        std::fclose(in);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

    // A command line run as typed at the prompt.
    std::string Command(const std::string& line, const std::string& answers = "") {
        return Capture(answers,
                       [&](console::Console& c) { return console::RunCommandLine(c, line); });
    }

    testsupport::ScopedTestEnvironment m_env;
    testsupport::TempFolder m_target;
    std::string m_data;
    std::vector<std::string> m_opened;
    console::OpenFailure m_openFailure;  // what the opener tells
    bool m_result = false;
};

}  // namespace consoletest
