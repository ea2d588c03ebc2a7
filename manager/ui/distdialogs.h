// The small distribution dialogs: the date of the main view's header
// (CDateDialog), the schedule distribution's date and options
// (CDistributionDialog), the break-in program's start and duration
// (CInterruptDialog) with its panel control (CInterruptPanelControlDialog).
// Each is filled through its members before ShowModal and read after
// wxID_OK; none touches the document.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/generic/calctrlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "shared/prompt.h"

struct XmlScheduleDialogOptions;
struct XmlInterruptDialogOptions;

// Months side by side, one selected day among them. The first month's left
// arrow and the last month's right arrow scroll one month; the keys move the
// selected day (arrows a day or a week, Page Up/Down a month, with Ctrl a
// year, Home/End the month's first and last day) and scroll it into view; a
// day clicked goes to `onDayClicked`. Days stay within the calendars' range.
class CMonthCalendar : public wxPanel {
public:
    CMonthCalendar(wxWindow* parent, int id, int months);
    // Selects the day (kept within the range) and shows its month.
    void SetDate(const wxDateTime& date);
    wxDateTime GetDate() const { return m_selected; }
    int MonthCount() const { return int(m_months.size()); }
    wxGenericCalendarCtrl* Month(int index) const { return m_months[size_t(index)]; }
    // The size of one month at its smallest.
    wxSize MonthSize() const;
    // Moves the selection as the key does; false for other keys.
    bool MoveByKey(const wxKeyEvent& event);

    std::function<void(const wxDateTime& day)> onDayClicked;

private:
    wxSize DoGetBestSize() const override;
    void ShowMonths(const wxDateTime& firstMonth);
    void LayOut();
    wxDateTime Clamped(const wxDateTime& date) const;

    std::vector<wxGenericCalendarCtrl*> m_months;
    wxDateTime m_first, m_last;  // the calendars' range
    wxDateTime m_shown;          // the first month shown, its first day
    wxDateTime m_selected;
    wxColour m_highlightFg, m_highlightBg;
};

// A day picked in a calendar of three months (one for a date field's).
class CDateDialog : public wxDialog {
public:
    explicit CDateDialog(wxWindow* parent, const wxString& caption = wxString(), int months = 3);

    int ShowModal() override;

    wxDateTime m_dtDate;  // in: shown selected; out: the day chosen
    wxString m_strCaption;
    // Return: with 0 answers OK and keeps m_dtDate (the header's dialog),
    // with 1 takes the selected day (a date field's calendar).
    int m_bReturnTakesDay = 0;
    CMonthCalendar* Months() const { return m_calendar; }
    wxGenericCalendarCtrl* Calendar(int month = 0) const { return m_calendar->Month(month); }

private:
    CMonthCalendar* m_calendar = nullptr;
};

// The day of a timed dialog, written as the main view's header writes it
// (year, month, day in the program's language, not the toolkit's locale
// format). The day can be typed in that form (or as "2026/12/16"); Up and
// Down step a day, Page Up and Page Down a month, and the button opens the
// calendar (CDateDialog) to pick another. A typed text that is no day within
// the range stays as it was typed: the dialog refuses it (Confirm) rather
// than book another day.
class CDateField : public wxPanel {
public:
    CDateField(wxWindow* parent, int id, const wxDateTime& date);
    // The day the text shows; invalid when it is no day within the range.
    wxDateTime GetValue() const;
    // Kept within the range.
    void SetValue(const wxDateTime& date);
    void SetRange(const wxDateTime& first, const wxDateTime& last);
    bool GetRange(wxDateTime* first, wxDateTime* last) const;
    // True when the text is a day; otherwise says why through `prompt`
    // (with the dialog's `title`), then selects the text in the focused
    // field, and answers false.
    bool Confirm(prompt::Prompt& prompt, const wxString& title);
    wxTextCtrl* Text() const { return m_text; }
    wxButton* Button() const { return m_button; }

private:
    void Pick();
    void Step(int days, int months);
    wxDateTime Clamped(const wxDateTime& date) const;
    // The typed day, or the last day the field held while the text is none.
    wxDateTime DayOrLast() const;

    wxDateTime m_date;
    wxDateTime m_first, m_last;
    wxTextCtrl* m_text = nullptr;
    wxButton* m_button = nullptr;
};

