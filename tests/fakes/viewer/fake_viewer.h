// Starts fake_viewer (tests/fakes/viewer/fake_viewer.py), a fake of viewer PCs on
// loopback with a real FTP server each, in a process of its own, and reads
// its journal. Viewers are added before the start:
//
//   fakes::FakeViewer fake(tmp / "viewers");
//   fake.Add("127.0.0.2", "0011223344AA");
//   fake.Add("127.0.0.3").refuseLogin = true;
//   ASSERT_TRUE(fake.Start());
//   fake.PutStatusFile("127.0.0.2", "Capture.jpg", jpeg);
//   fake.WriteQvxComIni(dataFolder);  // echo by TCP, wake packets to the fake
//   QVXCOM_GetScreenCapture(out, "127.0.0.2", "viewer", "secret", fake.Port(), 0);
//   fake.WaitForJournal("127.0.0.2 SENT Status/Capture.jpg");
//
// Every viewer listens on its own address at the same FTP port (Port());
// magic packets go to 127.0.0.1 at WakePort(). The program ends after its
// lifetime or when the object goes away. Nothing leaves loopback.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fakes {

struct ViewerSpec {
    std::string address;  // 127.x.y.z
    std::string mac;      // 12 hexadecimal digits, or empty
    std::string user = "viewer";
    std::string password = "Pw-0f-viewer";
    bool on = true;
    bool refuseLogin = false;   // every login answers 530
    bool refuseUpload = false;  // the login may read, not write
    int delayMs = 0;            // each command is answered this much later
    // Published at the start as Status/FileVersion.ini ([Lumelle]
    // FileVersion=...) when not empty.
    std::string fileVersion;
};

class FakeViewer {
public:
    // Keeps its configuration, journal and the viewers' root folders in
    // `folder` (created).
    explicit FakeViewer(std::string folder);
    ~FakeViewer();
    FakeViewer(const FakeViewer&) = delete;
    FakeViewer& operator=(const FakeViewer&) = delete;

    ViewerSpec& Add(const std::string& address, const std::string& mac = std::string());
    // Starts the program and waits for its ready line. `rebootMs`: how long
    // Reboot.req keeps a viewer off.
    bool Start(int lifetimeSeconds = 120, int rebootMs = 1000);
    // Ends the program (SIGTERM, then SIGKILL) and waits for it.
    void Stop();

    int Port() const { return m_port; }
    int WakePort() const { return m_wakePort; }
    const ViewerSpec& Viewer(const std::string& address) const;
    // The FTP root folder of a viewer, with Status, Control, Packages and
    // Schedules in it.
    std::string Root(const std::string& address) const;
    void PutStatusFile(const std::string& address, const std::string& name,
                       const std::string& data) const;

    std::string JournalPath() const;
    std::vector<std::string> Journal() const;
    bool WaitForJournal(const std::string& line, int timeoutMs = 10000) const;

    // QVXCom.ini in dataFolder for talking to this fake: echo by TCP connect
    // to Port(), power-on packets to 127.0.0.1:WakePort(), short time-outs;
    // `extra` lines go to the end ("[FTP]\r\nMaxCaptureBytes=10\r\n").
    void WriteQvxComIni(const std::string& dataFolder, const std::string& extra = {}) const;

private:
    std::string m_folder;
    std::vector<ViewerSpec> m_viewers;
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = 0;
    int m_wakePort = 0;
};

}  // namespace fakes
