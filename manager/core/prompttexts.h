// The messages the manager puts before the operator through its prompt, by
// string number: the English text (the key of the Japanese catalog), the
// buttons and the icon. Code asks them through PromptRequest, so the
// catalog check over this table covers each of them. The option pages
// (options::MessageRequest) and the time chart (timechart::EnglishText)
// keep tables of their own.
#pragma once

#include <string>
#include <vector>

#include "shared/prompt.h"

namespace marvik {

struct PromptText {
    int id;
    const char* text;
    prompt::Buttons buttons;
    prompt::Icon icon;
};

// Every message of the table, in string-number order; the few without a
// number (0) come last.
const std::vector<PromptText>& PromptTexts();

// The request of message `id`, with its arguments; an unknown number gives
// an empty text.
prompt::Request PromptRequest(int id, std::vector<std::string> args = {});

// The messages that have no string number.
// The distribution store refused at start-up (%s: its file): damaged, not
// opened, or locked by another program.
inline constexpr const char* kStoreDamagedText =
    "The distribution store is damaged and cannot be used; the manager ends.\n%s\n\n"
    "The file is left as it is for inspection, and the log names what is wrong. Restore it "
    "from a backup, or move it aside to start with an empty store.";
inline constexpr const char* kStoreFailedText =
    "The distribution store cannot be opened; the manager ends.\n%s\n\nThe log says why.";
inline constexpr const char* kStoreBusyText =
    "The distribution store is locked by another program and cannot be opened now; the manager "
    "ends.\n%s\n\nThe store is not damaged. Start the manager again when that program has "
    "finished with it.";
inline constexpr const char* kLargePackageText =
    "Total size of the data you send is larger than 2GB.\n"
    "If the version of KOVA Viewer is 4.2 or before, this distribution will fail.\n"
    "Do you want to continue?";
inline constexpr const char* kMaybeLargePackageText =
    "Total size of the data you send might be larger than 2GB.\n"
    "In that case, if the version of KOVA Viewer is 4.2 or before, this distribution will "
    "fail.\n"
    "Do you want to continue?";
inline constexpr const char* kDistributionCanceledText = "Distribution has been canceled.";
// A number typed outside its field's range (the lowest and highest).
inline constexpr const char* kIntegerRangeText = "Please enter an integer between %d and %d.";
// A date field's text that is no day it can book (the text, then the first
// and the last day of the range).
inline constexpr const char* kNotACalendarDayText = "\"%s\" is not a date from %s to %s.";

// The request of one of the texts without a number.
prompt::Request PromptRequestOf(const char* text, std::vector<std::string> args = {});

// A text the core fills in itself (a caption with a plug-in's name, a
// default panel name) is translated first, by the window layer's
// translator; without one the English stays.
using TextTranslator = std::string (*)(const char* english);
void SetTextTranslator(TextTranslator translator);
std::string TranslateText(const char* english);

}  // namespace marvik
