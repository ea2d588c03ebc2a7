/*
 * Lets the user browse stored folders and pick a schedule or a program. A folder tree carries a
 * number per item; selecting an item loads that folder's items into m_items, which ShowItems
 * copies into the list, and Commit turns the choice into m_strPath, m_strName and m_nFolder before
 * the dialog ends. List row i has to stay element i of m_items, so a sort reorders the vector and
 * refills the list. The program dialog also shows a thumbnail and takes its name from a text box,
 * checked by CommitProgram.
 */
#include "manager/ui/choosers.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "manager/core/popuprules.h"
#include "manager/core/prompttexts.h"
#include "os/fileio.h"
#include "os/keyhash.h"
#include "os/text.h"
#include "os/wintypes.h"
#include "shared/datafolder.h"
#include "shared/gui/textroom.h"
#include "shared/imagekit.h"

namespace {

// The tree control owns item data and deletes it with the item, so an item needs an object of its
// own from new.
class CFolderData : public wxTreeItemData {
public:
    explicit CFolderData(int number) : m_number(number) {}
    int Number() const { return m_number; }

private:
    int m_number;
};

// An empty argument means the folder GetDataFolder reports.
std::string DataFolderOr(const std::string& given) {
    if (!given.empty()) {
        return given;
    }
    std::string folder;
    GetDataFolder(folder, os::MAX_PATH_LONG, true);
    return folder;
}

wxString Utf8(const std::string& text) {
    return wxString::FromUTF8(text);
}

wxSizer* Labelled(wxWindow* parent, const wxString& label, wxWindow* control, int proportion = 1) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxBOTTOM, 4);
    sizer->Add(control, proportion, wxEXPAND);
    return sizer;
}

// "Assign" and "Cancel" of the choosers; "Assign" is enabled while the name
// box holds text.
wxSizer* AssignButtons(wxWindow* parent, wxTextCtrl* name) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* assign = new wxButton(parent, wxID_OK, _("Assign"));
    // The name box starts empty and wxEVT_TEXT tells only of changes, so the first state is set by
    // hand.
    assign->Disable();
    buttons->Add(assign, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(parent, wxID_CANCEL, _("Cancel")));
    name->Bind(wxEVT_TEXT, [name, assign](wxCommandEvent&) { assign->Enable(!name->IsEmpty()); });
    return buttons;
}

// A folder's items, the newest first.
std::vector<marvik::ChooserItem> LoadNewestFirst(const std::string& dataFolder,
                                                 marvik::StoreKind kind, int folder) {
    std::vector<marvik::ChooserItem> items = marvik::LoadChooserItems(dataFolder, kind, folder);
    std::reverse(items.begin(), items.end());
    return items;
}

// The last-modified text with the widest digits the list may show.
wxString WidestChooserTime(marvik::StoreKind kind) {
    return Utf8(
        marvik::FormatChooserTime(os::DateTime(2028, 8, 28, 20, 58, 58).ToFileTime(), kind));
}

int SelectedRow(const wxListCtrl* list) {
    return int(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

}  // namespace

// --- folder trees ---

CChooserTreeCtrl::CChooserTreeCtrl(wxWindow* parent, int id, marvik::StoreKind kind,
                                   const std::string& dataFolder)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(200, 260), wxTR_DEFAULT_STYLE | wxTR_SINGLE),
      m_kind(kind),
      m_dataFolder(dataFolder) {
    auto* images = new wxImageList(16, 16, true);
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    // Hands the images to the control, which deletes them; index 0, the folder, is the picture all
    // items use.
    AssignImageList(images);
}

// Can be run again, since it starts from an empty tree. The root gets number 0, so folders with
// parent 0 hang from it.
void CChooserTreeCtrl::Init() {
    DeleteAllItems();
    AddRoot(m_kind == marvik::StoreKind::Schedules ? _("Schedules") : _("Programs"), 0, 0,
            new CFolderData(0));
    LoadTree();
}

