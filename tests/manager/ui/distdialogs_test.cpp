// The distribution dialogs and the popups on the screen: the date dialog
// shows three months and answers a day click and not a month change, and
// opens centred on the main window the first time too; the distribution
// date takes the keyboard, and a text that is no day is refused (a message
// box in English and in Japanese) and nothing is booked; Cancel in the
// panel-control dialog keeps the break-in dialog open, the pull-mode
// distribution dialog, the plug-in distribution dialog's time, and a
// message popup near the screen's right edge stays on the screen.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/translation.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/ui/choosers.h"
#include "manager/ui/distdialogs.h"
#include "manager/ui/paneldlgs.h"
#include "manager/ui/plugindialogs.h"
#include "manager/ui/popups.h"
#include "manager/ui/uitexts.h"
#include "pluginhost/xmlplugin.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
#include "shared/gui/wxprompt.h"
#include "tests/support/closetest.h"
#include "tests/support/guisuite.h"
#include "tests/support/guitest.h"
#include "tests/support/scriptedprompt.h"
#include "tests/support/testsupport.h"

namespace {

// Runs `step` once the event loop of the dialog about to open turns.
void WhenOpen(std::function<void()> step) {
    wxTheApp->CallAfter([step] {
        guitest::Pump(200);
        step();
    });
}

// Runs `step` on the dialog of type T once one runs modal (a dialog that a
// key or a click opens).
template <typename T>
void WhenModal(std::function<void(T&)> step, int turns = 400) {
    wxTheApp->CallAfter([step, turns] {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal()) {
                guitest::Pump(200);
                step(*dialog);
                return;
            }
        }
        if (turns == 0) {
            ADD_FAILURE() << "no dialog opened";
            return;
        }
        wxMilliSleep(10);
        WhenModal<T>(step, turns - 1);
    });
}

// A day as the date field shows it: as the header writes it.
std::string Day(int year, int month, int day) {
    return marvik::HeaderDateText(year, month, day).utf8_string();
}

void Press(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// A point of the calendar where the hit test gives `kind`.
bool FindPoint(wxGenericCalendarCtrl* calendar, wxCalendarHitTestResult kind, wxPoint& at,
               wxDateTime* date = nullptr) {
    const wxSize size = calendar->GetClientSize();
    // The month arrows lie in the top row, beside the month's name.
    const bool arrow = kind == wxCAL_HITTEST_INCMONTH || kind == wxCAL_HITTEST_DECMONTH;
    for (int y = 2; y < (arrow ? size.y / 6 : size.y); y += 3) {
        for (int x = 2; x < size.x; x += 3) {
            wxDateTime d;
            if (calendar->HitTest(wxPoint(x, y), &d) == kind) {
                at = wxPoint(x, y);
                if (date) {
                    *date = d;
                }
                return true;
            }
        }
    }
    return false;
}

void Click(wxWindow* window, const wxPoint& at) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(at);
    down.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(at);
    up.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(up);
}

}  // namespace

