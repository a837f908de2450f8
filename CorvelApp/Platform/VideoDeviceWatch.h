#pragma once

#include <QObject>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>

class QSocketNotifier;

// Whether a camera node (video0, video1, ... in the device folder) is open in
// any process, kept current by inotify: each node's opens are counted as they
// come, and the folder is watched for nodes that come and go. What was open
// before the watch began is found by one scan of /proc off the GUI thread at
// the start; a close is settled by another such scan, since closes cannot be
// counted exactly (see readEvents). Nothing is read while no camera is opened
// or closed. Without inotify or the folder every camera reads as not in use.
class VideoDeviceWatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::filesystem::path folder = "/dev";
        std::filesystem::path procRoot = "/proc";
    };

    explicit VideoDeviceWatch(Options options, QObject* parent = nullptr);
    ~VideoDeviceWatch() override;

    // Starts watching and the first scan. Once; a second call does nothing.
    void start();
    bool isStarted() const { return m_started; }
    // Started, and the first scan has answered.
    bool isSettled() const { return m_settled; }
    bool inUse() const { return m_inUse; }
    // A scan runs, or waits for room among the app's worker threads.
    bool isScanning() const { return m_scanning; }
    // Scans of /proc started so far: one at the start, then one per close (or burst of closes).
    int scanCount() const { return m_scanCount; }
    // Tries again the nodes that could not be watched (read access to a node
    // is often granted only when the user's session becomes the active one).
    void retryUnwatched();

    // "video" followed by digits only.
    static bool isNodeName(std::string_view name);
    // The camera nodes of `folder` that a process of `uid` under `procRoot` holds open.
    static std::set<std::string> openNodes(const std::filesystem::path& procRoot, uid_t uid,
                                           const std::filesystem::path& folder);

Q_SIGNALS:
    void inUseChanged();
    // The first scan has answered.
    void settled();

private:
    struct Node {
        std::string name;
        int count = 0;        // holders: the last scan's, plus opens since, less closes
        bool pending = false; // closed since the last scan, which is asked for again
        int opensInScan = 0;  // opens while the current scan runs
    };

    void watchNode(const std::string& name);
    void readEvents();
    void scan();
    void scanned(const std::set<std::string>& open);
    void update();

    Options m_options;
    int m_fd = -1;
    int m_folderWatch = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, Node> m_nodes;       // by watch descriptor
    std::set<std::string> m_unwatched; // nodes present but not readable
    bool m_started = false;
    bool m_settled = false;
    bool m_scanning = false;
    bool m_scanAgain = false;
    bool m_closedDuringScan = false;
    bool m_inUse = false;
    int m_scanCount = 0;
};
