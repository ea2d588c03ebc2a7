/*
 * Writes a text report of a crash to an open descriptor, from inside the signal handler.
 * WriteCrashReport first copies the process's memory map into a static buffer, then writes the
 * header, the registers and the backtrace, looking each frame up in that copy, and ends with the
 * copy itself. Text is gathered in one static line buffer and flushed piece by piece, so a fault
 * midway leaves the earlier sections in the file. Because these buffers are shared, only one
 * report may be written at a time. PrepareCrashReport has to run in normal context beforehand.
 */
#include "crash/crashreport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace crash {

namespace {

// Deeper stacks lose their outermost frames; the handler's own frames count towards this limit
// too.
constexpr int kMaxFrames = 128;
// /proc/self/maps of a large program (or one under a sanitizer) runs to a
// few hundred kilobytes; untouched pages of this buffer cost nothing.
char s_maps[2 * 1024 * 1024];
// Valid bytes in s_maps. The buffer has no terminating null, so readers must stop at this length.
size_t s_mapsLength = 0;
bool s_mapsCut = false;
// Holds the text between two flushes. The header goes out in one piece, so it must fit here whole,
// program path included.
char s_line[4096];

// Resetting the length first means a failed open leaves an empty map: frames are then printed as
// bare addresses and the report still goes on.
void ReadMemoryMap() {
    s_mapsLength = 0;
    s_mapsCut = false;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    for (;;) {
        // Checked before reading, because a read of zero bytes returns 0 and would pass for the
        // end of the file.
        if (s_mapsLength == sizeof s_maps) {
            s_mapsCut = true;
            break;
        }
        // The kernel hands this file out in chunks, so a short read is not the end; only 0 is.
        ssize_t n = ::read(fd, s_maps + s_mapsLength, sizeof s_maps - s_mapsLength);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        s_mapsLength += size_t(n);
    }
    ::close(fd);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Leaves p on the first character that is not a hex digit, which is how callers step from field to
// field: "1f-" gives 1 * 16 + 15 = 31 with p on the dash. Without a digit at p the result is 0 and
// p stays put.
uint64_t ParseHex(const char*& p, const char* end) {
    uint64_t v = 0;
    int d;
    while (p < end && (d = HexDigit(*p)) >= 0) {
        v = v * 16 + uint64_t(d);
        ++p;
    }
    return v;
}

void SkipSpaces(const char*& p, const char* end) {
    while (p < end && *p == ' ')
        ++p;
}

// Skips the blanks before a field and the field itself.
void SkipField(const char*& p, const char* end) {
    SkipSpaces(p, end);
    while (p < end && *p != ' ')
        ++p;
}

// Finds the mapping that holds `address`: its file (or "[stack]" and the
// like) and the address's offset in that file.
bool FindModule(uintptr_t address, const char** name, size_t* nameLength, uint64_t* offset) {
    const char* p = s_maps;
    const char* end = s_maps + s_mapsLength;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        const char* q = p;
        uint64_t start = ParseHex(q, lineEnd);
        if (q < lineEnd && *q == '-')
            ++q;
        uint64_t stop = ParseHex(q, lineEnd);
        // The end address is exclusive. For a line "1000-3000 r-xp 2000 ..." (hex), address 1234
        // matches and its file offset is 1234 - 1000 + 2000 = 2234.
        if (address >= start && address < stop) {
            // perms, offset, device, inode, path
            SkipField(q, lineEnd);
            // ParseHex does not skip blanks itself and would return 0 here.
            SkipSpaces(q, lineEnd);
            uint64_t fileOffset = ParseHex(q, lineEnd);
            SkipField(q, lineEnd);
            SkipField(q, lineEnd);
            // An anonymous mapping has nothing after the inode, so the name comes out with length
            // 0. Otherwise it points into s_maps, is not null-terminated and holds until the map
            // is read again.
            SkipSpaces(q, lineEnd);
            *name = q;
            *nameLength = size_t(lineEnd - q);
            *offset = address - start + fileOffset;
            return true;
        }
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return false;
}

const char* CodeName(int signal, int code) {
    // These codes mean the same for every signal, so they are settled before the tables for single
    // signals.
    switch (code) {
        case SI_USER:
            return "SI_USER";
        case SI_KERNEL:
            return "SI_KERNEL";
        case SI_QUEUE:
            return "SI_QUEUE";
        case SI_TKILL:
            return "SI_TKILL";
        default:
            break;
    }
    // An entry's position is its code minus one, so the order must not change, and the matching
    // count below has to follow the table's size. SIGSEGV with code 2 gives kSegv[1],
    // "SEGV_ACCERR".
    static const char* const kSegv[] = {"SEGV_MAPERR", "SEGV_ACCERR", "SEGV_BNDERR", "SEGV_PKUERR"};
    static const char* const kBus[] = {"BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR", "BUS_MCEERR_AR",
                                       "BUS_MCEERR_AO"};
    static const char* const kIll[] = {"ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP",
                                       "ILL_PRVOPC", "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
    static const char* const kFpe[] = {"FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF",
                                       "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
    const char* const* names = nullptr;
    int count = 0;
    switch (signal) {
        case SIGSEGV:
            names = kSegv;
            count = 4;
            break;
        case SIGBUS:
            names = kBus;
            count = 5;
            break;
        case SIGILL:
            names = kIll;
            count = 8;
            break;
        case SIGFPE:
            names = kFpe;
            count = 8;
            break;
        default:
            break;
    }
    if (names && code >= 1 && code <= count) {
        return names[code - 1];
    }
    return "?";
}

// Returns 0 when the address is unknown; WriteCrashReport then prints the backtrace from its first
// frame.
uintptr_t ProgramCounter(const void* ucontext) {
    if (!ucontext) {
        return 0;
    }
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void Flush(FixedText& out, int fd) {
    WriteAll(fd, out.Text(), out.Length());
    out.Clear();
}

void WriteRegisters(FixedText& out, int fd, const void* ucontext) {
    out.Append("Registers:\n");
    if (!ucontext) {
        // Left in the buffer here; the caller's next flush writes it.
        out.Append("  (none)\n");
        return;
    }
    const auto* uc = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
    // Listed in the index order of gregs, from r8 at 0 to cr2 at 22; moving a name would mislabel
    // the values.
    static const char* const kNames[] = {"r8",     "r9",  "r10",    "r11",     "r12", "r13",
                                         "r14",    "r15", "rdi",    "rsi",     "rbp", "rbx",
                                         "rdx",    "rax", "rcx",    "rsp",     "rip", "eflags",
                                         "csgsfs", "err", "trapno", "oldmask", "cr2"};
    constexpr int kCount = sizeof kNames / sizeof kNames[0];
    for (int i = 0; i < kCount; ++i) {
        out.Append("  ").Append(kNames[i]).AppendChar(' ');
        out.AppendHex(uint64_t(uc->uc_mcontext.gregs[i]));
        // Four registers to a line. The last index, 22, is not the fourth in its row, so it needs
        // its own test to end the line.
        out.AppendChar(i % 4 == 3 || i == kCount - 1 ? '\n' : ' ');
    }
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out.Append("  x").AppendDecimal(i, 2).AppendChar(' ');
        out.AppendHex(uc->uc_mcontext.regs[i]);
        out.AppendChar(i % 4 == 3 ? '\n' : ' ');
    }
    // x30 leaves its line open (30 % 4 is 2), so sp, pc and pstate continue it.
    out.Append("  sp ").AppendHex(uc->uc_mcontext.sp);
    out.Append("  pc ").AppendHex(uc->uc_mcontext.pc);
    out.Append("  pstate ").AppendHex(uc->uc_mcontext.pstate).AppendChar('\n');
#else
    (void)uc;
    out.Append("  (not available on this machine)\n");
#endif
    Flush(out, fd);
}

}  // namespace

// Covers the signals the handler is installed for; one added to kSignals shows as "?" until it is
// named here.
const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "?";
    }
}

void PrepareCrashReport() {
    // glibc loads libgcc_s on the first backtrace(), which allocates.
    void* frames[2];
    ::backtrace(frames, 2);
}

void WriteCrashReport(int fd, const ReportHeader& header, int signal, const siginfo_t* info,
                      const void* ucontext) {
    ReadMemoryMap();
    FixedText out(s_line, sizeof s_line);
    out.Append("Lumelle crash report\n");
    out.Append("Program: ").Append(header.programPath).AppendChar('\n');
    out.Append("Version: ");
    for (int i = 0; i < 4; ++i) {
        out.AppendDecimal(header.version[i]).Append(i < 3 ? "." : "\n");
    }
    const CrashTime& t = header.time;
    out.Append("Time: ").AppendDecimal(t.year, 4).AppendChar('/').AppendDecimal(t.month, 2);
    out.AppendChar('/').AppendDecimal(t.day, 2).AppendChar(' ').AppendDecimal(t.hour, 2);
    out.AppendChar(':').AppendDecimal(t.minute, 2).AppendChar(':').AppendDecimal(t.second, 2);
    out.AppendChar('\n');
    out.Append("Process: ").AppendDecimal(header.pid).AppendChar('\n');
    out.Append("Thread: ").AppendDecimal(header.tid).AppendChar('\n');
    out.Append("Signal: ").AppendDecimal(signal).AppendChar(' ').Append(SignalName(signal));
    out.AppendChar('\n');
    if (info) {
        out.Append("Code: ").AppendDecimal(info->si_code).AppendChar(' ');
        out.Append(CodeName(signal, info->si_code)).AppendChar('\n');
        out.Append("Fault address: ")
            .AppendHex(uint64_t(uintptr_t(info->si_addr)))
            .AppendChar('\n');
        // A code of 0 or below marks a signal sent by a process. Only then is si_pid meaningful,
        // as it shares its storage with si_addr.
        if (info->si_code <= 0) {
            out.Append("Sender: ").AppendDecimal(info->si_pid).AppendChar('\n');
        }
    }
    out.AppendChar('\n');
    Flush(out, fd);

    WriteRegisters(out, fd, ucontext);
    out.AppendChar('\n');

    out.Append("Backtrace:\n");
    // Flushed before unwinding, since backtrace() may fault or block on a damaged process; the
    // header and registers are then already written.
    Flush(out, fd);
    static void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    // The first frames are the handler's own; start at the crashed one when
    // the unwinder went through the signal frame.
    int first = 0;
    uintptr_t pc = ProgramCounter(ucontext);
    // If the crashed address is not among the frames, first stays 0 and the handler's frames are
    // printed as well.
    for (int i = 0; i < count && pc != 0; ++i) {
        if (uintptr_t(frames[i]) == pc) {
            first = i;
            break;
        }
    }
    for (int i = first; i < count; ++i) {
        uintptr_t address = uintptr_t(frames[i]);
        out.AppendChar('#').AppendDecimal(i - first).AppendChar(' ').AppendHex(address);
        const char* name = nullptr;
        size_t nameLength = 0;
        uint64_t offset = 0;
        // An address outside every mapping, as after a jump through a bad pointer, is printed
        // without a module.
        if (FindModule(address, &name, &nameLength, &offset)) {
            // The length is passed because the name runs on into the next map line; 11 is the
            // length of "[anonymous]".
            out.AppendChar(' ').Append(nameLength ? name : "[anonymous]",
                                       nameLength ? nameLength : 11);
            out.AppendChar('+').AppendHex(offset, 1);
        }
        out.AppendChar('\n');
        Flush(out, fd);
    }
    out.AppendChar('\n');

    out.Append("Memory map:\n");
    Flush(out, fd);
    // Goes straight from the map buffer to the file, being far too large for the line buffer.
    WriteAll(fd, s_maps, s_mapsLength);
    if (s_mapsCut) {
        out.Append("(cut)\n");
        Flush(out, fd);
    }
}

}  // namespace crash
