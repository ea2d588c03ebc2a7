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

}  // namespace monitor
