/*
 * Turns stored settings into values the program can use: it bounds the watch interval, converts
 * passwords to and from letter pairs, and reads the default accounts, whose passwords go through
 * DecodePassword.
 */
#include "manager/core/docsettings.h"

#include <algorithm>

#include "os/profile.h"

namespace {

constexpr char kLowBase = 'A';
constexpr char kHighBase = 'K';
constexpr size_t kMaxPasswordBytes = 260;

}  // namespace

int CGeneralSettings::WatchIntervalMinutes() const {
    return std::clamp(WatchInterval, kMinWatchInterval, kMaxWatchInterval);
}

void EncodePassword(const std::string& password, std::string& out) {
    // Clearing comes first, so password and out must be different strings.
    out.clear();
    for (size_t i = 0; i < password.size() && i < kMaxPasswordBytes; ++i) {
        const unsigned char byte = static_cast<unsigned char>(password[i]);
        if (byte == 0) {
            break;
        }
        // The byte 0x70 has low nibble 0 and high nibble 7 and becomes "AR"; the high letter
        // reaches at most 'Z'.
        out += char(kLowBase + (byte & 0x0F));
        out += char(kHighBase + (byte >> 4));
    }
}

void DecodePassword(const std::string& encoded, std::string& out) {
    out.clear();
    const size_t length = std::min(encoded.size(), kMaxPasswordBytes * 2);
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (encoded[i] == 0 || encoded[i + 1] == 0) {
            break;
        }
        const int low = encoded[i] - kLowBase;
        const int high = encoded[i + 1] - kHighBase;
        // "AR" gives 7 * 16 + 0 = 112 again. The letters are not checked, and the mask folds an
        // out-of-range pair into one byte.
        const unsigned char byte = static_cast<unsigned char>((high * 16 + low) & 0xFF);
        if (byte == 0) {
            break;
        }
        out += char(byte);
    }
}

CInstallSettings LoadInstallSettings(const std::string& iniPath) {
    CInstallSettings s;
    const os::Profile ini(iniPath);
    s.DefaultFtpUserName = ini.GetString("Install", "DefaultFtpUserName", "");
    s.DefaultHttpUserName = ini.GetString("Install", "DefaultHttpUserName", "");
    DecodePassword(ini.GetString("Install", "DefaultFtpPassword", ""), s.DefaultFtpPassword);
    DecodePassword(ini.GetString("Install", "DefaultHttpPassword", ""), s.DefaultHttpPassword);
    return s;
}
