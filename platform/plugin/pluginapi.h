/* The plug-in interface between a host program (Marvik, Vigilo, Tempora)
 * and a plug-in module: the records that cross the boundary, the exports a
 * plug-in may define and the host callbacks it receives. One header for both
 * sides; plain C so that a plug-in needs nothing else of the suite.
 *
 * Modules: "Hoister.so" (PluginInfo.xml kind) in plugins/Common/<folder>,
 * "Plugin.so" (full kind) in plugins/Sample/<folder> of the host program's
 * folder. Exports are looked up by their plain names; a plug-in defines them
 * with PLUGIN_EXPORT and C linkage:
 *
 *   PLUGIN_EXPORT int OnInitPlugin(const PluginHostInfo* head,
 *                                  const PluginHostCallbacks* callbacks) { ... }
 *
 * Texts are zero-terminated UTF-8. Everything the host passes (records,
 * texts, the callback table) lives only for the call; a plug-in copies what
 * it keeps. Records with pointers keep their field order with natural
 * alignment; PluginScheduleStatus has no pointer and a fixed size of 344
 * bytes. Calls happen on the host's user-interface thread, one at a time; a
 * plug-in calls the host callbacks only from inside an export call. */
#ifndef LUMELLE_PLUGIN_PLUGINAPI_H
#define LUMELLE_PLUGIN_PLUGINAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLUGIN_EXPORT __attribute__((visibility("default")))

/* A colour as red + green * 256 + blue * 65536. */
typedef uint32_t PluginColour;

/* An icon: width x height pixels, 4 bytes each (red, green, blue, alpha),
 * rows from the top. The image stays the plug-in's; the host copies it
 * before OnQueryPluginInfo's caller goes on and never frees it. */
typedef struct PluginImage {
    int32_t Width;
    int32_t Height;
    const uint8_t* Rgba;
} PluginImage;

/* The head passed to OnInitPlugin. */
typedef struct PluginHostInfo {
    int32_t Value1;            /* 1 */
    int32_t Value2;            /* 0 */
    int32_t Value3;            /* 2 */
    int32_t Value4;            /* 0 */
    const char* ProgramFolder; /* the host program's folder, no trailing '/' */
    const char* PluginFolder;  /* the plug-in's own folder */
    const char* WorkFolder;    /* <data folder>/plugins/<Sample|Common>/<folder name>,
                                  created before the call */
} PluginHostInfo;

/* Field mask bits of PluginScheduleStatus. */
#define PLUGIN_STATUS_PHASE1 0x01 /* requested */
#define PLUGIN_STATUS_PHASE2 0x02 /* distribution time */
#define PLUGIN_STATUS_PHASE3 0x04 /* started */
#define PLUGIN_STATUS_PHASE4 0x08 /* ended */
#define PLUGIN_STATUS_RESULT 0x10
#define PLUGIN_STATUS_MESSAGE 0x20

typedef struct PluginPhaseDate {
    int32_t Year;
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
} PluginPhaseDate;

/* The schedule distribution status the host shows for one panel. */
typedef struct PluginScheduleStatus {
    uint32_t Mask;
    PluginPhaseDate Phase[4];
    int32_t Result; /* 0 success, nonzero error */
    char Message[256];
} PluginScheduleStatus;

/* Host callbacks, C calling convention.
 *
 * The two status callbacks take the panel's host key (host name, IP address
 * or "@" and the viewer ID) - panel names are not unique. They answer 0 when
 * no panel has that key, and in hosts that keep no panel status.
 *
 * The three data callbacks write the XML description of a store file into
 * outputPath and answer nonzero when they did. The name is a plain file name
 * inside the host's store folder: names with '/', '\' or ".." are refused
 * (0), and so is everything while the host knows no store folders. */
typedef int (*PluginSetScheduleStatusProc)(const char* hostKey, const PluginScheduleStatus* status);
typedef int (*PluginGetScheduleStatusProc)(const char* hostKey, PluginScheduleStatus* status);
typedef int (*PluginGetScheduleDataProc)(const char* scheduleFile, int value1, int value2,
                                         const char* outputPath);
typedef int (*PluginGetTimetableDataProc)(const char* timetableFile, int value,
                                          const char* outputPath);
typedef int (*PluginGetProgramDataProc)(const char* programFile, const char* outputPath);

/* The callback table passed to OnInitPlugin. The PluginInfo.xml kind gets
 * null in the two status entries. */
typedef struct PluginHostCallbacks {
    PluginSetScheduleStatusProc SetScheduleStatus;
    PluginGetScheduleStatusProc GetScheduleStatus;
    PluginGetScheduleDataProc GetScheduleData;
    PluginGetTimetableDataProc GetTimetableData;
    PluginGetProgramDataProc GetProgramData;
} PluginHostCallbacks;

