// Dialog 170 "Monitor Setting": the display model and the monitor wall's
// composition (across by down, 1 to 5 each) and, when offered, its
// direction. It loads "Peeker.ini" [MultiMonitor] and the model table when
// made, and saves them on OK; after OK or Cancel, Settings() holds what the
// main dialog takes (the counts and the model's bezel width).
#pragma once

#include <wx/dialog.h>

#include "previewer/core/monitor.h"

class wxChoice;
class wxRadioButton;
class wxStaticText;

enum MonitorControl {
    IDC_MODEL_LIST = 1121,
    IDC_COMPOSITION_ACROSS = 1124,
    IDC_COMPOSITION_DOWN = 1125,
    IDC_COMPOSITION_X = 1126,
    IDC_COMPOSITION_LABEL = 1127,
    IDC_DIRECTION_LABEL = 1138,
    IDC_LANDSCAPE = 1122,
    IDC_PORTRAIT = 1123,
};

class CMultiMonitorConfigDlg : public wxDialog {
public:
    // withDirection: whether the direction controls are offered.
    CMultiMonitorConfigDlg(wxWindow* parent, bool withDirection);

    void LoadSettings();
    bool SaveSettings();
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    const MultiMonitorSettings& Settings() const { return m_settings; }
    const CModelTable& Table() const { return m_table; }

private:
    bool m_withDirection;
    MultiMonitorSettings m_settings;
    CModelTable m_table;
    wxChoice* m_models = nullptr;
    wxChoice* m_across = nullptr;
    wxChoice* m_down = nullptr;
    wxStaticText* m_directionLabel = nullptr;
    wxRadioButton* m_landscape = nullptr;
    wxRadioButton* m_portrait = nullptr;
};
