// The distribution dialogs and the popups on the screen: the date dialog
// answers a day click and not a month change, Cancel in the panel-control
// dialog keeps the break-in dialog open, the pull-mode distribution dialog,
// the plug-in distribution dialog's time, and a message popup near the
// screen's right edge stays on the screen.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "manager/ui/choosers.h"
#include "manager/ui/distdialogs.h"
#include "manager/ui/paneldlgs.h"
#include "manager/ui/plugindialogs.h"
#include "manager/ui/popups.h"
#include "pluginhost/xmlplugin.h"
#include "shared/filefuncs.h"
#include "shared/gui/i18n.h"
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
    for (int y = 2; y < size.y; y += 3) {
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

TEST(DistributionWindows, DateDialogClosesOnADayNotOnAMonthChange) {
    CDateDialog dialog(nullptr, "Set start date");
    dialog.m_dtDate = wxDateTime(15, wxDateTime::Mar, 2026);
    bool openAfterMonth = false;
    wxDateTime clicked;
    WhenOpen([&] {
        wxGenericCalendarCtrl* calendar = dialog.Calendar();
        wxPoint next;
        ASSERT_TRUE(FindPoint(calendar, wxCAL_HITTEST_INCMONTH, next));
        Click(calendar, next);
        guitest::Pump(200);
        openAfterMonth = dialog.IsModal();
        EXPECT_EQ(calendar->GetDate().GetMonth(), wxDateTime::Apr);
        guitest::SaveScreenshot(&dialog, "marvik-date-dialog");
        wxPoint day;
        ASSERT_TRUE(FindPoint(calendar, wxCAL_HITTEST_DAY, day, &clicked));
        Click(calendar, day);
        guitest::Pump(200);
        if (dialog.IsModal()) {
            dialog.EndModal(wxID_CANCEL);
        }
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(openAfterMonth);
    EXPECT_EQ(dialog.GetTitle(), "Set start date");
    EXPECT_TRUE(dialog.m_dtDate.IsSameDate(clicked));

    // Enter answers OK and keeps the date.
    CDateDialog keep(nullptr);
    keep.m_dtDate = wxDateTime(1, wxDateTime::Jan, 2001);  // before the range: shown clamped
    WhenOpen([&keep] {
        EXPECT_EQ(keep.Calendar()->GetDate().GetYear(), 2005);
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
    CDistributionDialog dialog(nullptr, wxDateTime(1, wxDateTime::Jan, 2026, 10, 0));
    EXPECT_EQ(dialog.m_now->GetLabelText().utf8_string(), "Distribute Now");
    EXPECT_EQ(dialog.m_atDate->GetLabelText().utf8_string(),
              "Distribute at the specified date & time");
}

TEST(DistributionWindows, PullViewersGetTheTimedChoiceOnly) {
    CDistributionDialog dialog(nullptr, wxDateTime(1, wxDateTime::Jan, 2026, 10, 0));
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
    CPluginDistributionDialog dialog(nullptr, wxDateTime(3, wxDateTime::Feb, 2026, 14, 21));
    EXPECT_FALSE(dialog.m_time.date->IsEnabled());
    EXPECT_FALSE(dialog.m_time.minutes->IsEnabled());
    dialog.m_atDate->SetValue(true);
    wxCommandEvent radio(wxEVT_RADIOBUTTON, dialog.m_atDate->GetId());
    radio.SetEventObject(dialog.m_atDate);
    dialog.m_atDate->GetEventHandler()->ProcessEvent(radio);
    EXPECT_TRUE(dialog.m_time.date->IsEnabled());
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
        CDistributionDialog distribution(owner, wxDateTime(1, wxDateTime::Jan, 2026, 10, 0));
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
