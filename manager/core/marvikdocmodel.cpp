/*
 * Holds the panel records and keeps them matched to the items of the panel tree. m_panels owns the
 * records, while m_byKey and m_bySerial hold plain pointers into it, so code that adds, removes or
 * re-keys a record must bring these maps up to date. A rebuild marks the records stale, lets tree
 * items claim them again, clears what their plug-ins don't support and deletes those left
 * unclaimed. Between rebuilds, items and records refer to each other by serial number, never by
 * pointer, so either side may disappear first. The folder, service and account setters supply what
 * the rest of the model works with.
 */
#include "manager/core/marvikdocmodel.h"

#include <algorithm>

#include "os/fileio.h"
#include "qvxsqlite/qvxsqlite.h"
#include "shared/dailylog.h"
#include "shared/datafolder.h"

CMarvikDocModel::CMarvikDocModel() {
    // GetNextAccessTime tests this same field to tell a pull panel from a push one.
    thePullOwner.PullPlugin = PullOwnerMarker();
    thePushOwner.PullPlugin = nullptr;
    // The lambda keeps `this`, which stays valid because the model can't be copied or moved.
    m_findPlugins = [this](const std::string& pluginId) { return FindPlugins(pluginId); };
    m_capabilities = &ReadXmlPluginCapabilities;
}

CMarvikDocModel::~CMarvikDocModel() {
    UnloadPlugins();
    // The site is a member and goes with the model, so the callbacks must not keep pointing to it.
    // The comparison leaves a site set by another model in place.
    if (GetPluginStatusSite() == &m_statusSite) {
        SetPluginStatusSite(nullptr);
    }
}

void CMarvikDocModel::SetChartServices(CChartServices* chart) {
    // m_chart is never null, so Chart() can dereference it unchecked. The object isn't owned and
    // must outlive its use here.
    m_chart = chart ? chart : &NullChartServices();
}

void CMarvikDocModel::SetPrompt(prompt::Prompt* prompt) {
    m_prompt = prompt ? prompt : &m_defaultPrompt;
}

void CMarvikDocModel::SetDataFolder(std::string folder) {
    m_dataFolder = std::move(folder);
}

void CMarvikDocModel::SetWorkFolder(std::string folder) {
    m_workFolder = std::move(folder);
}

std::string CMarvikDocModel::DataFolder() const {
    if (!m_dataFolder.empty()) {
        return m_dataFolder;
    }
    std::string folder;
    if (!GetDataFolder(folder, os::MAX_PATH_LONG, false)) {
        return std::string();
    }
    return folder;
}

std::string CMarvikDocModel::WorkFolder() const {
    if (!m_workFolder.empty()) {
        return m_workFolder;
    }
    // An unknown data folder yields an empty work folder instead of a relative "Marvik".
    const std::string data = DataFolder();
    return data.empty() ? std::string() : os::JoinPath(data, "Marvik");
}

std::string CMarvikDocModel::WorkFilePath(const char* name) const {
    return os::JoinPath(WorkFolder(), name);
}

void CMarvikDocModel::ApplyInstallSettings(const CInstallSettings& settings) {
    // Overwrites the FTP user name and password, so an account read before this call is lost.
    m_install = settings;
    FtpAccount.UserName = settings.DefaultFtpUserName;
    FtpAccount.Password = settings.DefaultFtpPassword;
}

// --- Panel records ---

void CMarvikDocModel::IndexPanel(CPanelStatus* panel) {
    // try_emplace keeps the record already indexed, so the first in array order wins. A repeated
    // key sets m_keysRepeat, which stops FindByKeyInOrder from comparing keys directly, as that
    // could return the second holder.
    if (!m_byKey.try_emplace(panel->HostKey, panel).second) {
        m_keysRepeat = true;
    }
}

void CMarvikDocModel::RebuildIndex() {
    m_byKey.clear();
    m_keysRepeat = false;
    m_byKey.reserve(m_panels.size());
    for (const auto& panel : m_panels) {
        IndexPanel(panel.get());
    }
}

CPanelStatus* CMarvikDocModel::FindByKey(const std::string& hostKey) {
    auto it = m_byKey.find(hostKey);
    // The record's own key is compared as well, since an index entry may be out of date. A key
    // with no entry returns null without a rebuild.
    if (it != m_byKey.end() && it->second->HostKey == hostKey) {
        return it->second;
    }
    if (it != m_byKey.end()) {
        // Someone changed a HostKey behind the index's back; rebuild once.
        RebuildIndex();
        it = m_byKey.find(hostKey);
        return it == m_byKey.end() ? nullptr : it->second;
    }
    return nullptr;
}

