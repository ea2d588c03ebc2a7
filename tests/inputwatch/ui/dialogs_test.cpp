/*
 * Opens real settings dialogs and compares what their controls show with the data put into them. A
 * test fills the dialog's data members, or calls Load, before Show, then pumps the event loop so
 * that the controls are ready to be read by numeric id. Handlers are called directly where a user
 * would click. The dialogs live on the heap and end with Hide and Destroy; the toolkit deletes
 * them later, while a following Pump runs.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "inputwatch/core/launchconf.h"
#include "inputwatch/ui/assigndialogs.h"
#include "inputwatch/ui/modedialog.h"
#include "inputwatch/ui/timedialogs.h"
#include "tests/support/guitest.h"

namespace {

using namespace tapwell;

// An unknown id and a control of another class both give null here, and the failure prints the id.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
template <typename T>
T* Control(wxWindow* dialog, int id) {
    T* control = dynamic_cast<T*>(dialog->FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Keeps the order of the box and converts to UTF-8, so a whole list can be compared with literals;
// an empty box gives an empty vector.
std::vector<std::string> Items(wxChoice* box) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < box->GetCount(); ++i) {
        items.push_back(box->GetString(i).utf8_string());
    }
    return items;
}

TEST(TapwellDialogs, TheModeDialogShowsTheModeAndAppliesAChangeAtOnce) {
    std::vector<int> applied;
    // The callback keeps the mode of every configuration the dialog applies, so the test can tell
    // an immediate change from one made on closing.
    auto* dialog =
        new CModeSetDlg(nullptr, 0, [&](const CLaunchConf& c) { applied.push_back(c.m_mode); });
    dialog->m_settings.m_mode = kModeChangeProgram;
    dialog->Show();
    guitest::Pump(300);
    // The two buttons follow the mode: 1029 is open while the program is changed, 1028 in the
    // screen saver mode, never both in this test.
    EXPECT_TRUE(Control<wxRadioButton>(dialog, 1002)->GetValue());
    EXPECT_FALSE(Control<wxButton>(dialog, 1028)->IsEnabled());
    EXPECT_TRUE(Control<wxButton>(dialog, 1029)->IsEnabled());
    guitest::SaveScreenshot(dialog, "tapwell-142-mode-setting");

    // Choosing "Screen Saver Mode" applies it before the dialog closes.
    Control<wxRadioButton>(dialog, 1003)->SetValue(true);
    // SetValue sends no event in wxWidgets, so the handler has to be called by hand.
    dialog->OnModeRadio();
    EXPECT_TRUE(Control<wxButton>(dialog, 1028)->IsEnabled());
    EXPECT_FALSE(Control<wxButton>(dialog, 1029)->IsEnabled());
    // Must stop the test when nothing was applied, as back() on an empty vector is undefined.
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back(), kModeScreenSaver);
    dialog->Hide();
    dialog->Destroy();
    guitest::Pump(50);
}

TEST(TapwellDialogs, TheAssignmentListShowsTwentyRowsAndClearsOne) {
    auto* dialog = new CLaunchConfDlg(nullptr, 1);
    // Entry 0 fills the first row: key 112 with Ctrl and Alt reads "Ctrl + Alt + F1", and preset
    // number 12 reads "ID = 12".
    CLaunchEntry& preset = dialog->m_entries[0];
    preset.m_keyCode = 112;
    preset.m_ctrl = 1;
    preset.m_alt = 1;
    preset.m_operation = kOpPreset;
    preset.m_presetNumber = 12;
    // Entry 1 stays empty in between, so this also checks that entries keep their row. Key 53
    // alone reads "5", and of the path only the last part, "viewer", is listed.
    CLaunchEntry& run = dialog->m_entries[2];
    run.m_keyCode = 53;
    run.m_operation = kOpRunApplication;
    run.m_appPath = "/opt/signage/viewer";
    dialog->m_returnByTime.m_enabled = 1;
    dialog->Show();
    guitest::Pump(300);
    auto* list = Control<wxListCtrl>(dialog, 1011);
    // Rows count from 0 but the first column counts from 1, so row 19 shows "20". Entries without
    // an assignment still have a row.
    ASSERT_EQ(list->GetItemCount(), 20);
    EXPECT_EQ(list->GetItemText(0, 1), "Ctrl + Alt + F1");
    EXPECT_EQ(list->GetItemText(0, 2), "View preset program");
    EXPECT_EQ(list->GetItemText(0, 3), "ID = 12");
    EXPECT_EQ(list->GetItemText(2, 1), "5");
    EXPECT_EQ(list->GetItemText(2, 3), "viewer");
    EXPECT_EQ(list->GetItemText(19, 0), "20");
    EXPECT_EQ(list->GetItemText(19, 1), "Non Setting");
    EXPECT_EQ(list->GetItemText(19, 2), "Non Setting");
    EXPECT_TRUE(Control<wxButton>(dialog, 1032)->IsEnabled());
    EXPECT_FALSE(Control<wxButton>(dialog, 1034)->IsEnabled());
    EXPECT_TRUE(Control<wxButton>(dialog, 1009)->IsEnabled());  // row 1 selected
    guitest::SaveScreenshot(dialog, "tapwell-143-assignment-list");

    // Clears the selected row, which is the first one without the test choosing it. The row itself
    // stays; its entry returns to the default values and button 1009 closes again.
    dialog->OnClear();
    EXPECT_TRUE(dialog->Changed());
    EXPECT_EQ(list->GetItemText(0, 1), "Non Setting");
    EXPECT_EQ(dialog->m_entries[0], CLaunchEntry());
    EXPECT_FALSE(Control<wxButton>(dialog, 1009)->IsEnabled());
    dialog->Hide();
    dialog->Destroy();
    guitest::Pump(50);
}

TEST(TapwellDialogs, TheEditorOffersWhatTheAssignmentMayUse) {
    // The last argument is the number in the title "Assign for ID3".
    auto* dialog = new CLaunchConfSetDlg(nullptr, false, 0, 3);
    dialog->m_entry.m_keyCode = 116;
    dialog->m_entry.m_ctrl = 1;
    dialog->m_entry.m_shift = 1;
    dialog->m_entry.m_operation = kOpPreset;
    dialog->m_entry.m_presetNumber = 12;
    dialog->Show();
    guitest::Pump(300);
    EXPECT_EQ(dialog->GetTitle(), "Assign for ID3");
    // 112 is F1, so 116 lies four keys further, at F5.
    EXPECT_EQ(Control<wxChoice>(dialog, 1015)->GetStringSelection(), "F5");
    EXPECT_TRUE(Control<wxCheckBox>(dialog, 1018)->GetValue());
    // Without the crash-test switch there is no "Crash Test".
    EXPECT_EQ(Items(Control<wxChoice>(dialog, 1019)),
              (std::vector<std::string>{"Pause program", "Play program again",
                                        "View preset program", "Run application"}));
    EXPECT_EQ(Control<wxChoice>(dialog, 1019)->GetStringSelection(), "View preset program");
    // The operation decides which fields are open: a preset opens the number and button 1030,
    // while the application path stays closed and the crash targets hidden.
    EXPECT_EQ(Control<wxTextCtrl>(dialog, 1027)->GetValue(), "12");
    EXPECT_TRUE(Control<wxTextCtrl>(dialog, 1027)->IsEnabled());
    EXPECT_TRUE(Control<wxButton>(dialog, 1030)->IsEnabled());
    EXPECT_FALSE(Control<wxTextCtrl>(dialog, 1021)->IsEnabled());
    EXPECT_FALSE(Control<wxChoice>(dialog, 1039)->IsShown());
    // Filling the fields from the entry on opening must not count as an edit.
    EXPECT_FALSE(dialog->Changed());
    guitest::SaveScreenshot(dialog, "tapwell-144-assignment-editor");
    dialog->Hide();
    dialog->Destroy();

    // The mouse assignment: no key, no "Play program again"; the crash-test
    // targets come sorted.
    auto* mouse = new CLaunchConfSetDlg(nullptr, true, 1, 0);
    // Set before Show, so that the target list opens with this name selected.
    mouse->m_entry.m_operation = kOpCrashTest;
    mouse->m_entry.m_crashTarget = "Twinner.exe";
    mouse->Show();
    guitest::Pump(300);
    EXPECT_EQ(mouse->GetTitle(), "Assign for mouse input");
    EXPECT_FALSE(Control<wxChoice>(mouse, 1015)->IsEnabled());
    EXPECT_FALSE(Control<wxCheckBox>(mouse, 1016)->IsEnabled());
    EXPECT_EQ(Items(Control<wxChoice>(mouse, 1019)),
              (std::vector<std::string>{"Pause program", "View preset program", "Run application",
                                        "Crash Test"}));
    EXPECT_FALSE(Control<wxTextCtrl>(mouse, 1021)->IsEnabled());
    EXPECT_FALSE(Control<wxTextCtrl>(mouse, 1027)->IsEnabled());
    auto* targets = Control<wxChoice>(mouse, 1039);
    EXPECT_TRUE(targets->IsShown());
    EXPECT_EQ(targets->GetStringSelection(), "Twinner.exe");
    std::vector<std::string> sorted = Items(targets);
    // The comparison goes by bytes, so capital letters come before small ones.
    ASSERT_EQ(sorted.size(), 12u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    guitest::SaveScreenshot(mouse, "tapwell-144-mouse-assignment");
    mouse->Hide();
    mouse->Destroy();
    guitest::Pump(50);
}

TEST(TapwellDialogs, TheTimeDialogOpensAtTheWakeUpTime) {
    auto* dialog = new CSetTimeDialog(nullptr);
    dialog->m_useWakeupKey = true;
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, which the three boxes show as 1, 2 and 5 without
    // leading zeros.
    dialog->Load(3725);
    dialog->Show();
    guitest::Pump(200);
    EXPECT_EQ(Control<wxChoice>(dialog, 1000)->GetStringSelection(), "1");
    EXPECT_EQ(Control<wxChoice>(dialog, 1001)->GetStringSelection(), "2");
    EXPECT_EQ(Control<wxChoice>(dialog, 1002)->GetStringSelection(), "5");
    EXPECT_TRUE(Control<wxCheckBox>(dialog, 1007)->GetValue());
    guitest::SaveScreenshot(dialog, "tapwell-130-screen-saver-time");
    dialog->Hide();
    dialog->Destroy();
    guitest::Pump(50);
}

}  // namespace