void CChooserTreeCtrl::LoadTree() {
    // A tree file may hold many thousands of folders: each line finds its
    // parent by number at once and each folder's children are sorted once,
    // rather than a search of the whole tree and a sort per line. The first
    // folder of a number is the one found, as the search from the root
    // finds the root for 0; only a file that repeats numbers can tell.
    const wxTreeItemId root = GetRootItem();
    std::unordered_map<int, wxTreeItemId, os::KeyHash> items{{FolderOf(root), root}};
    std::vector<wxTreeItemId> parents;
    for (const marvik::ChooserFolder& folder : marvik::LoadTreeFolders(m_dataFolder, m_kind)) {
        // A parent is found only if its line came earlier; otherwise the folder goes to the top
        // level.
        const auto found = items.find(folder.parent);
        const wxTreeItemId parent = found != items.end() ? found->second : root;
        const wxTreeItemId item =
            AppendItem(parent, Utf8(folder.name), 0, 0, new CFolderData(folder.number));
        // emplace keeps an entry that is there, so a second folder numbered 5 is added to the tree
        // but gets no children.
        items.emplace(folder.number, item);
        // Counts direct children only and is 1 just after the first one: three children give 1, 2,
        // 3, so the parent is listed once.
        if (GetChildrenCount(parent, false) == 1) {
            parents.push_back(parent);
        }
    }
    for (const wxTreeItemId& parent : parents) {
        SortChildren(parent);
    }
    Expand(root);
}

void CChooserTreeCtrl::AddItemFromLine(const std::string& line) {
    marvik::ChooserFolder folder;
    if (marvik::ParseTreeLine(line, folder)) {
        Add(folder);
    }
}

void CChooserTreeCtrl::Add(const marvik::ChooserFolder& folder) {
    const wxTreeItemId root = GetRootItem();
    wxTreeItemId parent = FindItemByData(root, folder.parent);
    if (!parent.IsOk()) {
        parent = root;  // a parent not found: a top-level folder
    }
    AppendItem(parent, Utf8(folder.name), 0, 0, new CFolderData(folder.number));
    SortChildren(parent);
}

// Searches depth first and tests the item itself before its children, so 0 from the root ends at
// once. An invalid id means not found.
wxTreeItemId CChooserTreeCtrl::FindItemByData(const wxTreeItemId& from, int number) const {
    if (!from.IsOk()) {
        return wxTreeItemId();
    }
    if (FolderOf(from) == number) {
        return from;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(from, cookie); child.IsOk();
         child = GetNextChild(from, cookie)) {
        const wxTreeItemId found = FindItemByData(child, number);
        if (found.IsOk()) {
            return found;
        }
    }
    return wxTreeItemId();
}

// An invalid item gives 0, the root's number, so a cleared selection reads as the top folder. The
// cast holds because the items here are all made with CFolderData.
int CChooserTreeCtrl::FolderOf(const wxTreeItemId& item) const {
    if (!item.IsOk()) {
        return 0;
    }
    auto* data = static_cast<CFolderData*>(GetItemData(item));
    return data ? data->Number() : 0;
}

// --- thumbnail ---

CPrgThumbCtrl::CPrgThumbCtrl(wxWindow* parent, int id, int size)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(size, size), wxBORDER_SUNKEN) {
    // The constructor's size includes the sunken border; this makes the inside the full square,
    // and SetMinSize then keeps the outer size in a sizer.
    SetClientSize(size, size);
    SetMinSize(GetSize());
    // wxAutoBufferedPaintDC needs this style: nothing erases the background first, so OnPaint
    // covers the whole area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CPrgThumbCtrl::OnPaint, this);
}

CPrgThumbCtrl::~CPrgThumbCtrl() {
    SetProgram(nullptr);
}

// Frees the old picture before anything else, so at most one handle is held and a null program, or
// one without a thumbnail, leaves the box empty. The program is read during the call and its
// pointer is not kept.
bool CPrgThumbCtrl::SetProgram(const QVXDB_PROGRAM_INFO* program) {
    if (m_hImage) {
        ImageKitFreeMemory(m_hImage);
        m_hImage = 0;
    }
    m_imageSize = wxSize();
    bool loaded = false;
    std::string path;
    if (program && QVXDB_GetProgramThumbnail(program, path)) {
        m_hImage = ImageKitFileLoad(path.c_str(), 0, -1, -1, 0, 0, 0, 0);
        loaded = m_hImage != 0;
        if (loaded) {
            // Only the size, to keep the picture's aspect in the square.
            wxLogNull quiet;
            wxImage probe;
            // When wxImage can't read the file, m_imageSize stays 0 by 0 although the picture is
            // loaded, and FitImage gets those zeros.
            if (probe.LoadFile(Utf8(path))) {
                m_imageSize = probe.GetSize();
            }
        }
    }
    Refresh();
    return loaded;
}

void CPrgThumbCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
    dc.Clear();
    if (m_hImage) {
        const marvik::PopupRect r =
            marvik::FitImage(m_imageSize.x, m_imageSize.y, {0, 0, size.x, size.y});
        // From position and size to edges: x 10 and width 100 give a right edge of 110.
        const IKRect rect{r.x, r.y, r.x + r.width, r.y + r.height};
        wxDC* target = &dc;
        ImageKitImageOut(target, m_hImage, &rect, 1, 1, 0);
    }
}

// --- schedules ---

COpenSchDlg::COpenSchDlg(wxWindow* parent, const std::string& dataFolder)
    : wxDialog(parent, wxID_ANY, _("Assign Schedule"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dataFolder(DataFolderOr(dataFolder)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panes = new wxBoxSizer(wxHORIZONTAL);
    m_tree = new CSchTreeCtrl(this, 1030, m_dataFolder);
    m_list = new wxListCtrl(this, 1000, wxDefaultPosition, wxSize(340, 260),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->InsertColumn(0, _("Schedule Name"), wxLIST_FORMAT_LEFT, 200);
    m_list->InsertColumn(1, _("Last Modified Date & Time"), wxLIST_FORMAT_CENTRE, 120);
    FitColumnHeaders(m_list, {wxString(), WidestChooserTime(marvik::StoreKind::Schedules)});
    panes->Add(Labelled(this, _("Schedule &Folder Tree :"), m_tree), 0, wxEXPAND | wxRIGHT, 10);
    panes->Add(Labelled(this, _("&List of schedules in selected folder :"), m_list), 1, wxEXPAND);
    top->Add(panes, 1, wxEXPAND | wxALL, 10);
    m_name =
        new wxTextCtrl(this, 1024, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    top->Add(Labelled(this, _("Schedule &Name :"), m_name, 0), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(AssignButtons(this, m_name), 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);

    // Filled before the handlers are bound, so building the tree starts no FillList; the call at
    // the end of the constructor shows folder 0.
    m_tree->Init();
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        m_nFolder = m_tree->FolderOf(e.GetItem());
        FillList(m_nFolder);
    });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        m_name->SetValue(Utf8(m_items[size_t(e.GetIndex())].name));
    });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { m_name->Clear(); });
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        m_sort.Click(e.GetColumn());
        ShowItems();
    });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { Commit(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Commit(); }, wxID_OK);
    FillList(0);
}

int COpenSchDlg::Selected() const {
    return SelectedRow(m_list);
}

void COpenSchDlg::FillList(int folder) {
    m_items = LoadNewestFirst(m_dataFolder, marvik::StoreKind::Schedules, folder);
    ShowItems();
}

void COpenSchDlg::ShowItems() {
    const int selected = Selected();
    const std::string keep = selected >= 0 ? m_items[size_t(selected)].path : std::string();
    // Sorts the vector before the list is filled, so a row number stays an index into m_items.
    // Folders loaded later are sorted too.
    m_sort.Apply(marvik::StoreKind::Schedules, m_items);
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const long row = m_list->InsertItem(long(i), Utf8(m_items[i].name));
        m_list->SetItem(row, 1,
                        FormatChooserTime(m_items[i].lastWrite, marvik::StoreKind::Schedules));
        if (!keep.empty() && m_items[i].path == keep) {
            m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    }
    // Clear sends wxEVT_TEXT, which disables Assign: without a row there is nothing to commit.
    if (Selected() < 0) {
        m_name->Clear();
    }
}

// Runs for Assign and for a double click or Enter on a row. Without a selection the dialog stays
// open.
void COpenSchDlg::Commit() {
    const int selected = Selected();
    if (selected < 0) {
        return;
    }
    m_strPath = m_items[size_t(selected)].path;
    m_strName = m_items[size_t(selected)].name;
    m_nFolder = m_tree->GetSelection().IsOk() ? m_tree->FolderOf(m_tree->GetSelection()) : 0;
    EndModal(wxID_OK);
}

// --- programs ---

