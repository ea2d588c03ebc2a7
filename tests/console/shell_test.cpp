/*
 * Drives the console's command loop inside the test process and compares its output with literal
 * text or with the program's own text tables. Session runs a whole input through RunConsole,
 * checks and strips the banner and returns the rest, while other tests hand Capture or Command a
 * single step. The language follows LANG, so a test that needs a certain one sets it before the
 * console runs. The last test needs no console: it puts a script in the place of the desktop's
 * opener.
 */
#include <sys/stat.h>

#include <cstdlib>

#include "console/texts.h"
#include "endpoint/fake_program.h"
#include "lumelle_version.h"
#include "os/peer_windows.h"
#include "tests/console/consoletest.h"

namespace {

using consoletest::ConsoleTest;
namespace texts = console::texts;

// The closing empty line belongs to the banner, so what is left after cutting it begins at the
// first prompt.
const std::string kBanner =
    std::string(":::: Kolta Orvanta Pro WEB Server Maintenance Utility (Ver.") +
    LUMELLE_VERSION_TEXT + ") ::::\n(Please enter 'help' to show the list of commands.)\n\n";

// Joins the English texts in the order given with nothing between them, so line ends must come
// from the texts themselves.
std::string English(std::initializer_list<const console::Text*> list) {
    std::string text;
    for (const console::Text* t : list) {
        text += t->en;
    }
    return text;
}

// The order here is the order of printing: a line moved in the help has to move here too.
const std::string kHelp =
    English({&texts::kHelpTitle, &texts::kHelpHint, &texts::kHelpImportPanels,
             &texts::kHelpImportPanelsText, &texts::kHelpSaveServer, &texts::kHelpSaveServerText,
             &texts::kHelpSaveTenant, &texts::kHelpSaveTenantText, &texts::kHelpSaveAll,
             &texts::kHelpSaveAllText, &texts::kHelpSavedPasswords, &texts::kHelpEnd});

class ShellTest : public ConsoleTest {
protected:
    // A whole session; the banner is checked and left out of the result.
    std::string Session(const std::string& input) {
        // RunConsole reports success as 0; the lambda turns that into the true that m_result is
        // checked for.
        std::string out =
            Capture(input, [](console::Console& c) { return console::RunConsole(c) == 0; });
        EXPECT_TRUE(m_result);
        // ASSERT_ macros cannot stand in a function that returns a value, so a wrong banner is
        // recorded and the session goes on to the caller's comparison.
        EXPECT_EQ(out.substr(0, kBanner.size()), kBanner);
        // substr throws when its start lies past the end; the min turns output shorter than the
        // banner into an empty result.
        return out.substr(std::min(out.size(), kBanner.size()));
    }
};

TEST_F(ShellTest, CommandsAreFoundWithoutRegardToCaseAndByTheirShortForms) {
    const std::string invalid = "Invalid command.\n";
    const std::string serverText =
        English({&texts::kSaveServerText, &texts::kSpecifyFolder, &texts::kSaveServerExample});
    const std::string tenantText = English(
        {&texts::kSaveTenantText, &texts::kSpecifyTenantAndFolder, &texts::kSaveTenantExample,
         &texts::kSaveTenantNote, &texts::kSaveTenantAllExample});
    const std::string importText =
        English({&texts::kImportText, &texts::kImportSpecifyTenant, &texts::kImportExample1,
                 &texts::kImportExample2, &texts::kImportNote});
    // The command name ends at a space but not at a tab: "help\tme" is looked up whole and
    // refused, while "HELP with arguments" still finds help. save_all is known by its full name
    // only, so save_a is refused.
    const struct {
        const char* input;
        std::string output;
    } cases[] = {
        {"hElP\n", kHelp},
        {"HELP with arguments\n", kHelp},
        {"\n", invalid},
        {"  \t  \n", invalid},
        {"helpme\n", invalid},
        {"help\tme\n", invalid},
        {"save_s\n", serverText},
        {"SAVE_SERVERINFO   \n", serverText},
        {"Save_T\n", tenantText},
        {"save_tenantinfo\n", tenantText},
        {"import_p\n", importText},
        {"IMPORT_PANELS\n", importText},
        {"save_all\n",
         English({&texts::kSaveAllText, &texts::kSpecifyFolder, &texts::kSaveAllExample})},
        {"export_t group1 /tmp\n",
         English({&texts::kExportTenant1, &texts::kExportTenant2, &texts::kExportTenant3})},
        {"Import_T\n",
         English({&texts::kImportTenant1, &texts::kImportTenant2, &texts::kImportTenant3})},
        {"save_a\n", invalid},
        // Ctrl-D ends the prompt (help says so); these are no commands.
        {"exit\n", invalid},
        {"quit\n", invalid},
    };
    for (const auto& c : cases) {
        // Each row is a session of its own: prompt, output, an empty line, then the prompt at
        // which the input ends. For "\n" that makes "> Invalid command.\n\n> ".
        EXPECT_EQ(Session(c.input), "> " + c.output + "\n> ") << c.input;
    }
}

// Compared with literals on purpose: the other tests take their expected text from the same table,
// so they would still pass if an escape were lost there.
TEST_F(ShellTest, TheExamplePathsKeepTheirBackslashes) {
    EXPECT_STREQ(texts::kSaveServerExample.en, " (Ex) save_serverinfo c:\\temp\\save\\\n");
    EXPECT_STREQ(texts::kExportTenant3.ja, " (例)export_g group1 c:\\temp\\data\\\n");
}

TEST_F(ShellTest, ALongLineIsOneCommandTakenFromItsFirst1023Bytes) {
    // The tail of a long line is not read as the next command.
    EXPECT_EQ(Session("help" + std::string(1100, ' ') + "save_all\n"), "> " + kHelp + "\n> ");
    // 1019 blanks and "help" fill exactly 1023 bytes, so save_all is cut off. Were it kept, the
    // word would be "helpsave_all" and the command invalid.
    EXPECT_EQ(Session(std::string(1019, ' ') + "help" + "save_all\n"), "> " + kHelp + "\n> ");
    // One blank more pushes the "p" to byte 1024, and the remaining "hel" is no command.
    EXPECT_EQ(Session(std::string(1020, ' ') + "help\n"), "> Invalid command.\n\n> ");
}

TEST_F(ShellTest, TheEndOfInputEndsTheProgramAtThePromptAndAtAQuestion) {
    // A last line without a line end still counts as a command; the prompt after it meets the end
    // of input.
    EXPECT_EQ(Session("help"), "> " + kHelp + "\n> ");
    EXPECT_EQ(Session(""), "> ");
    // The question is asked once, then the input ends: no endless repeat.
    EXPECT_EQ(Session("save_s " + m_target.Path() + "\nmaybe\n"),
              "> Files will be exported into '" + m_target.Path() +
                  "'.\nDo you want to export? (y/n)Do you want to export? (y/n)");
}

TEST_F(ShellTest, ArgumentsReachTheCommandWithoutTheirBlanks) {
    const struct {
        const char* line;
        const char* word;
        const char* args;
    } cases[] = {
        {"save_s    /a b  ", "save_s", "/a b"},          {"  help  ", "help", ""}, {"", "", ""},
        {"\t save_t \t id   /x\r", "save_t", "id   /x"}, {"a\tb c", "a\tb", "c"},
    };
    // Blanks around the line go, tabs and the carriage return included, but blanks inside the
    // arguments stay: "\t save_t \t id   /x\r" gives "save_t" and "id   /x".
    for (const auto& c : cases) {
        std::string word, args;
        console::SplitCommand(c.line, word, args);
        EXPECT_EQ(word, c.word) << c.line;
        EXPECT_EQ(args, c.args) << c.line;
    }
}

TEST_F(ShellTest, AnswersAreYOrNInEitherCaseAndAnythingElseAsksAgain) {
    const struct {
        const char* input;
        console::Answer answer;
        int asked;
    } cases[] = {
        {"y\n", console::Answer::kYes, 1},
        {" Y \n", console::Answer::kYes, 1},
        {"n\n", console::Answer::kNo, 1},
        {"N\r\n", console::Answer::kNo, 1},
        {"yes\nno\n\nN\n", console::Answer::kNo, 4},
        {"yes\n", console::Answer::kEndOfInput, 2},
    };
    // "yes\nno\n\nN\n" asks four times, since whole words and an empty line are no answers.
    // "yes\n" asks twice: the second question meets the end of input, which is reported as an
    // outcome of its own and not as a no.
    for (const auto& c : cases) {
        console::Answer answer{};
        std::string out = Capture(c.input, [&](console::Console& con) {
            answer = console::AskYesNo(con, "Q?");
            return true;
        });
        EXPECT_EQ(answer, c.answer) << c.input;
        std::string expected;
        for (int i = 0; i < c.asked; ++i) {
            expected += "Q?";
        }
        EXPECT_EQ(out, expected) << c.input;
    }
}

TEST_F(ShellTest, TextsAreJapaneseUnderAJapaneseLocale) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    std::string out =
        Capture("HELP\n\n", [](console::Console& c) { return console::RunConsole(c) == 0; });
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(out.rfind(":::: Lumelle Pro WEBサーバー版 メンテナンスユーティリティ (Ver.", 0), 0u)
        << out;
    EXPECT_NE(out.find("> ::: コマンド一覧 :::\n(引数なしでコマンドの説明を表示)\n\n"),
              std::string::npos);
    EXPECT_NE(out.find("> 不正なコマンドです。\n\n> "), std::string::npos);
}

