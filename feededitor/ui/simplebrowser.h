// SimpleBrowser: the live preview pane of the editor's views, a browser
// whose page is replaced by an HTML text held in memory. It never goes
// anywhere else: every navigation but the page's own load is refused.
//
//   auto* pane = new SimpleBrowser(view, IDC_PREVIEW);
//   pane->WriteHtml(feed::update_template(s, folders, log), themeFolder);
#pragma once

#include <string>

#include <wx/panel.h>

class wxWebView;

class SimpleBrowser : public wxPanel {
public:
    SimpleBrowser(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

    // Shows the page; relative names in it are taken from baseFolder ("":
    // none).
    void WriteHtml(const std::string& html, const std::string& baseFolder = std::string());
    // An empty page.
    void ClearDocument();
    // The page last written.
    const std::string& Html() const { return m_html; }
    // Whether the page last written has finished loading.
    bool Loaded() const { return m_loaded; }
    wxWebView* WebView() const { return m_web; }

private:
    wxWebView* m_web = nullptr;
    std::string m_html;
    std::string m_baseUrl;
    bool m_loaded = false;
    bool m_unpainted = false;
};
