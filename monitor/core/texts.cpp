#include "monitor/core/texts.h"

#include <atomic>

namespace monitor {

namespace {

// Read by the watch thread as well.
std::atomic<Translator> g_translator{nullptr};

}  // namespace

std::string Text(int, const char* english) {
    const Translator translator = g_translator.load();
    return translator && *english ? translator(english) : std::string(english);
}

void SetTranslator(Translator translator) {
    g_translator = translator;
}

}  // namespace monitor
