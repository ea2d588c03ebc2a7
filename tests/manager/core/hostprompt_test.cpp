// The operator's questions of plug-ins: a plug-in the manager loads finds
// LumelleHostPrompt as plug-ins look it up, and the question reaches the
// manager's prompt with its buttons, icon, title and text.
#include <gtest/gtest.h>

#include <thread>

#include "manager/core/hostprompt.h"
#include "manager/core/marvikdocmodel.h"
#include "plugin/pluginapi.h"
#include "tests/fakes/plugins/plugin_folders.h"
#include "tests/support/scriptedprompt.h"

namespace {

using prompt::Answer;
using prompt::Buttons;
using prompt::Icon;

// Base for the tests below. GoogleTest builds a new fixture object for each test, so the scripted
// prompt starts with no questions recorded.
class PluginPrompt : public ::testing::Test {
protected:
    // The destructor body runs before the member prompt is destroyed, so the registered pointer is
    // taken back while it still points to a live object and no later test inherits it.
    ~PluginPrompt() override { marvik::SetPluginPrompt(nullptr); }
    testsupport::ScriptedPrompt prompt;
};

TEST_F(PluginPrompt, StylesAndAnswersKeepTheirMessageBoxValues) {
    struct Case {
        unsigned style;
        Buttons buttons;
        Icon icon;
    };
    // Buttons and icon are read from separate parts of the style: 0x3 | 0x20 gives YesNoCancel
    // with Question. A style without icon bits gets Information, the same as 0x40, and the modal,
    // topmost and foreground bits must change neither result.
    const Case cases[] = {
        {PLUGIN_MB_OK, Buttons::Ok, Icon::Information},
        {PLUGIN_MB_YESNO | PLUGIN_MB_ICONEXCLAMATION | PLUGIN_MB_TASKMODAL | PLUGIN_MB_TOPMOST,
         Buttons::YesNo, Icon::Warning},
        {0x1 | 0x10, Buttons::OkCancel, Icon::Error},
        {0x3 | 0x20, Buttons::YesNoCancel, Icon::Question},
        {0x40 | PLUGIN_MB_SETFOREGROUND, Buttons::Ok, Icon::Information},
    };
    for (const Case& c : cases) {
        const prompt::Request r = marvik::PluginQuestion(c.style, "Title", "Text");
        EXPECT_EQ(r.buttons, c.buttons) << std::hex << c.style;
        EXPECT_EQ(r.icon, c.icon) << std::hex << c.style;
    }
    EXPECT_EQ(marvik::PluginAnswer(Answer::Ok), PLUGIN_IDOK);
    EXPECT_EQ(marvik::PluginAnswer(Answer::Yes), PLUGIN_IDYES);
    EXPECT_EQ(marvik::PluginAnswer(Answer::No), PLUGIN_IDNO);
    EXPECT_EQ(marvik::PluginAnswer(Answer::Cancel), 2);

    // The plug-in's text is shown as it is; null texts are empty.
    EXPECT_EQ(prompt::TextOf(marvik::PluginQuestion(0, "T", "100%s %d done")), "100%s %d done");
    const prompt::Request empty = marvik::PluginQuestion(0, nullptr, nullptr);
    EXPECT_EQ(prompt::TextOf(empty), "");
    EXPECT_EQ(empty.title, "");
}

TEST_F(PluginPrompt, APluginLoadedByTheManagerAsksThroughTheManagersPrompt) {
    PluginProgramFolder program;
    const std::string folder =
        program.AddXml("Asker", PluginProgramFolder::BasicInfo("ASKER"), "ask=Stop at 100%?\n");
    CMarvikDocModel model;
    model.SetDataFolder(program.DataFolder());
    // Model and plug-in side share one scripted prompt, so the single question counted below also
    // shows that loading the plug-ins asked nothing of its own.
    model.SetPrompt(&prompt);
    prompt.Push(Answer::No);
    marvik::SetPluginPrompt(&prompt);
    ASSERT_TRUE(model.LoadPlugins());

    // The fake plug-in writes down the number it got back: the pushed No must arrive as 7.
    EXPECT_NE(PluginProgramFolder::Calls(folder).find("Asked 7\n"), std::string::npos)
        << PluginProgramFolder::Calls(folder);
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].title, "Fake");
    EXPECT_EQ(prompt::TextOf(prompt.Asked()[0]), "Stop at 100%?");
    EXPECT_EQ(prompt.Asked()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(prompt.Asked()[0].icon, Icon::Warning);
}

TEST_F(PluginPrompt, WithoutAPromptOnTheCallingThreadItAnswersAsAHostWithoutOne) {
    marvik::SetPluginPrompt(&prompt);
    int answer = 0;
    // The prompt is registered from the test's thread, so a question from another thread must not
    // reach it; a Yes/No style then answers Yes. The join comes before answer is read.
    std::thread worker([&] { answer = LumelleHostPrompt(PLUGIN_MB_YESNO, "Fake", "Go on?"); });
    worker.join();
    EXPECT_EQ(answer, PLUGIN_IDYES);
    EXPECT_TRUE(prompt.Asked().empty());

    // With the prompt taken back, the registering thread gets a default answer as well, here OK
    // for an OK style.
    marvik::SetPluginPrompt(nullptr);
    EXPECT_EQ(LumelleHostPrompt(PLUGIN_MB_OK, "Fake", "Note"), PLUGIN_IDOK);
    EXPECT_TRUE(prompt.Asked().empty());
}

}  // namespace