// The header's date dialog: three months side by side, scrolled one month
// at a time by the outer arrows; a day clicked is the answer, a scroll is
// not.
TEST(DistributionWindows, TheDateDialogShowsThreeMonthsAndClosesOnADay) {
    CDateDialog dialog(nullptr, "Set start date");
    dialog.m_dtDate = wxDateTime(15, wxDateTime::Mar, 2026);
    bool openAfterScroll = false;
    wxDateTime clicked;
    WhenOpen([&] {
        ASSERT_EQ(dialog.Months()->MonthCount(), 3);
        const wxSize one = dialog.Months()->MonthSize();
        EXPECT_GE(dialog.GetSize().x, one.x * 3 + 31);
        const wxRect client(dialog.GetClientSize());
        wxRect before;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            wxGenericCalendarCtrl* month = dialog.Calendar(i);
            EXPECT_TRUE(month->IsShown());
            EXPECT_EQ(int(month->GetDate().GetMonth()), int(wxDateTime::Mar) + i);
            const wxRect r(dialog.ScreenToClient(month->GetScreenPosition()), month->GetSize());
            EXPECT_TRUE(client.Contains(r))
                << r.x << "," << r.y << " " << r.width << "x" << r.height;
            EXPECT_GE(r.width, one.x);
            if (i > 0) {
                EXPECT_GT(r.x, before.GetRight()) << "side by side";
                EXPECT_EQ(r.y, before.y);
            }
            before = r;
        }
        // Only the outer months scroll.
        wxPoint at;
        EXPECT_FALSE(FindPoint(dialog.Calendar(0), wxCAL_HITTEST_INCMONTH, at));
        EXPECT_FALSE(FindPoint(dialog.Calendar(1), wxCAL_HITTEST_DECMONTH, at));
        EXPECT_FALSE(FindPoint(dialog.Calendar(2), wxCAL_HITTEST_DECMONTH, at));
        guitest::SaveScreenshot(&dialog, "marvik-date-dialog");
        ASSERT_TRUE(FindPoint(dialog.Calendar(2), wxCAL_HITTEST_INCMONTH, at));
        Click(dialog.Calendar(2), at);
        guitest::Pump(200);
        openAfterScroll = dialog.IsModal();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(int(dialog.Calendar(i)->GetDate().GetMonth()), int(wxDateTime::Apr) + i);
        }
        EXPECT_TRUE(dialog.Months()->GetDate().IsSameDate(wxDateTime(15, wxDateTime::Mar, 2026)))
            << "a scroll moves no selection";
        ASSERT_TRUE(FindPoint(dialog.Calendar(1), wxCAL_HITTEST_DAY, at, &clicked));
        Click(dialog.Calendar(1), at);
        guitest::Pump(200);
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
        }
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(openAfterScroll);
    EXPECT_EQ(dialog.GetTitle(), "Set start date");
    EXPECT_EQ(clicked.GetMonth(), wxDateTime::May);
    EXPECT_TRUE(dialog.m_dtDate.IsSameDate(clicked));

    // The keys move the selection over the months and scroll it into view;
    // Enter answers OK and keeps the date all the same.
    CDateDialog keep(nullptr);
    keep.m_dtDate = wxDateTime(1, wxDateTime::Jan, 2001);  // before the range: shown clamped
    WhenOpen([&keep] {
        EXPECT_EQ(keep.Calendar()->GetDate().GetYear(), 2005);
        const auto key = [&keep](int code, int month = 0) {
            wxKeyEvent down(wxEVT_KEY_DOWN);
            down.m_keyCode = code;
            keep.Calendar(month)->GetEventHandler()->ProcessEvent(down);
        };
        key(WXK_LEFT);
        key(WXK_PAGEUP);
        EXPECT_TRUE(keep.Months()->GetDate().IsSameDate(wxDateTime(1, wxDateTime::Jan, 2005)));
        for (int i = 0; i < 3; ++i) {
            key(WXK_PAGEDOWN, 1);
        }
        key(WXK_END, 2);
        EXPECT_TRUE(keep.Months()->GetDate().IsSameDate(wxDateTime(30, wxDateTime::Apr, 2005)));
        EXPECT_EQ(keep.Calendar(0)->GetDate().GetMonth(), wxDateTime::Feb) << "scrolled by one";
        EXPECT_TRUE(keep.Calendar(2)->GetDate().IsSameDate(wxDateTime(30, wxDateTime::Apr, 2005)));
        wxKeyEvent enter(wxEVT_CHAR_HOOK);
        enter.m_keyCode = WXK_RETURN;
        keep.GetEventHandler()->ProcessEvent(enter);
        guitest::Pump(100);
        if (keep.IsModal()) {
            keep.EndModal(wxID_CANCEL);
        }
    });
    EXPECT_EQ(keep.ShowModal(), wxID_OK);
    EXPECT_EQ(keep.m_dtDate.GetYear(), 2001);

    // At the range's end the last month shown is December 2035.
    CDateDialog last(nullptr);
    last.m_dtDate = wxDateTime(20, wxDateTime::Dec, 2040);
    WhenOpen([&last] {
        EXPECT_EQ(last.Calendar(0)->GetDate().GetMonth(), wxDateTime::Oct);
        EXPECT_TRUE(last.Calendar(2)->GetDate().IsSameDate(wxDateTime(31, wxDateTime::Dec, 2035)));
        wxPoint at;
        EXPECT_FALSE(FindPoint(last.Calendar(2), wxCAL_HITTEST_INCMONTH, at));
        last.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(last.ShowModal(), wxID_CANCEL);
}

// A keyboard-only operator types the distribution day, steps it with the
// arrow and page keys and picks one in the field's calendar with the
// arrows and Return; every way stays within 2005-01-01 .. 2035-12-31.
TEST(DistributionWindowsWithInput, TheDistributionDateTakesTheKeyboard) {
    testsupport::ScriptedPrompt prompt;
    CDistributionDialog dialog(nullptr, prompt, wxDateTime(16, wxDateTime::Dec, 2026, 10, 0));
    dialog.m_nTiming = 1;
    std::vector<std::string> shown;
    bool calendarOpened = false;
    WhenOpen([&] {
        CDateField* field = dialog.m_time.date;
        ASSERT_TRUE(field->IsEnabled());
        wxTextCtrl* text = field->Text();
        wxUIActionSimulator keys;
        // Without a window manager the keys go to the window under the pointer.
        keys.MouseMove(text->GetScreenRect().GetPosition() + wxPoint(4, 4));
        text->SetFocus();
        guitest::Pump(100);
        const auto press = [&](int key, int modifiers = wxMOD_NONE) {
            keys.Char(key, modifiers);
            guitest::Pump(100);
            shown.push_back(text->GetValue().utf8_string());
        };
        text->SelectAll();
        keys.Text("2027/3/14");
        guitest::Pump(200);
        EXPECT_TRUE(field->GetValue().IsSameDate(wxDateTime(14, wxDateTime::Mar, 2027)));
        press(WXK_UP);
        press(WXK_PAGEUP);
        press(WXK_PAGEUP);
        press(WXK_DOWN);
        press(WXK_PAGEDOWN);
        EXPECT_EQ(shown,
                  (std::vector<std::string>{Day(2027, 3, 15), Day(2027, 4, 15), Day(2027, 5, 15),
                                            Day(2027, 5, 14), Day(2027, 4, 14)}));
        // A day past the range is none the field books: leaving the field
        // keeps it as typed. A day is written as the header writes it.
        text->SelectAll();
        keys.Text("2040/1/1");
        guitest::Pump(100);
        EXPECT_FALSE(field->GetValue().IsValid());
        press(WXK_TAB);
        EXPECT_EQ(shown.back(), "2040/1/1");
        text->SetFocus();
        text->SelectAll();
        keys.Text("2035/12/31");
        press(WXK_TAB);
        EXPECT_EQ(shown.back(), Day(2035, 12, 31));
        EXPECT_TRUE(field->Button()->HasFocus());

        // Space on "..." opens the calendar; the keys move its day and
        // Return takes it.
        WhenModal<CDateDialog>([&](CDateDialog& calendar) {
            calendarOpened = true;
            EXPECT_EQ(calendar.Months()->MonthCount(), 1);
            keys.MouseMove(calendar.GetScreenRect().GetPosition() + wxPoint(20, 40));
            guitest::Pump(100);
            keys.Char(WXK_PAGEUP);
            keys.Char(WXK_LEFT);
            keys.Char(WXK_UP);
            guitest::Pump(200);
            EXPECT_TRUE(
                calendar.Months()->GetDate().IsSameDate(wxDateTime(22, wxDateTime::Nov, 2035)));
            guitest::SaveScreenshot(&calendar, "marvik-distribution-calendar");
            keys.Char(WXK_RETURN);
            guitest::Pump(200);
            if (calendar.IsModal()) {
                calendar.EndModal(wxID_CANCEL);
            }
        });
        press(WXK_SPACE);
        guitest::Pump(200);
        EXPECT_EQ(text->GetValue().utf8_string(), Day(2035, 11, 22));

        // Return in the field answers the dialog with the day typed.
        keys.MouseMove(text->GetScreenRect().GetPosition() + wxPoint(4, 4));
        text->SetFocus();
        guitest::Pump(100);
        text->SelectAll();
        keys.Text("2005/1/15");
        press(WXK_PAGEDOWN);
        EXPECT_EQ(shown.back(), Day(2005, 1, 1)) << "not before the range";
        press(WXK_UP);
        // The default button answers a moment after the key, as GTK
        // activates it.
        keys.Char(WXK_RETURN);
        guitest::PumpUntil([&dialog] { return !dialog.IsModal(); }, 3000);
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
        }
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(calendarOpened);
    EXPECT_EQ(dialog.m_nTiming, 1);
    EXPECT_TRUE(dialog.m_dtDate.IsSameDate(wxDateTime(2, wxDateTime::Jan, 2005)));
}

namespace {

// The four texts that the date field once booked as another day: the last
// day of February, a two-digit year, a letter O for a zero, a day past the
// range.
const char* const kNoDays[] = {"2026/2/30", "26/12/16", "2026/12/3O", "2036/1/5"};

// Each text that is no day, then Return in the field: the dialog stays
// open, says why, and keeps the text as typed, selected in the focused
// field; a day typed then is booked. `name` names the screenshot.
void RefuseEachTextThenBookADay(wxDialog& dialog, CDateField& field,
                                testsupport::ScriptedPrompt& prompt, const std::string& name) {
    wxTextCtrl* text = field.Text();
    wxUIActionSimulator keys;
    keys.MouseMove(text->GetScreenRect().GetPosition() + wxPoint(4, 4));
    text->SetFocus();
    guitest::Pump(100);
    for (size_t i = 0; i < std::size(kNoDays); ++i) {
        const std::string typed = kNoDays[i];
        SCOPED_TRACE(typed);
        text->SelectAll();
        keys.Text(typed.c_str());
        guitest::Pump(100);
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(guitest::PumpUntil(
            [&] { return prompt.Asked().size() == i + 1 || !dialog.IsModal(); }, 3000));
        guitest::Pump(100);
        ASSERT_TRUE(dialog.IsModal());
        EXPECT_EQ(prompt::TextOf(prompt.Asked().back()),
                  "\"" + typed + "\" is not a date from 2005/01/01 to 2035/12/31.");
        EXPECT_EQ(text->GetValue().utf8_string(), typed);
        EXPECT_TRUE(text->HasFocus());
        long from = -1, to = -1;
        text->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, text->GetLastPosition());
    }
    guitest::SaveScreenshot(&dialog, name);
    text->SelectAll();
    keys.Text("2027/3/14");
    keys.Char(WXK_RETURN);
    guitest::PumpUntil([&dialog] { return !dialog.IsModal(); }, 3000);
}

}  // namespace

// Return (as OK) refuses a date field's text that is no day within
// 2005-01-01 .. 2035-12-31 in both timed dialogs of a schedule: nothing is
// booked until a day is typed.
TEST(DistributionWindowsWithInput, ATextThatIsNoDayIsRefusedAndNothingIsBooked) {
    const wxDateTime now(16, wxDateTime::Dec, 2026, 10, 0);
    {
        testsupport::ScriptedPrompt prompt(
            {prompt::Answer::Ok, prompt::Answer::Ok, prompt::Answer::Ok, prompt::Answer::Ok});
        CDistributionDialog dialog(nullptr, prompt, now);
        dialog.m_nTiming = 1;
        WhenOpen([&] {
            RefuseEachTextThenBookADay(dialog, *dialog.m_time.date, prompt,
                                       "marvik-distribution-date-refused");
            if (dialog.IsModal()) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        ASSERT_EQ(prompt.Asked().size(), std::size(kNoDays));
        EXPECT_EQ(prompt.Asked().front().title, "Distribution Settings");
        EXPECT_TRUE(dialog.m_dtDate.IsSameDate(wxDateTime(14, wxDateTime::Mar, 2027)));
    }
    {
        testsupport::ScriptedPrompt prompt(
            {prompt::Answer::Ok, prompt::Answer::Ok, prompt::Answer::Ok, prompt::Answer::Ok});
        CPluginDistributionDialog dialog(nullptr, prompt, now);
        dialog.m_atDate->SetValue(true);
        wxCommandEvent radio(wxEVT_RADIOBUTTON, dialog.m_atDate->GetId());
        radio.SetEventObject(dialog.m_atDate);
        dialog.m_atDate->GetEventHandler()->ProcessEvent(radio);
        WhenOpen([&] {
            RefuseEachTextThenBookADay(dialog, *dialog.m_time.date, prompt,
                                       "plugin-distribution-date-refused");
            if (dialog.IsModal()) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(prompt.Asked().size(), std::size(kNoDays));
        EXPECT_EQ(dialog.m_nTiming, 1);
        EXPECT_TRUE(dialog.m_dtDate.IsSameDate(wxDateTime(14, wxDateTime::Mar, 2027)));
    }
    {
        // "Now" leaves the date unused: a text left in the disabled field
        // holds nothing up.
        testsupport::ScriptedPrompt prompt;
        CDistributionDialog dialog(nullptr, prompt, now);
        WhenOpen([&] {
            dialog.m_time.date->Text()->ChangeValue("2026/2/30");
            Press(&dialog, wxID_OK);
            if (dialog.IsModal()) {
                dialog.EndModal(wxID_CANCEL);
            }
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.m_nTiming, 0);
        EXPECT_TRUE(prompt.Asked().empty());
    }
}

TEST(DistributionWindows, PanelControlCancelKeepsTheBreakInDialogOpen) {
    testsupport::ScriptedPrompt prompt;
    CInterruptDialog dialog(nullptr, prompt, wxDateTime(1, wxDateTime::Jan, 2026, 10, 57));
    bool openAfterCancel = false;
    bool controlShown = false;
    WhenOpen([&] {
        EXPECT_EQ(dialog.m_time.hours->GetSelection(), 10);
        EXPECT_EQ(dialog.m_time.minutes->GetSelection(), 11) << "10:55";
        EXPECT_FALSE(dialog.m_time.hours->IsEnabled());
        dialog.m_panelControl->SetValue(true);
        dialog.m_durationHours->SetSelection(23);
        dialog.m_durationMinutes->SetSelection(59);
        WhenOpen([&controlShown] {
            CInterruptPanelControlDialog* control = CInterruptPanelControlDialog::Active();
            ASSERT_NE(control, nullptr);
            controlShown = control->IsModal();
            EXPECT_FALSE(control->m_listBefore->IsEnabled());
            EXPECT_EQ(control->m_listBefore->GetString(15), "TV");
            guitest::SaveScreenshot(control, "marvik-panel-control-dialog");
            Press(control, wxID_CANCEL);
        });
        Press(&dialog, wxID_OK);
        openAfterCancel = dialog.IsModal();
        guitest::SaveScreenshot(&dialog, "marvik-breakin-dialog");
        dialog.m_panelControl->SetValue(false);
        Press(&dialog, wxID_OK);
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
        }
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(controlShown);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(dialog.m_nDuration, 86340);
    EXPECT_EQ(dialog.m_nTiming, 0);
    EXPECT_EQ(dialog.m_bDifferenceOnly, 1);
}

TEST(DistributionWindows, TheTimingChoicesShowTheirWholeText) {
    testsupport::ScriptedPrompt prompt;
    CDistributionDialog dialog(nullptr, prompt, wxDateTime(1, wxDateTime::Jan, 2026, 10, 0));
    EXPECT_EQ(dialog.m_now->GetLabelText().utf8_string(), "Distribute Now");
    EXPECT_EQ(dialog.m_atDate->GetLabelText().utf8_string(),
              "Distribute at the specified date & time");
}

TEST(DistributionWindows, PullViewersGetTheTimedChoiceOnly) {
    testsupport::ScriptedPrompt prompt;
    CDistributionDialog dialog(nullptr, prompt, wxDateTime(1, wxDateTime::Jan, 2026, 10, 0));
    int pullKind = 0;
    dialog.m_pPullKind = &pullKind;
    XmlScheduleDialogOptions plugin;
    plugin.AddMode = 0;
    dialog.m_pPlugin = &plugin;
    WhenOpen([&dialog] {
        EXPECT_FALSE(dialog.m_now->IsEnabled());
        EXPECT_TRUE(dialog.m_atDate->GetValue());
        EXPECT_FALSE(dialog.m_powerOn->IsEnabled());
        EXPECT_FALSE(dialog.m_merge->IsEnabled());
        EXPECT_FALSE(dialog.m_difference->IsEnabled());
        EXPECT_TRUE(dialog.m_time.hours->IsEnabled());
        EXPECT_EQ(dialog.m_time.minutes->GetSelection(), 0);
        guitest::SaveScreenshot(&dialog, "marvik-distribution-dialog-pull");
        Press(&dialog, wxID_OK);
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
        }
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.m_nTiming, 1);
    EXPECT_EQ(dialog.m_nHour, 10);
    EXPECT_EQ(dialog.m_nMinute, 0);
    EXPECT_EQ(dialog.m_bDifferenceOnly, 0);
}

// Plug-in terminals: the date and time wait for "after the following
// date-time" and start at the 5-minute slot of the given time.
TEST(DistributionWindows, PluginDistributionTimeFollowsItsChoice) {
    testsupport::ScriptedPrompt prompt;
    CPluginDistributionDialog dialog(nullptr, prompt, wxDateTime(3, wxDateTime::Feb, 2026, 14, 21));
    EXPECT_FALSE(dialog.m_time.date->IsEnabled());
    EXPECT_FALSE(dialog.m_time.minutes->IsEnabled());
    dialog.m_atDate->SetValue(true);
    wxCommandEvent radio(wxEVT_RADIOBUTTON, dialog.m_atDate->GetId());
    radio.SetEventObject(dialog.m_atDate);
    dialog.m_atDate->GetEventHandler()->ProcessEvent(radio);
    EXPECT_TRUE(dialog.m_time.date->IsEnabled());
    EXPECT_TRUE(dialog.m_time.date->Text()->IsEditable()) << "the same field as the schedule's";
    EXPECT_TRUE(dialog.m_time.hours->IsEnabled());
    dialog.ReadControls();
    EXPECT_EQ(dialog.m_nTiming, 1);
    EXPECT_EQ(dialog.m_dtDate.GetDay(), 3);
    EXPECT_EQ(dialog.m_nHour, 14);
    EXPECT_EQ(dialog.m_nMinute, 20);
}

TEST(Popups, AMessageNearTheRightEdgeStaysOnTheScreenAndFadesIn) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", area.GetPosition(), area.GetSize());
    owner->Show();
    auto* popup = new CMessageWnd(owner);
    guitest::Pump(200);
    const wxPoint pointer = owner->ScreenToClient(wxPoint(area.GetRight() - 5, area.y + 40));
    popup->PlaceNear(owner, pointer.x, pointer.y);
    popup->ShowText("Distribution error: the viewer PC did not answer.", "Hall East");
    ASSERT_TRUE(guitest::PumpUntil([popup] { return popup->Alpha() == 100; }, 3000));
    guitest::Pump(200);
    const wxRect r = popup->GetScreenRect();
    EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    EXPECT_EQ(popup->GetTitle(), "Hall East");
    guitest::SaveScreenRect(area.x, area.y, area.width, area.height, "marvik-message-popup");

    // Closing hides it; showing it again fades from 0 where it was left.
    popup->Close();
    EXPECT_TRUE(guitest::PumpUntil([&] { return !popup->IsShown(); }));
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(popup->Alpha(), 0);
    const wxPoint before = popup->GetPosition();
    popup->PlaceNear(owner, 10, 10);
    popup->Show(true);
    guitest::Pump(60);
    EXPECT_LT(popup->Alpha(), 100);
    EXPECT_EQ(popup->GetPosition(), before) << "placed only before the first showing";
    owner->Destroy();
    guitest::Pump(100);
}

TEST(JapaneseWindows, ADialogAChooserAndAPopupShowTheCatalogsTexts) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder data;
    CreateFolderPath(data.Path() + "/Data/Schedules");
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    ASSERT_TRUE(InitProgramTranslations("Marvik"));
    auto ja = [](const char* text) { return wxString::FromUTF8(text); };
    const wxRect area = wxDisplay(0u).GetClientArea();
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", area.GetPosition(), wxSize(10, 10));
    {
        testsupport::ScriptedPrompt prompt;
        CDistributionDialog distribution(owner, prompt,
                                         wxDateTime(1, wxDateTime::Jan, 2026, 10, 0));
        distribution.Init();
        distribution.Move(area.GetPosition());
        COpenSchDlg chooser(owner, data.Path());
        chooser.Move(area.x + distribution.GetSize().x + 10, area.y);
        auto* popup = new CMessageWnd(owner);
        popup->Move(area.x, area.y + distribution.GetSize().y + 10);
        distribution.Show();
        chooser.Show();
        popup->Show(true);
        ASSERT_TRUE(guitest::PumpUntil([popup] { return popup->Alpha() == 100; }, 3000));

        EXPECT_EQ(distribution.GetTitle(), ja("配信設定"));
        EXPECT_EQ(distribution.m_now->GetLabelText(), ja("今すぐ配信(N)"));
        EXPECT_EQ(distribution.FindWindow(wxID_CANCEL)->GetLabel(), ja("キャンセル"));
        // Every Cancel of the OK/Cancel dialogs in the program's language.
        CPluginDistributionDialog plugin(owner, prompt);
        CPluginPanelInfoDlg pluginPanel(owner, prompt);
        pluginPanel.Init();
        CMarvikDocModel model;
        CSelectTerminalTypeDialog terminalType(owner, model);
        marvik::PanelInfoValues panelValues;
        CPanelInfoDlg panel(owner, prompt, panelValues);
        marvik::GroupDialogValues groupValues;
        CCreateGroupDlg group(owner, prompt, groupValues);
        marvik::SelectGroupValues selectValues;
        CSelectGroupDlg selectGroup(owner, selectValues);
        CPushSettingsDlg push(owner, prompt);
        for (wxDialog* dialog : std::initializer_list<wxDialog*>{
                 &plugin, &pluginPanel, &terminalType, &panel, &group, &selectGroup, &push}) {
            EXPECT_EQ(dialog->FindWindow(wxID_CANCEL)->GetLabel(), ja("キャンセル"))
                << dialog->GetTitle();
        }
        EXPECT_EQ(chooser.GetTitle(), ja("スケジュールの割り当て"));
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(chooser.m_list->GetColumn(1, column));
        EXPECT_EQ(column.GetText(), ja("最終更新日時"));
        EXPECT_EQ(popup->GetTitle(), ja("メッセージ"));
        guitest::SaveScreenRect(area.x, area.y, area.width, area.height, "marvik-dialogs-ja");
    }
    owner->Destroy();  // and the popup with it
    guitest::Pump(100);
    wxTranslations::Set(nullptr);
    unsetenv("LC_ALL");
}

// Under a Japanese screen both calendars name the months and week days in
// Japanese, as the C library's time locale does; the date field writes the
// day as the Japanese header does.
TEST(JapaneseWindows, TheCalendarsNameMonthsAndDaysInJapanese) {
    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder locales;
    if (!testsupport::MakeJapaneseLocale(locales.Path())) {
        GTEST_SKIP() << "localedef cannot make ja_JP.UTF-8 here";
    }
    testsupport::ScopedVariable path("LOCPATH", locales.Path().c_str());
    testsupport::ScopedVariable all("LC_ALL", "ja_JP.UTF-8");
    ASSERT_TRUE(InitProgramTranslations("Marvik"));
    auto ja = [](const char* text) { return wxString::FromUTF8(text); };
    EXPECT_EQ(wxDateTime::GetMonthName(wxDateTime::Dec), ja("12月"));
    EXPECT_EQ(wxDateTime::GetWeekDayName(wxDateTime::Sun, wxDateTime::Name_Abbr), ja("日"));

    CDateDialog header(nullptr);
    header.m_dtDate = wxDateTime(16, wxDateTime::Dec, 2026);
    WhenOpen([&header] {
        EXPECT_EQ(header.Months()->MonthCount(), 3);
        EXPECT_EQ(header.Calendar(2)->GetDate().GetMonth(), wxDateTime::Feb);
        guitest::SaveScreenshot(&header, "marvik-date-dialog-ja");
        header.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(header.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(header.GetTitle(), ja("日付設定"));

    testsupport::ScriptedPrompt prompt;
    CDistributionDialog distribution(nullptr, prompt, wxDateTime(16, wxDateTime::Dec, 2026, 10, 0));
    distribution.m_nTiming = 1;
    bool calendarShown = false;
    WhenOpen([&] {
        EXPECT_EQ(distribution.m_time.date->Text()->GetValue(), ja("2026 年 12月 16日"));
        WhenModal<CDateDialog>([&](CDateDialog& calendar) {
            calendarShown = true;
            guitest::SaveScreenshot(&calendar, "marvik-distribution-calendar-ja");
            calendar.EndModal(wxID_CANCEL);
        });
        wxCommandEvent click(wxEVT_BUTTON, distribution.m_time.date->Button()->GetId());
        click.SetEventObject(distribution.m_time.date->Button());
        distribution.m_time.date->Button()->GetEventHandler()->ProcessEvent(click);
        distribution.EndModal(wxID_CANCEL);
    });
    distribution.ShowModal();
    EXPECT_TRUE(calendarShown);
    wxTranslations::Set(nullptr);
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_TIME, "C");
}

namespace {

// The static texts below a window, each with its rectangle in the window's
// client coordinates.
void CollectTexts(wxWindow* window, wxWindow* top, std::vector<std::pair<wxString, wxRect>>& out) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->IsShown()) {
            wxRect r = text->GetRect();
            r.SetPosition(top->ScreenToClient(text->GetParent()->ClientToScreen(r.GetPosition())));
            out.emplace_back(text->GetLabel(), r);
        }
        CollectTexts(child, top, out);
    }
}

}  // namespace

// The PUSH and PULL option dialogs of a panel show their notes whole, in
// English and in Japanese.
TEST(PanelOptionDialogs, PushAndPullShowTheirNotesWhole) {
    testsupport::ScopedTestEnvironment env;
    for (const char* lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        setenv("LC_ALL", lang, 1);
        const bool japanese = std::string(lang) != "C.UTF-8";
        if (japanese) {
            ASSERT_TRUE(InitProgramTranslations("Marvik"));
        }
        testsupport::ScriptedPrompt prompt;
        const wxRect area = wxDisplay(0u).GetClientArea();
        CPushSettingsDlg push(nullptr, prompt);
        push.InitDialog();
        push.Move(area.GetPosition());
        CPullSettingsDlg pull(nullptr);
        pull.Move(area.x + push.GetSize().x + 10, area.y);
        push.Show();
        pull.Show();
        guitest::Pump(300);
        for (wxDialog* dialog : {static_cast<wxDialog*>(&push), static_cast<wxDialog*>(&pull)}) {
            std::vector<std::pair<wxString, wxRect>> texts;
            CollectTexts(dialog, dialog, texts);
            int notes = 0;
            for (const auto& [label, rect] : texts) {
                notes += label.StartsWith("* ") ? 1 : 0;
                EXPECT_TRUE(wxRect(dialog->GetClientSize()).Contains(rect)) << label;
                // A wrapped note is as tall as its lines.
                wxClientDC dc(dialog);
                dc.SetFont(dialog->GetFont());
                EXPECT_GE(rect.height, dc.GetMultiLineTextExtent(label).y - 1) << label;
            }
            EXPECT_EQ(notes, dialog == &push ? 4 : 2) << dialog->GetTitle();
        }
        EXPECT_EQ(pull.GetTitle(), japanese ? wxString::FromUTF8("PULL型配信のオプション")
                                            : wxString("PULL type distribution options"));
        guitest::SaveScreenRect(
            area.x, area.y, area.width, area.height / 2,
            japanese ? "marvik-push-pull-options-ja" : "marvik-push-pull-options");
        push.Hide();
        pull.Hide();
        wxTranslations::Set(nullptr);
    }
    unsetenv("LC_ALL");
}

// Under a window manager the header's date dialog opens centred on the main
// window, the first time in a run too: then the toolkit has not yet heard
// how large the window manager's frames of a dialog are (the main window,
// maximised, taught it nothing).
class DateDialogPlacement : public guitest::WindowManagerSuite<> {
protected:
    void SetUp() override { ASSERT_TRUE(WindowManagerOk()); }
};

TEST_F(DateDialogPlacement, TheFirstOpeningIsCentredOnTheMainWindow) {
    // Off the screen's centre; without a frame of its own, as the maximised
    // main window tells nothing of a dialog's frame either.
    auto* owner =
        new wxFrame(nullptr, wxID_ANY, "Marvik", wxPoint(40, 30), wxSize(1000, 800), wxBORDER_NONE);
    owner->Show();
    guitest::Pump(300);
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        CDateDialog dialog(owner);
        wxRect placed;
        WhenOpen([&] {
            EXPECT_TRUE(guitest::WaitFramed(&dialog));
            guitest::Pump(300);
            placed = dialog.GetScreenRect();
            if (opening == 1) {
                const wxRect area = wxDisplay(0u).GetClientArea();
                guitest::SaveScreenRect(area.x, area.y, area.width, area.height,
                                        "marvik-date-dialog-first-opening");
            }
            dialog.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        // Within a title bar: the frames' own sizes may differ.
        const wxSize off = guitest::OffCentre(placed, owner->GetScreenRect());
        EXPECT_LE(std::abs(off.x), 20);
        EXPECT_LE(std::abs(off.y), 20);
    }
    owner->Destroy();
    guitest::Pump(100);
}

// The refused date as the operator meets it, under a window manager and in
// the screen's language: the message box over the distribution dialog, then
// the dialog with the text selected. Screenshots of both.
class RefusedDate : public guitest::WindowManagerSuite<> {
protected:
    static constexpr const char* kProgram = "Marvik";
    void SetUp() override {
        ASSERT_TRUE(WindowManagerOk());
        // In a run the schedule chooser always comes before a distribution's
        // settings: by then the toolkit knows the frame of a dialog.
        wxDialog chooser(nullptr, wxID_ANY, "Assign Schedule");
        chooser.Show();
        ASSERT_TRUE(guitest::WaitFramed(&chooser));
    }

    void ShowRefusal(const std::string& language, const wxString& message) {
        WxPrompt boxes([]() -> wxWindow* { return nullptr; }, "Marvik");
        CDistributionDialog dialog(nullptr, boxes, wxDateTime(16, wxDateTime::Dec, 2026, 10, 0));
        dialog.m_nTiming = 1;
        wxTextCtrl* text = dialog.m_time.date->Text();
        const wxRect area = wxDisplay(0u).GetClientArea();
        wxString shown;
        bool keptOpen = false;
        long from = -1, to = -1;
        closetest::Script script;
        script.Then([&] { return dialog.IsModal(); })
            .Pause(500)
            .Then([&] {
                text->ChangeValue("2026/2/30");
                // The box runs a loop of its own: not inside the script's tick.
                dialog.CallAfter([&dialog] { Press(&dialog, wxID_OK); });
                return true;
            })
            .Then([] { return closetest::ModalDepth() == 2; })
            .Pause(700)
            .Then([&] {
                if (auto* box = dynamic_cast<wxMessageDialogBase*>(closetest::InnermostModal())) {
                    shown = box->GetMessage();
                }
                guitest::SaveScreenRect(area.x, area.y, area.width, area.height,
                                        "marvik-distribution-date-refused-box-" + language);
                return closetest::EndInnermostModal(wxID_OK);
            })
            .Then([] { return closetest::ModalDepth() == 1; })
            .Pause(500)
            .Then([&] {
                keptOpen = dialog.IsModal();
                text->GetSelection(&from, &to);
                guitest::SaveScreenRect(area.x, area.y, area.width, area.height,
                                        "marvik-distribution-date-refused-" + language);
                dialog.EndModal(wxID_CANCEL);
                return true;
            });
        // Ends whatever is still up should a step never come true.
        wxStopWatch watch;
        wxTimer safety;
        safety.Bind(wxEVT_TIMER, [&watch](wxTimerEvent&) {
            if (watch.Time() > 30000) {
                closetest::EndInnermostModal(wxID_CANCEL);
            }
        });
        safety.Start(500);
        wxTheApp->CallAfter([&dialog] { dialog.ShowModal(); });
        EXPECT_TRUE(script.Run(40000)) << "stuck at step " << script.Step();
        safety.Stop();
        EXPECT_EQ(shown, message);
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(text->GetValue(), "2026/2/30");
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, text->GetLastPosition());
    }
};
using RefusedDateJapanese = guitest::JapaneseSuite<RefusedDate>;

TEST_F(RefusedDate, TheBoxSaysWhyOverTheDialog) {
    ShowRefusal("en", "\"2026/2/30\" is not a date from 2005/01/01 to 2035/12/31.");
}

TEST_F(RefusedDateJapanese, TheBoxSaysWhyOverTheDialog) {
    ShowRefusal("ja", wxString::FromUTF8(
                          "「2026/2/30」は2005/01/01から2035/12/31までの日付ではありません。"));
}
