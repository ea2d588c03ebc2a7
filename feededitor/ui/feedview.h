// CFeedView: what the Basic and Advanced views of the feed editor share: the
// frame's item, the switching group (item count, switching interval, effect
// and its length), the feed URL group (URL and reception interval), the
// preview pane, the font dialog, and the handlers of the URL, the intervals,
// their up-down buttons and the effect length. Each view lays the groups out
// with its own control ids and handles the rest itself.
//
//   class CBasic : public CFeedView { ... };
//   sizer->Add(MakeSwitchingGroup(ids, 2));
//   BindSharedControls();
//
// UI thread only.
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>

#include "archive/log.h"
#include "feededitor/ui/basicrules.h"
#include "feedshared/feedpackage.h"
#include "feedshared/feedsettings.h"
#include "shared/prompt.h"

class CFloatingEdit;
class SimpleBrowser;
class wxChoice;
class wxFontData;
class wxSpinButton;
class wxSpinEvent;
class wxStaticBoxSizer;
class wxTextCtrl;

class CFeedView : public wxPanel {
public:
    // The font dialog (tests replace it): true on OK with the choice in data.
    std::function<bool(wxFontData& data)> chooseFont;
    // The face the font dialog starts with for a stored face: that face when
    // it is installed, else the desktop's default (the item keeps the stored
    // name, e.g. a Windows face a viewer PC has).
    static wxString InstalledFace(const std::string& face);

    SimpleBrowser* Preview() const { return m_pBrowser; }

    // The texts of the editor's catalog (Japanese under a Japanese locale).
    static feed::Translate CatalogText();

protected:
    // The shared controls' ids in one view.
    struct SharedIds {
        int itemCount;
        int switchEdit;
        int switchSpin;
        int effect;
        int effectLength;
        int url;
        int reception;
        int receptionSpin;
        int preview;
    };

    CFeedView(wxWindow* parent, feed::FeedSettings& settings, const feed::FeedFolders& folders,
              CLog& log, prompt::Prompt& prompt, std::function<void()> updateTitle,
              newsloom::IntervalEdit switchRule, newsloom::IntervalEdit receptionRule);

    // The groups, their controls made; the interval edits take maxDigits
    // characters. The item-count list holds 1 to 7.
    wxStaticBoxSizer* MakeSwitchingGroup(const SharedIds& ids, int maxDigits);
    wxStaticBoxSizer* MakeFeedUrlGroup(const SharedIds& ids, const wxString& receptionLabel,
                                       int maxDigits);
    wxStaticBoxSizer* MakePreviewGroup(const SharedIds& ids);
    // The URL, interval, up-down and effect-length handlers.
    void BindSharedControls();
    // "None" and the 15 effects; the lengths 1 to 5.
    void FillEffectLists();
    // The effect row (effectFallback when the stored one is out of range),
    // the effect length, enabled unless the effect is "None", and the item
    // count, from the settings.
    void SelectSwitchingRows(const std::string& effect, int effectFallback);

    // After every change: the frame's title.
    virtual void Changed();

    feed::FeedSettings& m_settings;
    feed::FeedFolders m_folders;
    CLog& m_log;
    prompt::Prompt& m_prompt;
    std::function<void()> m_updateTitle;
    newsloom::IntervalEdit m_switchRule;
    newsloom::IntervalEdit m_receptionRule;
    bool m_ready = false;

    wxChoice* m_comboItems = nullptr;
    CFloatingEdit* m_editSwitch = nullptr;
    wxSpinButton* m_spinSwitch = nullptr;
    wxChoice* m_effect = nullptr;
    wxChoice* m_effectLength = nullptr;
    wxTextCtrl* m_url = nullptr;
    CFloatingEdit* m_editReception = nullptr;
    wxSpinButton* m_spinReception = nullptr;
    SimpleBrowser* m_pBrowser = nullptr;

private:
    void OnUrlChanged();
    void OnIntervalText(newsloom::IntervalEdit& rule, CFloatingEdit* edit);
    void OnEffectLengthChanged();
    void OnSwitchIntervalChanged();
    void OnReceptionIntervalChanged();
    void OnIntervalSpin(CFloatingEdit* edit, int position);
    void OnSwitchIntervalSpin(wxSpinEvent& event);
    void OnReceptionIntervalSpin(wxSpinEvent& event);
};