// The date, hour and 5-minute lists shared by the timed dialogs.
struct TimeControls {
    CDateField* date = nullptr;  // null where only a time is asked
    wxChoice* hours = nullptr;
    wxChoice* minutes = nullptr;
    wxStaticText* colon = nullptr;
    void Enable(bool on);
    int Hour() const;
    int Minute() const;
    // The picked day, or today where the picker has none.
    wxDateTime Date() const;
    // False, after the date field said why, while the field is enabled and
    // its text is no day (CDateField::Confirm); true otherwise.
    bool ConfirmDate(prompt::Prompt& prompt, const wxString& title) const;
};

// Makes the controls in a row added to `into`, the slot of `now` chosen;
// `withDate` false leaves the date picker out.
TimeControls MakeTimeControls(wxWindow* parent, wxSizer* into, const wxDateTime& now,
                              bool withDate = true);

class CDistributionDialog : public wxDialog {
public:
    // `now`: the local time the lists preselect; `prompt` tells why a typed
    // date is refused.
    CDistributionDialog(wxWindow* parent, prompt::Prompt& prompt,
                        const wxDateTime& now = wxDateTime::Now());

    int ShowModal() override;

    int m_bPowerOffAfter = 0;
    int m_bPowerOnBefore = 0;
    int m_nTiming = 0;
    wxDateTime m_dtDate;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_bMerge = 0;
    int m_bDifferenceOnly = 1;
    int m_bHideContentOptions = 0;
    // In: non-null for pull viewers; the xml-kind plug-in's options.
    const void* m_pPullKind = nullptr;
    const XmlScheduleDialogOptions* m_pPlugin = nullptr;

    // Builds the controls' states from the members (ShowModal runs it).
    void Init();
    void OnOK(wxCommandEvent& event);

    wxRadioButton* m_now = nullptr;
    wxRadioButton* m_atDate = nullptr;
    wxCheckBox* m_powerOn = nullptr;
    wxCheckBox* m_powerOff = nullptr;
    wxCheckBox* m_merge = nullptr;
    wxCheckBox* m_difference = nullptr;
    TimeControls m_time;

private:
    void ReadControls();
    wxDateTime m_nowTime;
    prompt::Prompt& m_prompt;
};

class CInterruptDialog : public wxDialog {
public:
    CInterruptDialog(wxWindow* parent, prompt::Prompt& prompt,
                     const wxDateTime& now = wxDateTime::Now());

    int ShowModal() override;

    int m_nHour = 0;
    int m_nMinute = 0;
    int64_t m_nDuration = 0;
    int m_nTiming = 0;
    int m_bPanelControl = 0;
    int m_bDifferenceOnly = 1;
    int m_bPowerOnBefore = 0;
    int m_bInputBefore = 0;
    int m_bPowerOffAfter = 0;
    int m_bInputAfter = 0;
    int m_nInputBefore = 0;
    int m_nInputAfter = 0;
    const XmlInterruptDialogOptions* m_pPlugin = nullptr;

    void Init();
    void OnOK(wxCommandEvent& event);

    wxRadioButton* m_afterDistribution = nullptr;
    wxRadioButton* m_atTime = nullptr;
    TimeControls m_time;  // hour and minute only
    wxChoice* m_durationHours = nullptr;
    wxChoice* m_durationMinutes = nullptr;
    wxCheckBox* m_panelControl = nullptr;
    wxCheckBox* m_difference = nullptr;

private:
    void ApplyTiming();
    prompt::Prompt& m_prompt;
};

class CInterruptPanelControlDialog : public wxDialog {
public:
    explicit CInterruptPanelControlDialog(wxWindow* parent);

    int m_bPowerOnBefore = 0;
    int m_bInputBefore = 0;
    int m_bPowerOffAfter = 0;
    int m_bInputAfter = 0;
    int m_nInputBefore = 1;
    int m_nInputAfter = 1;

    int ShowModal() override;
    void OnOK(wxCommandEvent& event);
    // The dialog on the screen, if any (tests answer it).
    static CInterruptPanelControlDialog* Active() { return s_active; }
    ~CInterruptPanelControlDialog() override;

    wxCheckBox* m_powerOn = nullptr;
    wxCheckBox* m_inputBefore = nullptr;
    wxCheckBox* m_powerOff = nullptr;
    wxCheckBox* m_inputAfter = nullptr;
    wxChoice* m_listBefore = nullptr;
    wxChoice* m_listAfter = nullptr;

private:
    void ApplyChecks();
    static CInterruptPanelControlDialog* s_active;
};
