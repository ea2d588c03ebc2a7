// The status monitor's texts, each written with its string number and its
// English text. The English text is the key of the program's Japanese
// catalog: the program installs the translator (wx's catalog lookup), the
// core alone answers in English.
#pragma once

#include <string>

namespace monitor {

// The text in the program's language; id names the string for the reader.
std::string Text(int id, const char* english);

using Translator = std::string (*)(const char* english);
// Installs the catalog lookup; null restores English.
void SetTranslator(Translator translator);

// A text of the communication DLL (the last error of a failed call, a power
// command's result) in the program's language when it is one of the DLL's
// known forms: its words translate, the parts it fills in (a file, a host, a
// number, the system's own reason) stay as they are, and a part that is
// itself one of the forms (a failed transfer's short reason, say)
// translates too. Any other text as it is.
std::string CommunicationText(const char* text);

}  // namespace monitor
