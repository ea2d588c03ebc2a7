// What the manager's core asks of the time chart view. The view
// (CTimeChartFormView) implements it; the document model holds one, a
// null one (nothing happens) until the view is set, and tests record the
// calls (tests/manager/core/recording_chart.h). Called on the user-interface
// thread only. Later chart services join this interface as the core needs
// them.
#pragma once

class CPanelStatus;

class CChartServices {
public:
    virtual ~CChartServices() = default;
    // Repaints the chart row of the panel (not erasing it first). Nothing for
    // a null record, an empty chart or a panel without a row.
    virtual void RedrawPanelRow(CPanelStatus* panel) = 0;
    // Has the main view update its buttons, then restarts the chart's
    // refresh timer (600,000 ms) unless that timer is off.
    virtual void RestartRefreshTimer() = 0;
    // The main view's current view mode (VIEWMODE_*, viewmodes.h); 0 while
    // there is no view.
    virtual int GetViewMode() const { return 0; }
    // The pull watch pass: a status watch for every automatically watched
    // pull panel whose last watch ended, flushed at once.
    virtual void OnTimerPanelWatchPull() {}
};

// The services of a model without a chart: every call does nothing.
CChartServices& NullChartServices();
