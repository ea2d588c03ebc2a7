/*
 * Holds the rules behind the distribution dialogs as plain functions: which controls start
 * enabled, which row stands for which input source, and which calendar days can be reached or
 * typed. The two Init functions return control flags and also change the caller's options, so the
 * options are to be shown only after the call. The calendar functions share one range of days;
 * stepping stops at its edges, while typed text outside it is refused. Typed days pass through
 * DayMarks first, so that ParseCalendarDay has only ASCII marks to match.
 */
#include "manager/core/distdialogs.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "manager/core/prompttexts.h"
#include "pluginhost/xmlplugin.h"

namespace marvik {

DistributionControls InitDistribution(DistributionOptions& o, bool pullMode,
                                      const XmlScheduleDialogOptions* plugin) {
    DistributionControls c;
    if (pullMode) {
        // Pull viewers fetch what is waiting: never "now", never woken up.
        o.timing = 1;
        c.nowEnabled = false;
        c.pullText = true;
        c.powerOnEnabled = false;
    }
    // Plug-in options only take controls away. Whatever pull mode has switched off above stays
    // off, so both sets of limits apply together.
    if (plugin) {
        if (plugin->PowerControl == 0) {
            c.powerOnEnabled = false;
            c.powerOffEnabled = false;
        }
        if (plugin->AddMode == 0) {
            c.mergeEnabled = false;
        }
        // Plug-in terminals always receive whole contents.
        o.differenceOnly = 0;
        c.differenceEnabled = false;
    }
    c.contentOptionsShown = o.hideContentOptions == 0;
    // Worked out last because pull mode may have changed the timing above.
    c.dateEnabled = DateControlsEnabled(o.timing);
    return c;
}

InterruptControls InitInterrupt(int& differenceOnly, const XmlInterruptDialogOptions* plugin) {
    InterruptControls c;
    if (plugin) {
        if (plugin->PanelControl == 0) {
            c.panelControlEnabled = false;
        }
        // Clears the caller's value as well as the control; otherwise an earlier choice would stay
        // in force with no way to change it in the dialog.
        differenceOnly = 0;
        c.differenceEnabled = false;
    }
    return c;
}

int64_t InterruptDurationSeconds(int hours, int minutes) {
    // Widened before multiplying, so large hour counts cannot overflow an int. 1 hour 30 minutes
    // give 90 * 60 = 5400.
    return (int64_t(hours) * 60 + minutes) * 60;
}

std::vector<InputSourceEntry> InputSourceEntries(const std::string& inputText,
                                                 const std::string& tvText) {
    std::vector<InputSourceEntry> entries;
    // The row order is a contract with InputSourceIndex and InputSourceAt: rows 0 to 14 are inputs
    // 1 to 15 and row 15 is the TV. Input 3 is thus row 2. Change all three together.
    for (int i = 1; i <= 15; ++i) {
        entries.push_back({inputText + " " + std::to_string(i), i});
    }
    entries.push_back({tvText, kInputSourceTv});
    return entries;
}

int InputSourceIndex(int source) {
    if (source >= 1 && source <= 15) {
        return source - 1;
    }
    return source == kInputSourceTv ? 15 : -1;
}

int InputSourceAt(int index) {
    if (index >= 0 && index < 15) {
        return index + 1;
    }
    // An index without a row, such as -1 for no selection, falls back to input 1, so -1 from
    // InputSourceIndex does not survive a round trip.
    return index == 15 ? kInputSourceTv : 1;
}

os::DateTime FirstCalendarDate() {
    return os::DateTime(2005, 1, 1);
}

os::DateTime LastCalendarDate() {
    // Reaches to the last second, so that any time on the final day still counts as inside the
    // range.
    return os::DateTime(2035, 12, 31, 23, 59, 59);
}

os::DateTime ClampCalendarDate(const os::DateTime& date) {
    if (!date.IsValid() || date < FirstCalendarDate()) {
        return FirstCalendarDate();
    }
    return date > LastCalendarDate() ? LastCalendarDate().Date() : date;
}

// Months are applied before days, on a running month number. 31 January 2023 plus one month gives
// 2023 * 12 + 0 + 1 = 24277, which is year 2023, month 2; the day then drops from 31 to 28.
os::DateTime StepCalendarDay(const os::DateTime& day, int days, int months) {
    const os::DateTime from = ClampCalendarDate(day).Date();
    // Steps past the calendars' years end at their edge anyway.
    const long long lowest = (FirstCalendarDate().Year() - 1) * 12LL;
    const long long highest = (LastCalendarDate().Year() + 1) * 12LL + 11;
    const long long index =
        std::clamp(from.Year() * 12LL + (from.Month() - 1) + months, lowest, highest);
    const int year = int(index / 12);
    const int month = int(index % 12) + 1;
    int d = from.Day();
    // Every month has 28 days, so this ends after three steps at most.
    while (d > 28 && !os::IsValidCivilDate(year, month, d)) {
        --d;
    }
    // The cap keeps the day arithmetic small and is still far wider than the whole calendar range,
    // so it never alters the clamped result.
    const int span = std::clamp(days, -100000, 100000);
    return ClampCalendarDate(os::DateTime(year, month, d).AddDays(span)).Date();
}

namespace {

// The text as one ASCII mark per character: digits as they are (full-width
// ones too), '/' and '-' (full-width too), 'Y', 'M' and 'D' for the Japanese
// year, month and day marks, ' ' for a blank (the ideographic one too) and
// '?' for anything else.
std::string DayMarks(std::string_view text) {
    static const struct {
        std::string_view utf8;
        char mark;
    } kWide[] = {
        {"\xEF\xBC\x8F", '/'},  // U+FF0F FULLWIDTH SOLIDUS
        {"\xEF\xBC\x8D", '-'},  // U+FF0D FULLWIDTH HYPHEN-MINUS
        {"\xE3\x80\x80", ' '},  // U+3000 IDEOGRAPHIC SPACE
        {"\xE5\xB9\xB4", 'Y'},  // 年
        {"\xE6\x9C\x88", 'M'},  // 月
        {"\xE6\x97\xA5", 'D'},  // 日
    };
    std::string marks;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= '0' && c <= '9') || c == '/' || c == '-') {
            marks += char(c);
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t') {
            marks += ' ';
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        // U+FF10..U+FF19, what a Japanese input method types.
        if (rest.size() >= 3 && c == 0xEF && static_cast<unsigned char>(rest[1]) == 0xBC &&
            static_cast<unsigned char>(rest[2]) >= 0x90 &&
            static_cast<unsigned char>(rest[2]) <= 0x99) {
            // The last byte carries the digit: EF BC 93 gives 0x93 - 0x90 = 3.
            marks += char('0' + (static_cast<unsigned char>(rest[2]) - 0x90));
            i += 3;
            continue;
        }
        // Anything unknown advances by one byte, so a three-byte character gives three '?'. One is
        // enough to make ParseCalendarDay refuse the text, since no form contains it.
        char mark = '?';
        size_t length = 1;
        for (const auto& wide : kWide) {
            if (rest.substr(0, wide.utf8.size()) == wide.utf8) {
                mark = wide.mark;
                length = wide.utf8.size();
                break;
            }
        }
        marks += mark;
        i += length;
    }
    return marks;
}

}  // namespace