CPanelStatus* CMarvikDocModel::FindByKeyInOrder(const std::string& hostKey, size_t& next) {
    // While every key is held once, a record found by comparing keys is the
    // one the index would give.
    constexpr size_t kAhead = 8;
    if (!m_keysRepeat) {
        // With next at 5, records 5 to 12 are compared; a match at 6 moves next to 7. Near the end
        // the range is cut to the array's size.
        const size_t end = std::min(m_panels.size(), next + kAhead);
        for (size_t i = next; i < end; ++i) {
            if (m_panels[i]->HostKey == hostKey) {
                next = i + 1;
                return m_panels[i].get();
            }
        }
    }
    CPanelStatus* found = FindByKey(hostKey);
    // Catch up when the record lies a little further on.
    constexpr size_t kCatchUp = 64;
    const size_t end = std::min(m_panels.size(), next + kCatchUp);
    // With next at 5, a record at 40 lies within 5 to 68, so next becomes 41. One behind next or
    // beyond that range leaves next alone, and the walk goes on from the old place.
    for (size_t i = next; found && i < end; ++i) {
        if (m_panels[i].get() == found) {
            next = i + 1;
            break;
        }
    }
    return found;
}

CPanelStatus* CMarvikDocModel::AppendPanel(const std::string& hostKey) {
    auto panel = std::make_unique<CPanelStatus>(hostKey);
    panel->Stale = 1;
    // The pointer stays good when the vector grows, because only the owning pointers move, not the
    // records.
    CPanelStatus* raw = panel.get();
    m_panels.push_back(std::move(panel));
    m_bySerial.emplace(raw->Serial(), raw);
    IndexPanel(raw);
    return raw;
}

void CMarvikDocModel::RebuildPanels(const std::vector<CPanelItem*>& items) {
    MarkAllPanelsStale();
    for (CPanelItem* item : items) {
        AddOrUpdatePanel(item);
    }
    // Runs after the items are added because it needs the plug-ins they resolved; records still
    // stale have no xml plug-in and are skipped.
    ClearUnsupportedSections();
    DeleteStalePanels();
}

void CMarvikDocModel::MarkAllPanelsStale() {
    for (const auto& panel : m_panels) {
        panel->Stale = 1;
        panel->FullPlugin = nullptr;
        panel->XmlPlugin = nullptr;
        panel->PullPlugin = nullptr;
        // The tree may already have destroyed the item, so it is not touched;
        // it names its record by serial, which is looked up before any use.
        panel->ItemSerial = 0;
    }
}

void CMarvikDocModel::AddOrUpdatePanel(CPanelItem* item) {
    if (!item || item->IsGroup()) {
        return;
    }
    // Only a record that no item has claimed in this rebuild may be taken, so
    // a duplicate host key never takes another panel's record.
    CPanelStatus* record = FindByKey(item->HostKey);
    // Say two items share key "A" and one record exists: the first item takes it, the second finds
    // it no longer stale, searches in vain and gets a new one. In the next rebuild both records
    // are stale again, so the same tree order gives each item its former record.
    if (record && !record->Stale) {
        theLog().Error("[Panel] Duplicate host key in the panel tree: " + item->HostKey);
        record = nullptr;
        for (const auto& panel : m_panels) {
            if (panel->Stale && panel->HostKey == item->HostKey) {
                record = panel.get();
                break;
            }
        }
    }
    if (!record) {
        record = AppendPanel(item->HostKey);
    }
    record->ItemSerial = item->Serial();
    item->StatusSerial = record->Serial();
    record->Stale = 0;
    if (m_findPlugins) {
        const PanelPlugins found = m_findPlugins(item->PluginId);
        // A plug-in that isn't found leaves the pointer as it was, which is null after
        // MarkAllPanelsStale.
        if (found.Pull) {
            record->PullPlugin = found.Pull;
        }
        if (found.Xml) {
            record->XmlPlugin = found.Xml;
        }
        if (found.Full) {
            record->FullPlugin = found.Full;
        }
    }
}

void CMarvikDocModel::DeleteStalePanels() {
    bool removed = false;
    for (size_t i = m_panels.size(); i-- > 0;) {
        CPanelStatus* panel = m_panels[i].get();
        if (panel->Stale != 1) {
            continue;
        }
        // The serial is read before the record is destroyed. Emptied slots are removed together
        // after the loop, which keeps the order of the rest.
        m_bySerial.erase(panel->Serial());
        removed = true;
        m_panels[i].reset();
    }
    if (removed) {
        std::erase_if(m_panels, [](const auto& p) { return !p; });
        // The index still points to destroyed records, and a deleted record may have hidden a
        // later one with the same key.
        RebuildIndex();
    }
}

