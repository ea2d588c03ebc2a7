// Fuzzes what the manager takes from the distributor: the changed records
// of the distribution store, carried into the panels' sections. The first
// byte picks the data type and the side, the rest is cut into records of
// that type (identifiers folded onto the few the panels hold, so that most
// records match). Besides crashes and leaks it stops when an ended reserve
// entry is still held by a section of its side afterwards.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "manager/core/marvikdocmodel.h"
#include "manager/core/statusupdates.h"
#include "tests/fuzz/fuzzsupport.h"

using fuzzsupport::Die;

namespace {

CHttpPullStandardPlugin* const kPull = reinterpret_cast<CHttpPullStandardPlugin*>(uintptr_t{16});
constexpr int kIds = 4;

std::string Work() {
    return fuzzsupport::PathOf("Marvik");
}

// Two push and two pull panels; every section holds one of the identifiers
// 1 to 4, the interrupt and telop sections of every other panel a stop
// command.
void Prepare(CMarvikDocModel& model) {
    model.SetDataFolder(fuzzsupport::Folder());
    model.SetWorkFolder(Work());
    model.HttpdSettings.DistributionFolder = fuzzsupport::PathOf("dist");
    for (int i = 0; i < 4; ++i) {
        CPanelStatus* p = model.AppendPanel(i < 2 ? "10.0.0." + std::to_string(i)
                                                  : "@viewer-" + std::to_string(i));
        p->Stale = 0;
        p->PullPlugin = i < 2 ? nullptr : kPull;
        const int id = 1 + i % kIds;
        p->Schedule.RequestId = id;
        p->Schedule.State = SCHEDULE_STATE_REQUESTED;
        p->Schedule.Flags = DIST_FLAG_REQUESTED;
        for (CDistSection* s : {&p->Interrupt, &p->Telop, &p->Updater}) {
            s->RequestId = 1 + (id + 1) % kIds;
            s->Flags = DIST_FLAG_REQUESTED;
        }
        if (i % 2) {
            p->Interrupt.File = "%PROGRAM_STOP%";
            p->Telop.File = "%TELOP_STOP%";
        }
        p->WatchRequestId = 1 + (id + 2) % kIds;
        p->WatchState = COMMAND_STATE_RUNNING;
        p->ControlRequestId = id;
        p->DataRequestId = 1 + (id + 3) % kIds;
        p->DataRequestFolder = Work() + "/fromviewer/" + std::to_string(i);
    }
}

template <typename Record>
std::vector<Record> Cut(const uint8_t* data, size_t size) {
    std::vector<Record> records;
    for (size_t at = 0; at + sizeof(Record) <= size || (at < size && records.empty());
         at += sizeof(Record)) {
        Record r{};
        std::memcpy(&r, data + at, std::min(sizeof(Record), size - at));
        r.Id = 1 + int(uint32_t(r.Id) % kIds);
        r.Status %= 9;
        records.push_back(r);
    }
    return records;
}

template <typename Record>
std::function<int(int, Record*, int)> Changed(const std::vector<Record>& records, int side,
                                              bool& fetched) {
    return [&records, side, &fetched](int s, Record* out, int max) {
        if (s != side || fetched) {
            return 0;
        }
        const int n = int(records.size());
        if (!out) {
            return n;
        }
        fetched = true;
        const int k = std::min(n, max);
        std::copy(records.begin(), records.begin() + k, out);
        return k;
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::Start("statusrecords");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int type = data[0] % 3;
    const int side = (data[0] / 3) % 2;
    os::RemoveFolderContents(fuzzsupport::Folder() + "/Marvik", fuzzsupport::Folder());
    mkdir(Work().c_str(), 0700);
    CMarvikDocModel model;
    Prepare(model);
    // The store answers nothing else: finds fail, deletes and cancels are
    // dropped, so nothing reaches a real store.
    CStatusApi api;
    CMessageQueue::DistApi dist;
    dist.DeleteReserveArray = dist.DeleteInterruptArray =
        dist.DeleteCommandArray = [](int, int32_t*, int) { return 1; };
    model.RequestQueue.SetDistApi(dist);
    bool fetched = false;
    CDistributionStatus status(model);
    if (type == 0) {
        const auto records = Cut<QVXDIST_RESERVE_DATA>(data + 1, size - 1);
        api.GetChangedReserveArray = Changed(records, side, fetched);
        status.SetApi(api);
        status.UpdateReserveStatus(side);
        for (const QVXDIST_RESERVE_DATA& r : records) {
            if (r.Status != QVXDIST_STATUS_SUCCESS && r.Status != QVXDIST_STATUS_CANCELED &&
                r.Status != QVXDIST_STATUS_ERROR) {
                continue;
            }
            for (const auto& p : model.Panels()) {
                if (int(p->IsPull()) == side && p->Schedule.RequestId == r.Id) {
                    Die("an ended reserve entry is still held");
                }
            }
        }
    } else if (type == 1) {
        const auto records = Cut<QVXDIST_INTERRUPT_DATA>(data + 1, size - 1);
        api.GetChangedInterruptArray = Changed(records, side, fetched);
        status.SetApi(api);
        status.UpdateInterruptStatus(side);
    } else {
        const auto records = Cut<QVXDIST_COMMAND_DATA>(data + 1, size - 1);
        api.GetChangedCommandArray = Changed(records, side, fetched);
        status.SetApi(api);
        status.UpdateCommandStatus(side);
    }
    status.RefreshReserveStatus();
    status.RefreshInterruptStatus();
    status.RefreshCommandStatus();
    return 0;
}
