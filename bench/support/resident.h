// Resident kilobytes of a process and of every process below it (a
// browser's web and network processes), read from /proc.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

struct Resident {
    long self = 0;      // the process itself
    long children = 0;  // every process below it
    long Total() const { return self + children; }
};

// Takes one snapshot of /proc first and follows the parent links afterwards, so a process that
// starts in between is missed.
inline Resident TreeResidentKb(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // pid, parent
    std::vector<std::pair<pid_t, long>> resident;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* e = ::readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
            // Names such as "self" or "meminfo" turn into 0 here, which leaves only the numbered
            // process folders.
            if (pid <= 0) {
                continue;
            }
            std::ifstream status("/proc/" + std::string(e->d_name) + "/status");
            std::string line;
            pid_t parent = 0;
            long kb = 0;
            while (std::getline(status, line)) {
                if (line.rfind("PPid:", 0) == 0) {
                    parent = static_cast<pid_t>(std::atol(line.c_str() + 5));
                } else if (line.rfind("VmRSS:", 0) == 0) {
                    // A kernel thread has no VmRSS line, so its kb stays 0.
                    kb = std::atol(line.c_str() + 6);
                }
            }
            parents.emplace_back(pid, parent);
            resident.emplace_back(pid, kb);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> tree{root};
    // The list grows while it is walked, so it needs an index and a fresh size() each turn. With
    // 11 under 10 and 12 under 11, root 10 gives 10, 11, 12.
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i]) {
                tree.push_back(pid);
            }
        }
    }
    Resident total;
    for (const auto& [pid, kb] : resident) {
        if (pid == root) {
            total.self += kb;
        } else if (std::find(tree.begin(), tree.end(), pid) != tree.end()) {
            // Pages shared between processes count in each one's VmRSS, so the sum can exceed the
            // memory really taken.
            total.children += kb;
        }
    }
    return total;
}

}  // namespace benchsupport