void CMarvikDocModel::ClearUnsupportedSections() {
    if (!m_capabilities) {
        return;
    }
    for (const auto& holder : m_panels) {
        CPanelStatus& p = *holder;
        // Without an xml plug-in there are no capabilities to judge by, so such a record keeps all
        // its sections.
        if (!p.XmlPlugin) {
            continue;
        }
        const XmlPluginCapabilities caps = m_capabilities(p.XmlPlugin);
        if (!caps.Schedule) {
            p.Schedule.Name.clear();
            p.Schedule.File.clear();
            p.ResetSchedule();
        }
        if (!caps.Program) {
            p.Interrupt.Name.clear();
            p.Interrupt.File.clear();
            p.ResetInterrupt();
        }
        if (!caps.Telop) {
            p.Telop.Name.clear();
            p.Telop.File.clear();
            p.ResetTelop();
        }
        if (!caps.Updater) {
            p.Updater.Name.clear();
            p.Updater.File.clear();
            p.ResetUpdater();
            p.UpdaterKind = 0;
        }
        if (!caps.PanelSchedule) {
            p.DataRequestFolder.clear();
            p.DataRequestResult.clear();
            p.ResetDataRequest();
        }
        if (!caps.PlayingInfo) {
            p.OnAirProgram.clear();
        }
        if (!caps.PanelStatus) {
            p.PanelInput.clear();
            p.PanelModel.clear();
            p.PanelResolution.clear();
            p.PanelSignal.clear();
            p.PanelPower.clear();
            p.PanelStatusText.clear();
            p.PanelStatusError.clear();
            p.PanelCount = 0;
        }
        if (!caps.PcStatus) {
            p.MemoryTotal.clear();
            p.CpuUsage.clear();
            p.DataFolderTotal.clear();
            p.DataFolderFree.clear();
            p.SystemInfoText.clear();
        }
        if (!caps.LogRetrieval) {
            p.LogsDate = os::DateTime::NoDate();
            p.FilesFolder.clear();
        }
    }
}

void CMarvikDocModel::DeleteAllPanels() {
    m_bySerial.clear();
    m_panels.clear();
    m_byKey.clear();
}

bool CMarvikDocModel::RenamePanel(const std::string& oldKey, const std::string& newKey) {
    if (oldKey == newKey) {
        return FindByKey(oldKey) != nullptr;
    }
    CPanelStatus* panel = FindByKey(oldKey);
    if (!panel) {
        theLog().Error("[Panel] Rename: no record for host key " + oldKey);
        return false;
    }
    // This lookup may rebuild the index, but that doesn't move records, so `panel` stays valid.
    if (FindByKey(newKey)) {
        theLog().Error("[Panel] Rename: host key already in use: " + newKey);
        return false;
    }
    panel->HostKey = newKey;
    // Also makes another record that still holds the old key findable under it.
    RebuildIndex();
    return true;
}

CPanelStatus* CMarvikDocModel::FindPanel(const std::string& hostKey, CPanelItem* item) {
    // An item may outlive the record it names; only a live record is used.
    CPanelStatus* cached = item ? PanelBySerial(item->StatusSerial) : nullptr;
    if (cached && !cached->Stale) {
        // When the link agrees on both sides the record is returned without looking at hostKey.
        if (cached->ItemSerial == item->Serial()) {
            return cached;
        }
        if (cached->HostKey == hostKey) {
            // The record has the right key but names another item, so it is linked to this one.
            cached->ItemSerial = item->Serial();
            return cached;
        }
    }
    CPanelStatus* result = FindByKey(hostKey);
    if (item) {
        // Only the item's side is set here; the next call finds the record by serial and, if it
        // isn't stale, completes the link. Zero drops a serial that led nowhere.
        item->StatusSerial = result ? result->Serial() : 0;
    }
    return result;
}

CPanelStatus* CMarvikDocModel::PanelBySerial(uint64_t serial) const {
    auto it = m_bySerial.find(serial);
    return it == m_bySerial.end() ? nullptr : it->second;
}

void CMarvikDocModel::SetAutoWatch(CPanelStatus* panel, int on) {
    if (panel) {
        panel->AutoWatch = on ? 1 : 0;
    }
}

void CMarvikDocModel::SetWatchOptionFlag(CPanelStatus* panel, int on) {
    if (panel) {
        // Any nonzero value is stored as 1.
        panel->CaptureScreen = on ? 1 : 0;
    }
}

std::string CMarvikDocModel::ViewerInfoDbPath() const {
    const std::string data = DataFolder();
    return data.empty() ? std::string() : os::JoinPath(data, "ViewerInfo.db");
}

int CMarvikDocModel::GetNextAccessTime(CPanelStatus* panel) {
    if (!panel || !panel->PullPlugin) {
        return 0;
    }
    // Every queued request of a pull panel asks; a server without the
    // database would log a failed open each time.
    const std::string db = ViewerInfoDbPath();
    if (db.empty() || !os::IsRegularFile(db)) {
        return 0;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offset = 0;
    const int found = QVXSQLITE_GetNextAccessTimeByViewerID(
        db.c_str(), panel->HostKey.c_str(), &year, &month, &day, &hour, &minute, &second, &offset);
    // The stored time and offset change together or not at all. A result with an earlier year or
    // an invalid date is still returned as found, so nonzero doesn't prove that anything was
    // stored.
    if (found && year >= 2000) {
        const os::DateTime next(year, month, day, hour, minute, second);
        if (next.IsValid()) {
            panel->NextAccessTime = next;
            panel->NextAccessValue = offset;
        }
    }
    return found;
}

void CMarvikDocModel::RefreshAllNextAccessTimes() {
    for (const auto& panel : m_panels) {
        // Results are ignored, so one panel without an entry doesn't stop the others.
        GetNextAccessTime(panel.get());
    }
}
