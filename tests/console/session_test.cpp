// Whole sessions of the program as a script drives it: input from a file,
// output to a file, compared byte for byte with sessions/<name>.out. The
// files hold @T@ (target folder), @SRC@ (panel list folder), @MISSING@ (a
// path that does not exist) and @VERSION@; they are replaced before use.
#include <sys/wait.h>

#include "lumelle_version.h"
#include "os/process.h"
#include "tests/console/consoletest.h"

namespace {

using consoletest::ConsoleTest;
using consoletest::Put;
using testsupport::ReadFile;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class SessionTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        AddTenant("shop1", 2);
        AddTenant("shop2", 0);
        Put(m_source.Path() + "/Hosts.csv", consoletest::Hosts(3));
        Put(m_source.Path() + "/Groups.csv", "1,Hall,0,\r\n");
    }

    std::string Fill(const std::string& text) {
        std::string out = Replace(text, "@T@", m_target.Path());
        out = Replace(out, "@SRC@", m_source.Path());
        out = Replace(out, "@MISSING@", m_target.Path() + "/missing");
        return Replace(out, "@VERSION@", LUMELLE_VERSION_TEXT);
    }

    // Runs the program on sessions/<name>.in; returns its output and status.
    std::string Run(const std::string& name, int& status) {
        const std::string in = m_work / "in.txt";
        const std::string out = m_work / "out.txt";
        Put(in, Fill(ReadFile(std::string(LUMELLE_SESSION_DIR) + "/" + name + ".in")));
        os::SpawnOptions options;
        options.wait = true;
        status = -1;
        os::SpawnProcess({"/bin/sh", "-c", "\"$0\" < \"$1\" > \"$2\"",
                          testsupport::HelperPath("MarvikUtil"), in, out},
                         options, &status);
        return ReadFile(out);
    }

    void Check(const std::string& name) {
        int status = -1;
        const std::string actual = Run(name, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string expected =
            Fill(ReadFile(std::string(LUMELLE_SESSION_DIR) + "/" + name + ".out"));
        if (actual != expected) {
            // Kept for review beside the test programs.
            Put(testsupport::BinaryDir() + "/session-" + name + ".actual", actual);
        }
        EXPECT_EQ(actual, expected);
    }

    testsupport::TempFolder m_source;
    testsupport::TempFolder m_work;
};

TEST_F(SessionTest, EnglishSessionIsPrintedExactly) {
    setenv("LANG", "C", 1);
    Check("en");
    EXPECT_TRUE(os::PathExists(m_target.Path() + "/GroupData/shop1/Data/ETC/Hosts.csv"));
    EXPECT_TRUE(os::PathExists(m_data + "/GroupData/shop2/PanelDB.db"));
}

TEST_F(SessionTest, JapaneseSessionIsPrintedExactly) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    Check("ja");
}

}  // namespace
