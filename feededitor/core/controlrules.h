// What the editor's small controls and its preview position dialog decide,
// apart from their windows (feededitor/controls holds the windows):
//
//   - the colour swatch (CColorStatic): what it paints, and when a chosen
//     colour is news for its parent;
//   - the digits-only edit (CFloatingEdit): which typed characters it takes;
//   - the preview position dialog (CGParam, dialog 410): its four integer
//     fields, the range each is corrected to, and what OK stores.
//
//   feed::CGParamForm form;
//   form.Open(settings);                     // texts from the settings
//   form.texts[feed::kPreviewX] = "9000";    // what the user typed
//   form.LeaveField(feed::kPreviewX, prompt);    // range prompt, texts[X] "5000"
//   if (form.Confirm(settings, prompt)) { /* stored; the dialog closes */ }
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "feedshared/feedsettings.h"
#include "shared/prompt.h"

namespace feed {

// A swatch's colour when none is set (all bits of the COLORREF).
inline constexpr ColorRef kNoColor = 0xFFFFFFFF;

enum class SwatchLook {
    kButtonFace,    // disabled, whatever the colour
    kQuestionMark,  // enabled, no colour: white with a centred "?"
    kColor,         // enabled: filled with the colour
};
SwatchLook SwatchLookFor(bool enabled, ColorRef color);

// Takes the colour chosen in the colour chooser into `shown`; true when it
// differs from the one shown before (only then is the parent told).
bool TakePickedColor(ColorRef& shown, ColorRef chosen);

// Backspace (8) and the digits 0 to 9; every other character is refused
// with a beep.
bool IsDigitEditChar(int character);

// The four fields of the preview position dialog, in exchange order.
enum PreviewField { kPreviewX = 0, kPreviewY, kPreviewWidth, kPreviewHeight };
inline constexpr int kPreviewFieldCount = 4;
// Characters each field takes.
inline constexpr int kPreviewFieldMaxLength = 7;

struct PreviewRange {
    int lower;
    int upper;
};
// X and Y: -5000 to 5000; width and height: 0 to 5000.
PreviewRange PreviewFieldRange(PreviewField field);

// The framework's integer prompts (0xF110 and 0xF112), with the exclamation
// icon.
prompt::Request IntegerPrompt();
prompt::Request IntegerRangePrompt(int lower, int upper);

// Reads a field as the dialog's integer exchange does: an optional sign and
// decimal digits, blanks around them allowed, nothing else.
bool ParseDialogInteger(std::string_view text, int& value);

// The dialog's state: what its four fields show and the integers last
// exchanged with them.
struct CGParamForm {
    std::array<std::string, kPreviewFieldCount> texts;
    std::array<int, kPreviewFieldCount> values{0, 0, 500, 600};

    // The integers 0, 0, 500, 600; the fields show the preview settings.
    void Open(const FeedSettings& s);
    // A field lost the focus: every field is read (a field without an
    // integer prompts and keeps it and the later ones at their last values),
    // the field left is corrected into its range (range prompt), and all
    // four fields show the integers again.
    void LeaveField(PreviewField field, prompt::Prompt& prompt);
    // OK: false (after the integer prompt, nothing stored) while a field
    // holds no integer; else every value corrected into its range in field
    // order, and the four texts then shown stored into the settings.
    bool Confirm(FeedSettings& s, prompt::Prompt& prompt);

private:
    // Reads the fields into the values up to the first that holds no
    // integer, which prompts; false then.
    bool ReadFields(prompt::Prompt& prompt);
    void CorrectIntoRange(PreviewField field, prompt::Prompt& prompt);
    void ShowValues();
};

}  // namespace feed
