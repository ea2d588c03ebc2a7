/*
 * Turns a message number, or the English text of a message without one, into a prompt request with
 * the buttons and icon that belong to it. One table holds the messages, and both lookups walk it
 * from the top and copy the matching row into the request together with the caller's arguments. A
 * message that is not in the table still gives a request, so callers get no failure to test for.
 * Translation is a separate step through a replaceable function: the lookups neither call it nor
 * fill in placeholders, and the requests they return carry the English text as stored.
 */
#include "manager/core/prompttexts.h"

#include <cstring>

namespace marvik {

namespace {

using prompt::Buttons;
using prompt::Icon;

// The force-cancel questions: "？" in 595 is a full-width question mark.
// Between "control" and "automatic" in 257 and 258 stands an ideographic
// space, as the messages have always been stored.
const std::vector<PromptText>& Table() {
    // Built on the first call and kept until the program ends, so references to it stay valid.
    // Both lookups stop at the first match, so a new row needs an unused number or, with number 0,
    // a text no other such row has. The literals of 257 and 258 are split after the ideographic
    // space because a hex escape takes in every hex digit that follows: joined, the "a" of
    // "automatic" would be read as part of the last byte. In 595 a backslash follows the escape
    // and ends it, so that literal needs no split.
    static const std::vector<PromptText> table = {
        {127, "Please enter Program Name.", Buttons::Ok, Icon::Warning},
        {129, "Program Name should be less than %d characters.", Buttons::Ok, Icon::Warning},
        {196, "Condition is empty.\r\nPlease enter some condition.", Buttons::Ok, Icon::Warning},
        {251, "Selected panel will be deleted from registration awaiting panel list.\r\nIs it OK?",
         Buttons::YesNo, Icon::Question},
        {254,
         "Viewer ID is not set properly.\nViewer ID must start with \"@\"and specify single byte "
         "alpha-numeric characters between 2 characters and up to 30 characters.",
         Buttons::Ok, Icon::Warning},
        {255,
         "Please do not use double byte characters and following characters.\r\n\r\n\\ / : * ? "
         "\" < > |",
         Buttons::Ok, Icon::Warning},
        {256, "'@' cannot be used in Hostname or IP address.", Buttons::Ok, Icon::Warning},
        {257,
         "The current distribution status of this panel's will be reset once the distribution "
         "method is changed.\n(Status monitoring/control\xE3\x80\x80"
         "automatic update setting will also be disabled.)\n\nThe distribution result is not "
         "guaranteed in case of data is under distribution.\n\nDo you want to change "
         "distribution type?",
         Buttons::OkCancel, Icon::Question},
        {258,
         "The current distribution status of this panel's will be reset once the Viewer ID is "
         "changed.\n(Status monitoring/control\xE3\x80\x80"
         "automatic update setting will also be disabled.)\n\nThe distribution result is not "
         "guaranteed in case of data is under distribution.\n\nDo you want to change Viewer ID?",
         Buttons::OkCancel, Icon::Question},
        {259,
         "The current distribution status of this panel's will be reset once the Hostname or IP "
         "address is changed.\n(Automatic update setting will also be disabled for Status "
         "monitoring/controlling.)\n\nIf you are distributing some data to this panel, the "
         "distribution might fail.\n\nDo you want to change Hostname or IP address?",
         Buttons::OkCancel, Icon::Question},
        {265, "The same Terminal ID is already registered.", Buttons::Ok, Icon::Warning},
        {268, "The same Viewer ID is already registered.", Buttons::Ok, Icon::Warning},
        {510,
         "Package of assigned schedule %s was not able to create.\n"
         "Please check the content of schedule.",
         Buttons::Ok, Icon::Warning},
        {514,
         "Package of assigned program %s was not able to create.\n"
         "Please check the content of schedule.",
         Buttons::Ok, Icon::Warning},
        {595,
         "Cancelation cannot be done.\nDistribution might be in progress or a communication "
         "error occurred with Viewer PC during the distribution.\nDo you want to cancel the "
         "distribution\xEF\xBC\x9F\n\nIn case of cancelation, the distribution result is not "
         "guaranteed.",
         Buttons::OkCancel, Icon::NoIcon},
        {596,
         "Cancelation cannot be done.\nA communication error may have occurred with Viewer PC "
         "during the status monitoring.\nDo you want to cancel the distribution?",
         Buttons::OkCancel, Icon::NoIcon},
        {597,
         "Cancelation cannot be done.\nA communication error may have occurred with Viewer PC "
         "during the status control.\nDo you want to cancel the distribution?",
         Buttons::OkCancel, Icon::NoIcon},
        {598,
         "Cancelation cannot be done.\nA communication error may have occurred with Viewer PC "
         "during retrieving the data.\nDo you want to cancel the distribution?",
         Buttons::OkCancel, Icon::NoIcon},
        {601,
         "There are multiple plugins which have same plugin ID.\nPlugin ID = %s\n\ncannot start.",
         Buttons::Ok, Icon::Error},
        {602,
         "The following plugin is not installed.\n%s\n\nDo you want to delete the panel(s) which "
         "is related to this plugin?",
         Buttons::YesNo, Icon::Warning},
        {603, "This application will be terminated.", Buttons::Ok, Icon::Information},
        {609,
         "In case of getting IP address notification from Viewer PC, or using PULL style "
         "distribution function,\nHTTP Server must be started in management PC.\n\nPlease start "
         "HTTP Server from [Tools]-[Options] menu.",
         Buttons::Ok, Icon::Information},
        {1164, "The hierarchy of this group is too deep.", Buttons::Ok, Icon::Warning},
        {1175, "The selected filter will be deleted. Do you want to delete it?", Buttons::YesNo,
         Icon::Question},
        {5003, "Please specify a group name.", Buttons::Ok, Icon::Warning},
        {5005, "Please specify Panel Name.", Buttons::Ok, Icon::Warning},
        {5006, "Please specify Hostname or IP address.", Buttons::Ok, Icon::Warning},
        {5007, "Please specify FTP user name.", Buttons::Ok, Icon::Warning},
        {5008, "Please specify FTP password.", Buttons::Ok, Icon::Warning},
        {5009, "You should input the correct MAC address to power on the panel PC.", Buttons::Ok,
         Icon::Warning},
        {5010, "Start time and end time are same.", Buttons::Ok, Icon::Warning},
        {5015, "This hostname(IP address) is already registered.", Buttons::Ok, Icon::Warning},
        {5022, "This panel does not exist. This panel might be deleted already.", Buttons::Ok,
         Icon::Warning},
        {5023, "You cannot set the parent group to self.", Buttons::Ok, Icon::Warning},
        {5024, "This group does not exist. This group might be deleted already.", Buttons::Ok,
         Icon::Warning},
        {5025, "The following selected panel will be deleted. Are you sure? \n\n  %s [%s]",
         Buttons::OkCancel, Icon::Question},
        {5026,
         "The following selected group will be deleted. Are you sure? \n\n  %s \n\n(*) The "
         "panels under this group will be also deleted.",
         Buttons::OkCancel, Icon::Question},
        {5027, "You cannot set the child group to parent.", Buttons::Ok, Icon::Warning},
        {0, kLargePackageText, Buttons::YesNo, Icon::Warning},
        {0, kMaybeLargePackageText, Buttons::YesNo, Icon::Warning},
        {0, kDistributionCanceledText, Buttons::Ok, Icon::Information},
        {0, kIntegerRangeText, Buttons::Ok, Icon::Warning},
        {0, kNotACalendarDayText, Buttons::Ok, Icon::Warning},
        {0, kStoreDamagedText, Buttons::Ok, Icon::Error},
        {0, kStoreFailedText, Buttons::Ok, Icon::Error},
        {0, kStoreBusyText, Buttons::Ok, Icon::Error},
    };
    return table;
}

// Copies a row into a request. The arguments travel beside the text and are not counted against
// its placeholders: the caller of 5025 must bring two, that of 5026 one. The id is passed
// separately, though both callers give the row's own number.
prompt::Request RequestFrom(const PromptText& t, int id, std::vector<std::string> args) {
    prompt::Request request{id, t.text, std::move(args)};
    request.buttons = t.buttons;
    request.icon = t.icon;
    return request;
}

// Shared by the whole program and not guarded by a lock; null means that texts stay English.
TextTranslator g_translator = nullptr;

}  // namespace

// Replaces the translator for later calls; null goes back to English. Strings already translated
// do not change.
void SetTextTranslator(TextTranslator translator) {
    g_translator = translator;
}

// The result is a string of its own, so it does not depend on how long `english` lives. Translate
// only after a lookup by text, since PromptRequestOf compares with the English wording.
std::string TranslateText(const char* english) {
    return g_translator ? g_translator(english) : std::string(english);
}

// Gives the whole table for reading, including the rows numbered 0, which can be told apart only
// by their text.
const std::vector<PromptText>& PromptTexts() {
    return Table();
}

// Number 0 is shared by all rows without a number, so it must match none: without the test, asking
// for 0 would return the first of them, the large-package question. Number 0 and unknown numbers
// both reach the end and give a request with the number, the arguments and an empty text, its
// buttons and icon left at the request's defaults.
prompt::Request PromptRequest(int id, std::vector<std::string> args) {
    for (const PromptText& t : Table()) {
        if (t.id == id && id != 0) {
            return RequestFrom(t, id, std::move(args));
        }
    }
    return prompt::Request{id, std::string(), std::move(args)};
}

// Compares contents and not addresses, so an equal copy of the text also matches; one changed
// character or a translated text does not. Rows with a number are skipped even when their text is
// the same, so a numbered message asked for by its text loses its number, buttons and icon. A text
// without a row is still passed on as given, with the request's default buttons and icon. `text`
// must not be null.
prompt::Request PromptRequestOf(const char* text, std::vector<std::string> args) {
    for (const PromptText& t : Table()) {
        if (t.id == 0 && std::strcmp(t.text, text) == 0) {
            return RequestFrom(t, 0, std::move(args));
        }
    }
    return prompt::Request{0, text, std::move(args)};
}

}  // namespace marvik