/* Custom field types of the panel dialog. */
#define PLUGIN_CUSTOM_NONE 0
#define PLUGIN_CUSTOM_EDIT 1
#define PLUGIN_CUSTOM_COMBO 2

/* What a plug-in says about itself; zero-filled by the host before
 * OnQueryPluginInfo. The host reads each text only within its field, so a
 * missing terminator cuts it there. Null label and preset pointers read as
 * empty texts. */
typedef struct PluginQueryInfo {
    int32_t SpecVersionMajor;
    int32_t SpecVersionMinor;
    int32_t PluginVersionMajor;
    int32_t PluginVersionMinor;
    char PluginId[256];
    char PanelTypeName[256];
    int32_t PanelIcon;
    const PluginImage* IconBitmap; /* or null */
    PluginColour IconTransparentColour;
    PluginColour TextColour;
    PluginColour BackgroundColour;
    uint32_t Reserved1;
    int32_t Custom1Type; /* full kind only, from here on */
    const char* Custom1Label;
    const char* Custom1Preset; /* for a drop-down list: items separated by ';' */
    int32_t Custom2Type;
    const char* Custom2Label;
    const char* Custom2Preset;
    uint32_t Reserved2;
    int32_t PackageValue; /* handed to the database layer's package builder; default 1 */
} PluginQueryInfo;

/* One panel, as the panel and schedule exports receive it. */
typedef struct PluginPanelInfo {
    const char* Name;
    const char* HostKey;
    uint32_t GroupId; /* 0 = none */
    const char* Custom1;
    const char* Custom2;
} PluginPanelInfo;

/* Exports. Required of both kinds: OnInitPlugin, OnQueryPluginInfo,
 * OnUnInitPlugin; of the full kind also OnScheduleAssigned. A missing
 * optional export is never called and counts as answering 1.
 *
 * `scheduleArgs` is an array of three texts: the schedule's file name
 * without folder, the schedule's name, the folder of the package being
 * built. `settings` is the distribution settings text
 * "<YEAR>..</YEAR><MONTH>..</MONTH><DAY>..</DAY><HOUR>..</HOUR><MINUTE>..</MINUTE>
 * <ADDMODE>..</ADDMODE><DIFFCOPY>..</DIFFCOPY>" (one line); the
 * PluginInfo.xml kind gets null in its place. Results marked "ignored" may be
 * anything. */
typedef int (*OnInitPluginProc)(const PluginHostInfo* head, const PluginHostCallbacks* callbacks);
typedef void (*OnQueryPluginInfoProc)(PluginQueryInfo* info);
typedef void (*OnUnInitPluginProc)(void);
typedef int (*OnPanelAddedProc)(const PluginPanelInfo* panel); /* nonzero: accept */
typedef int (*OnPanelInfoEditedProc)(const PluginPanelInfo* before,
                                     const PluginPanelInfo* after); /* nonzero: accept */
typedef int (*OnPanelDeletedProc)(const PluginPanelInfo* panel);    /* nonzero: accept */
typedef int (*OnScheduleAssignStartProc)(const char* settings);     /* ignored */
typedef int (*OnCheckScheduleValidationProc)(const char* settings,
                                             const char* const* scheduleArgs); /* nonzero: go on */
typedef int (*OnScheduleAssignedProc)(const char* settings, const PluginPanelInfo* panel,
                                      const char* const* scheduleArgs); /* nonzero: done */
typedef int (*OnScheduleAssignEndProc)(const char* settings);           /* ignored */
typedef int (*OnScheduleClearStartProc)(void);                          /* ignored */
typedef int (*OnScheduleClearProc)(const PluginPanelInfo* panel);       /* ignored */
typedef int (*OnScheduleClearEndProc)(void);                            /* ignored */
typedef int (*OnMessageReceivedProc)(const char* text);                 /* ignored */
/* Packing hooks of the PluginInfo.xml kind, handed to the database layer:
 * 1 success, 0 failure. */
typedef int (*OnPackageProc)(const char* source, const char* destination);
typedef int (*OnUnPackageProc)(const char* source, const char* destination);
/* OnScheduleDialog, OnPanelWatchStart, OnQueryPanelStatus, OnPanelWatchEnd,
 * OnRefreshInformationStart, OnRefreshInformation, OnRefreshInformationEnd,
 * OnDrawDistributionStatus and OnOffline are looked up but never called. */
typedef int (*OnOfflineProc)(void);

