// The manager's settings records: status monitoring (first line of
// Watch.csv), the default FTP account (FTP.csv), the HTTP server's settings
// (HTTPD.csv and strata.ini), the installation settings that supply default
// accounts, and the reversible password encoding of the settings files.
#pragma once

#include <string>

struct CGeneralSettings {
    static constexpr int kMinWatchInterval = 1;
    static constexpr int kMaxWatchInterval = 60;

    // Minutes between automatic checks, kept within 1..60 so that the watch
    // timer neither fires continuously nor overflows.
    int WatchIntervalMinutes() const;

    int AutoWatch = 0;  // never saved: off after every start
    // The status watch asks for the viewer's file version. Kept as the
    // first field of Watch.csv; the options page has no box for it and
    // passes it through.
    int RetrieveFileVersion = 1;
    int RetrieveProgram = 1;
    int RetrievePanelStatus = 0;
    int RetrievePcInfo = 0;
    int WatchInterval = 5;
    std::string ThumbnailApp;  // empty: the program associated with JPEG files
    std::string ThumbnailArgs;
};

struct CFtpAccount {
    std::string UserName;
    std::string Password;
    int Port = 21;
};

struct CHttpdSettings {
    int AutoStart = 0;
    std::string UserName;
    std::string Password;
    int Port = 80;
    std::string DistributionFolder;
    std::string ViewerStatusFolder;
};

// Accounts that an installation provides; no account is built into the
// program. Kept in section [Install] of the program's INI file in the data
// folder (keys DefaultFtpUserName, DefaultFtpPassword, DefaultHttpUserName,
// DefaultHttpPassword), passwords in the password encoding. Unset keys are
// empty.
struct CInstallSettings {
    std::string DefaultFtpUserName;
    std::string DefaultFtpPassword;
    std::string DefaultHttpUserName;
    std::string DefaultHttpPassword;
};
CInstallSettings LoadInstallSettings(const std::string& iniPath);

// Two upper-case letters per byte: low nibble from 'A', high nibble from 'K'.
// Hides a password from a casual look; it is no encryption. Encoding stops at
// a NUL byte and takes at most 260 bytes.
void EncodePassword(const std::string& password, std::string& out);
// Takes the letters two at a time (at most 520); a last odd letter is
// ignored; a pair that decodes to 0 ends the password.
void DecodePassword(const std::string& encoded, std::string& out);