os::DateTime ParseCalendarDay(std::string_view text) {
    // Numbers (their value and digit count) and the marks between them,
    // blanks dropped.
    struct Part {
        char mark = 0;  // 0 for a number
        int value = 0;
        int digits = 0;
    };
    std::vector<Part> parts;
    const std::string marks = DayMarks(text);
    for (size_t i = 0; i < marks.size(); ++i) {
        const char m = marks[i];
        if (m == ' ') {
            // A blank still ends a number: "20 24/3/5" yields 20 and 24 as separate parts and fits
            // no form.
            continue;
        }
        if (m < '0' || m > '9') {
            parts.push_back({m, 0, 0});
            continue;
        }
        Part number;
        for (; i < marks.size() && marks[i] >= '0' && marks[i] <= '9'; ++i) {
            // Only four digits enter the value, so it cannot overflow, but the count goes on and
            // lets the check below refuse longer numbers.
            if (++number.digits <= 4) {
                number.value = number.value * 10 + (marks[i] - '0');
            }
        }
        // The inner loop stops on the first character after the number; stepping back keeps the
        // outer loop's increment from skipping it.
        --i;
        parts.push_back(number);
    }
    // year a month b day [c]
    static const char* const kForms[] = {"//", "--", "YMD"};
    const auto isForm = [&parts](const char* form) {
        const size_t length = std::char_traits<char>::length(form);
        if (parts.size() != 3 + length) {
            return false;
        }
        for (size_t k = 0; k < parts.size(); ++k) {
            // Numbers sit at even places and marks at odd ones. "2024/3/5" has five parts and fits
            // "//"; the YMD form has a sixth, its closing D at k = 5, read from form[2].
            const char want = k % 2 == 0 ? 0 : form[k / 2];
            if (parts[k].mark != want) {
                return false;
            }
        }
        return true;
    };
    if (std::none_of(std::begin(kForms), std::end(kForms), isForm)) {
        return os::DateTime::Invalid();
    }
    const Part& year = parts[0];
    const Part& month = parts[2];
    const Part& day = parts[4];
    // The year needs exactly four digits, so "24/3/5" is refused rather than given a century.
    if (year.digits != 4 || month.digits > 2 || day.digits > 2 ||
        !os::IsValidCivilDate(year.value, month.value, day.value)) {
        return os::DateTime::Invalid();
    }
    const os::DateTime date(year.value, month.value, day.value);
    if (date < FirstCalendarDate() || date > LastCalendarDate()) {
        return os::DateTime::Invalid();
    }
    return date;
}

prompt::Request NotACalendarDayRequest(const std::string& text) {
    const char* kDay = "%Y/%m/%d";
    return PromptRequestOf(kNotACalendarDayText, {text, FirstCalendarDate().Format(kDay),
                                                  LastCalendarDate().Format(kDay)});
}

}  // namespace marvik