/* Questions from a plug-in to the operator. A host program defines
 * LumelleHostPrompt in its executable and exports it (PLUGIN_EXPORT, linked
 * with -rdynamic or CMake's ENABLE_EXPORTS): it shows a message box without
 * an owner window, kept on top, with the title, the text (UTF-8), the
 * buttons and the icon of `style`, and answers the button pressed. A
 * plug-in looks it up at call time with dlsym(RTLD_DEFAULT,
 * LUMELLE_HOST_PROMPT_NAME), since a host may lack it. Styles and answers
 * keep the Windows message-box values. */
#define LUMELLE_HOST_PROMPT_NAME "LumelleHostPrompt"
#define PLUGIN_MB_OK 0x0u
#define PLUGIN_MB_YESNO 0x4u
#define PLUGIN_MB_ICONEXCLAMATION 0x30u
#define PLUGIN_MB_TASKMODAL 0x2000u
#define PLUGIN_MB_SETFOREGROUND 0x10000u
#define PLUGIN_MB_TOPMOST 0x40000u
#define PLUGIN_IDOK 1
#define PLUGIN_IDYES 6
#define PLUGIN_IDNO 7
typedef int (*LumelleHostPromptProc)(unsigned int style, const char* title, const char* text);
PLUGIN_EXPORT int LumelleHostPrompt(unsigned int style, const char* title, const char* text);

/* Why a plug-in refuses OnInitPlugin. Every host exports
 * LumelleHostInitRefused; a plug-in about to return 0 from OnInitPlugin looks
 * it up with dlsym(RTLD_DEFAULT, LUMELLE_HOST_INIT_REFUSED_NAME) and calls it
 * with an English reason holding one "%s" and that argument (UTF-8). The
 * host's load failure then gives this reason in place of its own "Its
 * initialization failed.". */
#define LUMELLE_HOST_INIT_REFUSED_NAME "LumelleHostInitRefused"
typedef void (*LumelleHostInitRefusedProc)(const char* reason, const char* arg);
PLUGIN_EXPORT void LumelleHostInitRefused(const char* reason, const char* arg);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define PLUGIN_STATIC_ASSERT static_assert
#else
#define PLUGIN_STATIC_ASSERT _Static_assert
#endif

PLUGIN_STATIC_ASSERT(sizeof(PluginPhaseDate) == 20, "PluginPhaseDate");
PLUGIN_STATIC_ASSERT(sizeof(PluginScheduleStatus) == 344, "PluginScheduleStatus size");
PLUGIN_STATIC_ASSERT(offsetof(PluginScheduleStatus, Phase) == 4, "Phase");
PLUGIN_STATIC_ASSERT(offsetof(PluginScheduleStatus, Phase) + 3 * sizeof(PluginPhaseDate) == 64,
                     "Phase 4");
PLUGIN_STATIC_ASSERT(offsetof(PluginScheduleStatus, Result) == 84, "Result");
PLUGIN_STATIC_ASSERT(offsetof(PluginScheduleStatus, Message) == 88, "Message");
#if defined(__LP64__)
PLUGIN_STATIC_ASSERT(offsetof(PluginHostInfo, ProgramFolder) == 16, "ProgramFolder");
PLUGIN_STATIC_ASSERT(sizeof(PluginHostInfo) == 40, "PluginHostInfo size");
PLUGIN_STATIC_ASSERT(sizeof(PluginHostCallbacks) == 40, "PluginHostCallbacks size");
PLUGIN_STATIC_ASSERT(offsetof(PluginQueryInfo, PluginId) == 16, "PluginId");
PLUGIN_STATIC_ASSERT(offsetof(PluginQueryInfo, PanelTypeName) == 272, "PanelTypeName");
PLUGIN_STATIC_ASSERT(offsetof(PluginQueryInfo, PanelIcon) == 528, "PanelIcon");
PLUGIN_STATIC_ASSERT(offsetof(PluginQueryInfo, IconBitmap) == 536, "IconBitmap");
PLUGIN_STATIC_ASSERT(offsetof(PluginQueryInfo, Custom1Label) == 568, "Custom1Label");
PLUGIN_STATIC_ASSERT(offsetof(PluginQueryInfo, PackageValue) == 612, "PackageValue");
PLUGIN_STATIC_ASSERT(sizeof(PluginQueryInfo) == 616, "PluginQueryInfo size");
PLUGIN_STATIC_ASSERT(offsetof(PluginPanelInfo, GroupId) == 16, "GroupId");
PLUGIN_STATIC_ASSERT(sizeof(PluginPanelInfo) == 40, "PluginPanelInfo size");
#endif

#endif /* LUMELLE_PLUGIN_PLUGINAPI_H */
