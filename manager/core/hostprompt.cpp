/*
 * Turns a plug-in's message-box call into a question for the registered prompt, and the reply back
 * into a message-box id. LumelleHostPrompt hands the call to AskForPlugin, which builds the
 * request with PluginQuestion, asks the prompt and maps its reply with PluginAnswer. A call from
 * another thread than the registering one, or with no prompt set, is logged and answered at once.
 */
#include "manager/core/hostprompt.h"

#include <mutex>
#include <thread>

#include "plugin/pluginapi.h"
#include "shared/dailylog.h"

namespace marvik {

namespace {

// Windows message-box values beside the ones the plug-in header names.
constexpr unsigned kButtonsMask = 0x0Fu;
constexpr unsigned kOkCancel = 0x1u;
constexpr unsigned kYesNoCancel = 0x3u;
constexpr unsigned kIconMask = 0xF0u;
constexpr unsigned kIconError = 0x10u;
constexpr unsigned kIconQuestion = 0x20u;
constexpr int kIdCancel = 2;

// Guards the pointer and the thread id as a pair, so a reader cannot see a new prompt with the old
// thread.
std::mutex g_mutex;
prompt::Prompt* g_prompt = nullptr;
std::thread::id g_promptThread;

}  // namespace

void SetPluginPrompt(prompt::Prompt* prompt) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_prompt = prompt;
    g_promptThread = std::this_thread::get_id();
}

prompt::Request PluginQuestion(unsigned style, const char* title, const char* text) {
    prompt::Request request;
    request.text = "%s";
    request.args = {text ? text : ""};
    request.title = title ? title : "";
    // The low four bits pick the buttons and the next four the icon: 0x23 gives 0x3,
    // Yes/No/Cancel, and 0x20, the question icon. Values without a case fall back to OK and the
    // information icon.
    switch (style & kButtonsMask) {
        case kOkCancel:
            request.buttons = prompt::Buttons::OkCancel;
            break;
        case kYesNoCancel:
            request.buttons = prompt::Buttons::YesNoCancel;
            break;
        case PLUGIN_MB_YESNO:
            request.buttons = prompt::Buttons::YesNo;
            break;
        default:
            request.buttons = prompt::Buttons::Ok;
            break;
    }
    switch (style & kIconMask) {
        case kIconError:
            request.icon = prompt::Icon::Error;
            break;
        case kIconQuestion:
            request.icon = prompt::Icon::Question;
            break;
        case PLUGIN_MB_ICONEXCLAMATION:
            request.icon = prompt::Icon::Warning;
            break;
        default:
            request.icon = prompt::Icon::Information;
            break;
    }
    return request;
}

int PluginAnswer(prompt::Answer answer) {
    switch (answer) {
        case prompt::Answer::Ok:
            return PLUGIN_IDOK;
        case prompt::Answer::Yes:
            return PLUGIN_IDYES;
        case prompt::Answer::No:
            return PLUGIN_IDNO;
        case prompt::Answer::Cancel:
            break;
    }
    return kIdCancel;
}

int AskForPlugin(unsigned style, const char* title, const char* text) {
    prompt::Prompt* target = nullptr;
    {
        // The lock covers only this look-up; held during Ask, it would block SetPluginPrompt for
        // as long as the question is open.
        std::lock_guard<std::mutex> lock(g_mutex);
        // Windows are asked on their own thread only.
        if (g_prompt && g_promptThread == std::this_thread::get_id()) {
            target = g_prompt;
        }
    }
    const prompt::Request request = PluginQuestion(style, title, text);
    if (!target) {
        theLog().Error(
            "[LumelleHostPrompt] no prompt on this thread; answered as a host without "
            "one: " +
            request.title);
        // Both button sets that contain Yes are answered Yes, the rest OK.
        const bool yesNo = request.buttons == prompt::Buttons::YesNo ||
                           request.buttons == prompt::Buttons::YesNoCancel;
        return yesNo ? PLUGIN_IDYES : PLUGIN_IDOK;
    }
    return PluginAnswer(target->Ask(request));
}

}  // namespace marvik

extern "C" PLUGIN_EXPORT int LumelleHostPrompt(unsigned int style, const char* title,
                                               const char* text) {
    return marvik::AskForPlugin(style, title, text);
}
