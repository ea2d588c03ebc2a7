/*
 * Imports program files, built by a helper tool, into the test's own data folder and checks the
 * result, the messages put to the operator and what the preset's folder holds afterwards. A
 * scripted prompt supplies the answers and records what was asked, so its answer list has to match
 * the messages the import shows. A free preset raises only message 154, while an occupied one
 * raises question 155 first.
 */
#include <gtest/gtest.h>

#include "inputwatch/core/presetimport.h"
#include "os/fileio.h"
#include "shared/datafolder.h"
#include "tests/support/runhelper.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

using namespace tapwell;
using prompt::Answer;
using testsupport::ScriptedPrompt;

class PresetImportTest : public testing::Test {
protected:
    PresetImportTest() {
        // The cache is dropped first, so that the folder is looked up in this test's environment
        // and not taken from an earlier test.
        ResetDataFolderCacheForTest();
        GetDataFolder(m_data, os::MAX_PATH_LONG, true);
    }
    ~PresetImportTest() override { ResetDataFolderCacheForTest(); }

    // An exported program made by the database tool.
    std::string MakeProgram(const std::string& name) {
        std::string file = m_env.Root() / (name + ".prg");
        // EXPECT and not ASSERT, as a fatal gtest assertion cannot be used in a function that
        // returns a value; the path is returned even if the tool failed.
        EXPECT_EQ(testsupport::RunHelper("qvxdb-tool",
                                         {"program", file, "--name", name, "--playtime", "30"}),
                  0);
        return file;
    }

    testsupport::ScopedTestEnvironment m_env;
    std::string m_data;
};

TEST_F(PresetImportTest, AnImportedProgramIsFoundByItsPresetNumber) {
    // The folder name is the number padded with zeros to eight digits.
    EXPECT_EQ(PresetFolder(m_data, 7), m_data + "/Preset Data/00000007");
    EXPECT_EQ(PresetProgramName(m_data, 7), "");

    ScriptedPrompt prompt{Answer::Ok};
    EXPECT_EQ(ImportPresetProgram(m_data, MakeProgram("Lobby loop"), 7, prompt),
              ImportResult::kImported);
    ASSERT_EQ(prompt.AskedIds(), std::vector<int>{154});
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]),
              "Import the \"Lobby loop\" as preset program id 7.");
    EXPECT_EQ(prompt.Asked()[0].title, "Import Program");
    EXPECT_EQ(PresetProgramName(m_data, 7), "Lobby loop");
}

TEST_F(PresetImportTest, AnOccupiedPresetIsReplacedOnlyAfterYes) {
    std::string folder = PresetFolder(m_data, 7);
    ScriptedPrompt first{Answer::Ok};
    ASSERT_EQ(ImportPresetProgram(m_data, MakeProgram("Old"), 7, first), ImportResult::kImported);
    // A file that is in neither program: it survives a declined import, and its absence later
    // shows that the old folder was removed, not just written over.
    testsupport::WriteFile(folder + "/extra.txt", "left by hand");
    std::string replacement = MakeProgram("New");

    ScriptedPrompt no{Answer::No};
    EXPECT_EQ(ImportPresetProgram(m_data, replacement, 7, no), ImportResult::kDeclined);
    ASSERT_EQ(no.AskedIds(), std::vector<int>{155});
    EXPECT_EQ(prompt::TextOf(no.Asked()[0]),
              "Already exist preset program id 7. This preset program will be replace.\n"
              "Are you sure?");
    EXPECT_EQ(no.Asked()[0].buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(PresetProgramName(m_data, 7), "Old");
    EXPECT_TRUE(os::PathExists(folder + "/extra.txt"));

    ScriptedPrompt yes{Answer::Yes, Answer::Ok};
    EXPECT_EQ(ImportPresetProgram(m_data, replacement, 7, yes), ImportResult::kImported);
    EXPECT_EQ(yes.AskedIds(), (std::vector<int>{155, 154}));
    EXPECT_EQ(PresetProgramName(m_data, 7), "New");
    EXPECT_FALSE(os::PathExists(folder + "/extra.txt"));
}

TEST_F(PresetImportTest, ADamagedFileShowsTheDatabasesReasonAndLeavesNoFolder) {
    std::string damaged = m_env.Root() / "damaged.prg";
    testsupport::WriteFile(damaged, "LUMELLE PROGRAM,1,\r\nPANE,x,%s,\r\n\x01\x02");
    ScriptedPrompt prompt{Answer::Ok};
    EXPECT_EQ(ImportPresetProgram(m_data, damaged, 3, prompt), ImportResult::kFailed);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].title, "Import Program");
    EXPECT_EQ(prompt.Asked()[0].icon, prompt::Icon::Warning);
    std::string reason = prompt::TextOf(prompt.Asked()[0]);
    EXPECT_NE(reason.find("damaged.prg"), std::string::npos) << reason;
    EXPECT_FALSE(os::PathExists(PresetFolder(m_data, 3)));

    // Also when the operator agreed to replace a preset first.
    ScriptedPrompt ok{Answer::Ok};
    // One answer is enough here, since the failed import above left preset 3 free.
    ASSERT_EQ(ImportPresetProgram(m_data, MakeProgram("Kept?"), 3, ok), ImportResult::kImported);
    // Yes goes to the replace question, Ok to the failure message. The earlier program is not
    // brought back: the preset ends up empty.
    ScriptedPrompt yes{Answer::Yes, Answer::Ok};
    EXPECT_EQ(ImportPresetProgram(m_data, damaged, 3, yes), ImportResult::kFailed);
    EXPECT_FALSE(os::PathExists(PresetFolder(m_data, 3)));
    EXPECT_EQ(PresetProgramName(m_data, 3), "");

    // Preset number 0 fails without a message, although the same file raised a warning for preset
    // 3.
    ScriptedPrompt none;
    EXPECT_EQ(ImportPresetProgram(m_data, damaged, 0, none), ImportResult::kFailed);
    EXPECT_TRUE(none.Asked().empty());
}

}  // namespace