TEST_F(ShellTest, ABusyHttpServerOrFerrowRefusesTheCommands) {
    const std::string t = m_target.Path();
    // A refused import prints a second text after the reason, a refused export only the reason.
    const struct {
        os::PeerWindow window;
        bool japanese;
        std::string line;
        std::string output;
    } cases[] = {
        {os::kStrataWindow, false, "save_s " + t, texts::kBusyHttpServer.en},
        {os::kStrataWindow, true, "save_all " + t, texts::kBusyHttpServer.ja},
        {os::kStrataWindow, true, "import_p shop1",
         std::string(texts::kBusyHttpServerImport.ja) + texts::kImportFailed.ja},
        {os::kFerrowWindow, false, "save_t * " + t, texts::kBusyFerrow.en},
        {os::kFerrowWindow, false, "import_panels shop1 /x",
         std::string(texts::kBusyFerrowImport.en) + texts::kImportFailed.en},
        {os::kFerrowWindow, true, "import_panels shop1 /x",
         std::string(texts::kBusyFerrowImport.ja) + texts::kImportFailed.ja},
    };
    AddTenant("shop1", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        setenv("LANG", c.japanese ? "ja_JP.UTF-8" : "C.UTF-8", 1);
        // Made anew inside the loop, so that a row meets only its own window and none is left for
        // the checks after the loop.
        fakes::FakeProgram program;
        ASSERT_TRUE(
            program.Start(c.window.className, c.japanese ? c.window.japanese : c.window.english));
        EXPECT_EQ(Command(c.line), c.output) << c.line;
    }
    // Without them, or with a window of their class whose caption is the
    // other language's, the commands go on (to their question).
    setenv("LANG", "C.UTF-8", 1);
    const std::string goesOn =
        "Files will be exported into '" + t + "'.\nDo you want to export? (y/n)";
    // The "n" stops the command at its question. The answer is not echoed into the captured
    // output, so the text ends with the question.
    EXPECT_EQ(Command("save_s " + t, "n\n"), goesOn);
    for (const os::PeerWindow& window : {os::kStrataWindow, os::kFerrowWindow}) {
        fakes::FakeProgram program;
        ASSERT_TRUE(program.Start(window.className, window.japanese));
        EXPECT_EQ(Command("save_s " + t, "n\n"), goesOn) << window.className;
    }
}

