/*
 * Turns the assignments of the selected panels into packages, after the operator has agreed.
 * OnFixFile picks the confirm by view mode, and each confirm follows the same order: narrow the
 * selection to one terminal type, test what the remaining selection allows, ask, then build the
 * batch. The order matters because the narrowing changes the selection that the later steps read
 * from the chart. Schedules of full-kind plug-ins branch off to a confirm of their own, while the
 * other contents leave such panels alone.
 */
#include "manager/timechart/core/confirmactions.h"

#include <array>

#include "manager/core/interruptpackages.h"
#include "manager/core/marvikdocmodel.h"
#include "manager/core/packagebuilder.h"
#include "manager/core/panelstatus.h"
#include "manager/core/schedulepackages.h"
#include "manager/core/viewmodes.h"
#include "manager/timechart/core/texts.h"
#include "manager/timechart/core/timechartmodel.h"
#include "shared/dailylog.h"

namespace timechart {

ConfirmActions::ConfirmActions(CTimeChartModel& chart, CMarvikDocModel& model,
                               prompt::Prompt& prompt, Dialogs& dialogs)
    : m_chart(chart), m_model(model), m_prompt(prompt), m_dialogs(dialogs) {}

int ConfirmActions::Functions(int viewMode) {
    return GetEnabledFunctions(m_chart.Rows(), viewMode, m_chart.Doc());
}

void ConfirmActions::Show(int id) {
    AskText(m_prompt, id, prompt::Buttons::Ok, prompt::Icon::Information);
}

bool ConfirmActions::Ask(int id) {
    return AskText(m_prompt, id, prompt::Buttons::YesNo, prompt::Icon::Question) ==
           prompt::Answer::Yes;
}

long ConfirmActions::OnFixFile() {
    // This comes before the mode's confirm, so that the enabled functions and the batch are worked
    // out from the assignments that remain.
    m_chart.Doc().DropMissingAssignments();
    m_chart.RepaintRows();
    // Each view mode's confirm and its log line.
    struct ModeConfirm {
        int viewMode;
        const char* logLine;
        void (ConfirmActions::*fix)();
    };
    // A view mode without an entry confirms nothing, but the timer restart below still takes
    // place. A new confirm needs only a line here, as long as it takes no arguments.
    static constexpr ModeConfirm kConfirms[] = {
        {VIEWMODE_SCHEDULE, "[User Event] FixScheduleFile()", &ConfirmActions::FixScheduleFile},
        {VIEWMODE_INTERRUPT, "[User Event] FixInterruptFile()", &ConfirmActions::FixInterruptFile},
        {VIEWMODE_TELOP, "[User Event] FixTelopFile()", &ConfirmActions::FixTelopFile},
        {VIEWMODE_UPDATER, "[User Event] FixUpdaterFile()", &ConfirmActions::FixUpdaterFile},
    };
    const int mode = m_chart.ViewMode();
    for (const ModeConfirm& c : kConfirms) {
        if (c.viewMode == mode) {
            theLog().Trace(c.logLine);
            (this->*c.fix)();
            break;
        }
    }
    // The buttons follow the new states; the timer restarts when it runs.
    m_chart.RestartRefreshTimer();
    return 1;
}

int ConfirmActions::SelectTerminalType(int viewMode, FullKinds fullKinds) {
    // The namespace must be spelled out: inside the class the plain name finds this member first
    // and hides the free function.
    const int type = timechart::SelectTerminalType(m_chart.Rows(), viewMode, m_chart.Doc(),
                                                   m_dialogs, fullKinds);
    // The deselection shows whatever follows, in the rows and the counts.
    m_chart.SelectionNarrowed();
    return type;
}

// --- Schedules ---

void ConfirmActions::FixScheduleFile() {
    const int type = SelectTerminalType(VIEWMODE_SCHEDULE);
    if (type < 0) {
        return;
    }
    // This test comes before the FUNC_CONFIRM test because the plug-in branch makes that test
    // itself; the other way round it would run twice.
    if (IsFullKindType(type, m_chart.Doc())) {
        const std::array<int, 3> counts = m_chart.Doc().PluginCounts();
        // The types of full-kind plug-ins follow the first two groups, so subtracting those counts
        // leaves the one-based plug-in number. With counts of 2 and 1, type 4 becomes plug-in 1.
        FixPluginScheduleFile(type - counts[0] - counts[1]);
        return;
    }
    if (!(Functions(VIEWMODE_SCHEDULE) & FUNC_CONFIRM)) {
        Show(IDS_SCHEDULE_NOT_CONFIRMABLE);
        return;
    }
    CScheduleOptions options;
    options.DifferenceOnly = 1;  // as the dialog presets it
    if (m_dialogs.DistributionSettings(PullKindOfType(type, m_chart.Doc()),
                                       XmlKindOfType(type, m_chart.Doc()), options)) {
        CPackageBuilder builder(m_model);
        CSchedulePackages(builder).ConfirmScheduleBatch(m_chart.SelectedPanels(), options);
    } else {
        // A cancelled dialog creates no package, but the schedule CSV is written all the same.
        m_model.SaveScheduleCsv();
    }
    m_chart.RepaintRows();
}

// Can be called directly with a number, so it repeats the FUNC_CONFIRM test and accepts a number
// that has no plug-in: nothing is asked or built then.
void ConfirmActions::FixPluginScheduleFile(int number) {
    if (!(Functions(VIEWMODE_SCHEDULE) & FUNC_CONFIRM)) {
        Show(IDS_SCHEDULE_NOT_CONFIRMABLE);
        return;
    }
    CFullPlugin* plugin = m_model.FullPlugins.GetAtOneBased(number);
    if (!plugin) {
        return;
    }
    CScheduleOptions options;
    // The plug-in's dialog has no differences option: the distribution
    // dialog's preset holds.
    options.DifferenceOnly = 1;
    if (m_dialogs.PluginDistributionSettings(options)) {
        CPackageBuilder builder(m_model);
        CSchedulePackages(builder).ConfirmPluginScheduleBatch(plugin, m_chart.SelectedPanels(),
                                                              options);
    } else {
        m_model.SaveScheduleCsv();
    }
    m_chart.RepaintRows();
}

// --- Break-in programs ---

void ConfirmActions::FixInterruptFile() {
    const int type = SelectTerminalType(VIEWMODE_INTERRUPT, FullKinds::OwnType);
    // Nothing left, a cancelled choice and a full-kind type all end here without a message; the
    // narrowed selection stays as it is.
    if (type < 0 || IsFullKindType(type, m_chart.Doc())) {
        return;
    }
    // Read once, after the narrowing: the same value decides whether a confirm is possible and
    // whether there is content that needs the settings dialog.
    const int functions = Functions(VIEWMODE_INTERRUPT);
    if (!(functions & FUNC_CONFIRM)) {
        Show(IDS_PROGRAM_NOT_CONFIRMABLE);
        return;
    }
    CInterruptOptions options;
    options.DifferenceOnly = 1;  // as the dialog presets it
    // Only stop commands: they take no settings, a Yes is enough.
    const bool confirmed =
        (functions & FUNC_CONTENT_ASSIGNED)
            ? m_dialogs.InterruptSettings(PullKindOfType(type, m_chart.Doc()),
                                          XmlKindOfType(type, m_chart.Doc()), options)
            : Ask(IDS_PROGRAM_STOP_QUESTION);
    if (confirmed) {
        CPackageBuilder builder(m_model);
        CInterruptPackages(builder).ConfirmInterruptBatch(m_chart.SelectedPanels(), options);
    }
    m_chart.RepaintRows();
}

// --- Scroll messages and viewer updates ---

void ConfirmActions::FixTelopFile() {
    FixTelopOrUpdater(VIEWMODE_TELOP);
}

void ConfirmActions::FixUpdaterFile() {
    FixTelopOrUpdater(VIEWMODE_UPDATER);
}

// The two contents differ only in their texts and in the batch that is called. An updater has a
// single question, whereas a scroll message gets the stop question when FUNC_CONTENT_ASSIGNED is
// missing, which means that only stop commands are left to confirm.
void ConfirmActions::FixTelopOrUpdater(int viewMode) {
    const bool telop = viewMode == VIEWMODE_TELOP;
    const int type = SelectTerminalType(viewMode, FullKinds::OwnType);
    if (type < 0 || IsFullKindType(type, m_chart.Doc())) {
        return;
    }
    const int functions = Functions(viewMode);
    if (!(functions & FUNC_CONFIRM)) {
        Show(telop ? IDS_TELOP_NOT_CONFIRMABLE : IDS_UPDATER_NOT_CONFIRMABLE);
        return;
    }
    const int question = !telop                                ? IDS_UPDATER_QUESTION
                         : (functions & FUNC_CONTENT_ASSIGNED) ? IDS_TELOP_QUESTION
                                                               : IDS_TELOP_STOP_QUESTION;
    if (Ask(question)) {
        // The builder is created only after a Yes, so a refusal touches neither the packages nor
        // the queue and just repaints.
        CPackageBuilder builder(m_model);
        CInterruptPackages packages(builder);
        if (telop) {
            packages.ConfirmTelopBatch(m_chart.SelectedPanels());
        } else {
            packages.ConfirmUpdaterBatch(m_chart.SelectedPanels());
        }
    }
    m_chart.RepaintRows();
}

}  // namespace timechart
