/*
 * Decides what small controls and a four-field integer dialog do, without touching a window.
 * CGParamForm carries the dialog's state as texts and integers side by side: ReadFields turns
 * texts into integers, CorrectIntoRange clamps one with a prompt, and ShowValues writes the
 * integers back over the texts. LeaveField and Confirm work through those steps in that order, and
 * only Confirm writes to the settings.
 */
#include "feededitor/core/controlrules.h"

#include <charconv>

#include "os/text.h"

namespace feed {

SwatchLook SwatchLookFor(bool enabled, ColorRef color) {
    if (!enabled) {
        return SwatchLook::kButtonFace;
    }
    return color == kNoColor ? SwatchLook::kQuestionMark : SwatchLook::kColor;
}

bool TakePickedColor(ColorRef& shown, ColorRef chosen) {
    const bool changed = chosen != shown;
    shown = chosen;
    return changed;
}

bool IsDigitEditChar(int character) {
    return character == 8 || (character >= '0' && character <= '9');
}

PreviewRange PreviewFieldRange(PreviewField field) {
    if (field == kPreviewX || field == kPreviewY) {
        return {-5000, 5000};
    }
    return {0, 5000};
}

prompt::Request IntegerPrompt() {
    prompt::Request r{0xF110, "Please enter an integer.", {}};
    r.icon = prompt::Icon::Warning;
    return r;
}

prompt::Request IntegerRangePrompt(int lower, int upper) {
    prompt::Request r{0xF112,
                      "Please enter an integer between %1 and %2.",
                      {std::to_string(lower), std::to_string(upper)}};
    r.icon = prompt::Icon::Warning;
    return r;
}

bool ParseDialogInteger(std::string_view text, int& value) {
    text = os::TrimBlanks(text);
    // from_chars reads a minus sign but no plus, so one leading plus is stripped by hand. A minus
    // after it is refused, or "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    if (text.empty()) {
        return false;
    }
    int parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Both tests are needed: "12a" parses as 12 but stops before the end, and "99999999999" is out
    // of range. value is written only on success, which lets ReadFields keep the last integer.
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = parsed;
    return true;
}

void CGParamForm::Open(const FeedSettings& s) {
    values = {0, 0, 500, 600};
    texts = {s.m_strPreviewX, s.m_strPreviewY, s.m_strPreviewWidth, s.m_strPreviewHeight};
}

bool CGParamForm::ReadFields(prompt::Prompt& prompt) {
    for (int i = 0; i < kPreviewFieldCount; ++i) {
        if (!ParseDialogInteger(texts[i], values[i])) {
            prompt.Ask(IntegerPrompt());
            return false;
        }
    }
    return true;
}

// The warning of a value outside the field's range.
static void ShowRangePrompt(prompt::Prompt& prompt, const PreviewRange& range) {
    prompt.Ask(IntegerRangePrompt(range.lower, range.upper));
}

void CGParamForm::CorrectIntoRange(PreviewField field, prompt::Prompt& prompt) {
    const PreviewRange range = PreviewFieldRange(field);
    int& value = values[field];
    if (value < range.lower || value > range.upper) {
        ShowRangePrompt(prompt, range);
        value = value < range.lower ? range.lower : range.upper;
    }
}

void CGParamForm::ShowValues() {
    for (int i = 0; i < kPreviewFieldCount; ++i) {
        texts[i] = std::to_string(values[i]);
    }
}

void CGParamForm::LeaveField(PreviewField field, prompt::Prompt& prompt) {
    // A failed read does not stop the rest: with X "9000" and Y "abc", leaving X prompts for
    // "abc", then corrects 9000 to 5000 with a second prompt, and ShowValues replaces "abc" with
    // the last Y.
    ReadFields(prompt);
    CorrectIntoRange(field, prompt);
    ShowValues();
}

bool CGParamForm::Confirm(FeedSettings& s, prompt::Prompt& prompt) {
    if (!ReadFields(prompt)) {
        return false;
    }
    for (int i = 0; i < kPreviewFieldCount; ++i) {
        CorrectIntoRange(PreviewField(i), prompt);
    }
    // Rewriting the texts first stores plain decimals: "+07" goes into the settings as "7".
    ShowValues();
    s.m_strPreviewX = texts[kPreviewX];
    s.m_strPreviewY = texts[kPreviewY];
    s.m_strPreviewWidth = texts[kPreviewWidth];
    s.m_strPreviewHeight = texts[kPreviewHeight];
    return true;
}

}  // namespace feed