// The desktop's opener, stood in for by a script on PATH, or missing: what it
// tells once it has ended, nothing when it opened the folder.
TEST(OpenFolder, TheOpenersOutcomeComesBackOnceItEnds) {
    testsupport::TempFolder bin;
    testsupport::ScopedVariable path("PATH", bin.Path().c_str());
    const std::string folder = bin.Path();
    // PATH names only the empty folder, so no opener installed on the machine can be found. This
    // has to come before the loop, which writes one there.
    EXPECT_EQ(console::OpenFolderWithDesktop(folder).reason, "Not installed: %s");
    const struct {
        int exitCode;
        std::string reason;
        std::string subject;
    } cases[] = {
        {0, "", ""},
        {3, "No program to open it is installed: %s", folder},
    };
    const std::string opener = bin / "xdg-open";
    for (const auto& c : cases) {
        // The script names its shell by full path and uses only the built-in exit, so it runs
        // although PATH holds nothing else.
        testsupport::WriteFile(opener, "#!/bin/sh\nexit " + std::to_string(c.exitCode) + "\n");
        ::chmod(opener.c_str(), 0755);
        const console::OpenFailure told = console::OpenFolderWithDesktop(folder);
        // The reason keeps its %s unfilled, and the folder to put there comes separately as the
        // subject. Both are empty on success.
        EXPECT_EQ(told.reason, c.reason) << c.exitCode;
        EXPECT_EQ(told.subject, c.subject) << c.exitCode;
    }
}

}  // namespace