CPrgIODlg::CPrgIODlg(wxWindow* parent, const wxString& title, prompt::Prompt& prompt,
                     const std::string& dataFolder)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_prompt(prompt),
      m_dataFolder(DataFolderOr(dataFolder)) {
    // Builds the parts but leaves the tree empty: Init is left to CPrgOpenDlg, which runs when the
    // handlers below are already bound.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panes = new wxBoxSizer(wxHORIZONTAL);
    m_tree = new CPrgTreeCtrl2(this, 1020, m_dataFolder);
    m_list = new wxListCtrl(this, 1038, wxDefaultPosition, wxSize(390, 260),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->InsertColumn(0, _("Program Name"), wxLIST_FORMAT_LEFT, 180);
    m_list->InsertColumn(1, _("Duration Time"), wxLIST_FORMAT_CENTRE, 70);
    m_list->InsertColumn(2, _("Last Modified Date & Time"), wxLIST_FORMAT_CENTRE, 130);
    FitColumnHeaders(m_list,
                     {wxString(), wxString(), WidestChooserTime(marvik::StoreKind::Programs)});
    m_thumbnail = new CPrgThumbCtrl(this, 1072, 200);
    panes->Add(Labelled(this, _("Program &folder Tree :"), m_tree), 0, wxEXPAND | wxRIGHT, 10);
    panes->Add(Labelled(this, _("&List of Programs in selected folder :"), m_list), 1,
               wxEXPAND | wxRIGHT, 10);
    panes->Add(Labelled(this, _("Program &thumbnail image :"), m_thumbnail, 0), 0);
    top->Add(panes, 1, wxEXPAND | wxALL, 10);
    m_name = new wxTextCtrl(this, 1039);
    top->Add(Labelled(this, _("Program &Name :"), m_name, 0), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(AssignButtons(this, m_name), 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);

    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        FillList(m_tree->FolderOf(e.GetItem()));
        m_name->Clear();
    });
    // One handler for both events reads the selection as it is now, so moving from one row to
    // another ends with the new name and picture, whatever the order of the events.
    auto selection = [this](wxListEvent&) {
        const int selected = Selected();
        m_name->SetValue(selected >= 0 ? Utf8(m_items[size_t(selected)].name) : wxString());
        m_thumbnail->SetProgram(selected >= 0 ? &m_items[size_t(selected)].program : nullptr);
    };
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, selection);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, selection);
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        m_sort.Click(e.GetColumn());
        // Only a column click sorts here: FillList does not, so a newly chosen folder appears
        // newest first whatever was clicked before.
        m_sort.Apply(marvik::StoreKind::Programs, m_items);
        ShowItems();
    });
    auto commit = [this] {
        if (Commit()) {
            EndModal(wxID_OK);
        }
    };
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [commit](wxListEvent&) { commit(); });
    Bind(
        wxEVT_BUTTON, [commit](wxCommandEvent&) { commit(); }, wxID_OK);
    FillList(0);
}

int CPrgIODlg::Selected() const {
    return SelectedRow(m_list);
}

bool CPrgIODlg::FillList(int folder) {
    m_thumbnail->SetProgram(nullptr);
    m_items = LoadNewestFirst(m_dataFolder, marvik::StoreKind::Programs, folder);
    ShowItems();
    return true;
}

void CPrgIODlg::ShowItems() {
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const long row = m_list->InsertItem(long(i), Utf8(m_items[i].name));
        m_list->SetItem(row, 1, marvik::FormatPlayTime(m_items[i].playTime));
        m_list->SetItem(row, 2,
                        FormatChooserTime(m_items[i].lastWrite, marvik::StoreKind::Programs));
    }
}

// CommitProgram judges the typed name, the selected row (-1 for none) and the folder's items
// together. On failure the prompt shows its message and false keeps the dialog open, with
// m_strName set but the path empty, so no earlier path is left.
bool CPrgIODlg::Commit() {
    const marvik::ProgramCommit c =
        marvik::CommitProgram(m_name->GetValue().utf8_string(), Selected(), m_items);
    m_strName = c.name;
    if (!c.ok) {
        m_strPath.clear();
        m_prompt.Ask(marvik::PromptRequest(c.stringId, c.args));
        return false;
    }
    m_strPath = c.path;
    // Here -1 tells that no folder was selected, where COpenSchDlg gives 0.
    m_nFolder = m_tree->GetSelection().IsOk() ? m_tree->FolderOf(m_tree->GetSelection()) : -1;
    return true;
}

CPrgOpenDlg::CPrgOpenDlg(wxWindow* parent, prompt::Prompt& prompt, const std::string& dataFolder)
    : CPrgIODlg(parent, _("Assign Program"), prompt, dataFolder) {
    // The tree's first use may list the store into folder 0: fill again.
    m_tree->Init();
    // The handler bound by the base constructor may run here and fill folder 0; the root as
    // selection also makes Commit report 0, not -1.
    m_tree->SelectItem(m_tree->GetRootItem());
    FillList(0);
    // Typing is closed off, so the name comes from the list's selection handler; SetValue still
    // works on a read-only box.
    m_name->SetEditable(false);
}
