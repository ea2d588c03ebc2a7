// The time chart's popups answered by the main frame's three tool windows
// (CMessageWnd, CPCStatusWnd, CThumbnailWnd). Points are client points of
// the chart list that was clicked.
#pragma once

#include <functional>

#include "manager/timechart/core/seams.h"

class CMainFrame;
class CPopupWnd;
class wxWindow;

class CChartPopups : public timechart::Popups {
public:
    // `frame`: the main frame of the moment (null: nothing is shown);
    // `reference`: the window whose client points the chart passes.
    CChartPopups(std::function<CMainFrame*()> frame, std::function<wxWindow*()> reference);

    void PlaceNear(timechart::Popup which, int clientX, int clientY) override;
    void ShowText(timechart::Popup which, const std::string& text,
                  const std::string& title) override;
    // The thumbnail of the program file; an empty or unreadable file shows
    // the popup without a picture.
    void ShowImage(timechart::Popup which, const std::string& file,
                   const std::string& caption) override;
    void Hide(timechart::Popup which) override;
    bool IsVisible(timechart::Popup which) const override;

private:
    CPopupWnd* Window(timechart::Popup which) const;

    std::function<CMainFrame*()> m_frame;
    std::function<wxWindow*()> m_reference;
};
