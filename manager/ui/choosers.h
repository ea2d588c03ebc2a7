// The schedule and program choosers of the assign actions: "Assign
// Schedule" (COpenSchDlg) and "Assign Program" (CPrgOpenDlg over CPrgIODlg),
// each a folder tree (CSchTreeCtrl, CPrgTreeCtrl2) beside the sortable list
// of the folder's items; the program chooser shows the chosen program's
// thumbnail (CPrgThumbCtrl).
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "imagekit/imagekit.h"
#include "manager/core/choosers.h"
#include "shared/prompt.h"

// The folder tree of one store; item data is the folder number.
class CChooserTreeCtrl : public wxTreeCtrl {
public:
    CChooserTreeCtrl(wxWindow* parent, int id, marvik::StoreKind kind,
                     const std::string& dataFolder);
    // Creates the root and loads the tree file; the root expanded.
    void Init();
    void LoadTree();
    void AddItemFromLine(const std::string& line);
    // Depth-first from `from` (itself first); invalid when not found.
    wxTreeItemId FindItemByData(const wxTreeItemId& from, int number) const;
    // The folder number of an item (0 for the root or none).
    int FolderOf(const wxTreeItemId& item) const;

private:
    void Add(const marvik::ChooserFolder& folder);

    marvik::StoreKind m_kind;
    std::string m_dataFolder;
};

class CSchTreeCtrl : public CChooserTreeCtrl {
public:
    CSchTreeCtrl(wxWindow* parent, int id, const std::string& dataFolder)
        : CChooserTreeCtrl(parent, id, marvik::StoreKind::Schedules, dataFolder) {}
};

class CPrgTreeCtrl2 : public CChooserTreeCtrl {
public:
    CPrgTreeCtrl2(wxWindow* parent, int id, const std::string& dataFolder)
        : CChooserTreeCtrl(parent, id, marvik::StoreKind::Programs, dataFolder) {}
};

// A program's thumbnail fitted into a square, its aspect kept.
class CPrgThumbCtrl : public wxWindow {
public:
    CPrgThumbCtrl(wxWindow* parent, int id, int size = 200);
    ~CPrgThumbCtrl() override;
    // Null clears it; false when the program has no thumbnail that loads.
    bool SetProgram(const QVXDB_PROGRAM_INFO* program);
    bool HasImage() const { return m_hImage != 0; }

private:
    void OnPaint(wxPaintEvent& event);

    IKHandle m_hImage = 0;
    wxSize m_imageSize;
};

class COpenSchDlg : public wxDialog {
public:
    // `dataFolder` empty: the data folder of this installation.
    explicit COpenSchDlg(wxWindow* parent, const std::string& dataFolder = std::string());

    std::string GetSchedulePath() const { return m_strPath; }
    std::string GetScheduleName() const { return m_strName; }

    void FillList(int folder);
    // "Assign" or a double click: the selected schedule, if any.
    void Commit();

    CSchTreeCtrl* m_tree = nullptr;
    wxListCtrl* m_list = nullptr;
    wxTextCtrl* m_name = nullptr;
    std::vector<marvik::ChooserItem> m_items;  // in list order
    marvik::ChooserSort m_sort;
    int m_nFolder = 0;
    std::string m_strPath;
    std::string m_strName;

private:
    void ShowItems();
    int Selected() const;
    std::string m_dataFolder;
};

class CPrgIODlg : public wxDialog {
public:
    CPrgIODlg(wxWindow* parent, const wxString& title, prompt::Prompt& prompt,
              const std::string& dataFolder);

    bool FillList(int folder);
    // Checks the name and finds the program; false keeps the dialog open.
    virtual bool Commit();

    CPrgTreeCtrl2* m_tree = nullptr;
    wxListCtrl* m_list = nullptr;
    wxTextCtrl* m_name = nullptr;
    CPrgThumbCtrl* m_thumbnail = nullptr;
    std::vector<marvik::ChooserItem> m_items;  // in list order
    marvik::ChooserSort m_sort;
    int m_nFolder = -1;
    std::string m_strPath;
    std::string m_strName;

protected:
    void ShowItems();
    int Selected() const;
    prompt::Prompt& m_prompt;
    std::string m_dataFolder;
};

class CPrgOpenDlg : public CPrgIODlg {
public:
    CPrgOpenDlg(wxWindow* parent, prompt::Prompt& prompt,
                const std::string& dataFolder = std::string());
};
