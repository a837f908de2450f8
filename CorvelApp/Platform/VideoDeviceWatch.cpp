#include "Platform/VideoDeviceWatch.h"

#include "Platform/BackgroundWork.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool allDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

VideoDeviceWatch::VideoDeviceWatch(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    // Open file links in /proc name the node by its real path.
    std::error_code ec;
    if (fs::path real = fs::weakly_canonical(m_options.folder, ec); !ec)
        m_options.folder = std::move(real);
}

VideoDeviceWatch::~VideoDeviceWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool VideoDeviceWatch::isNodeName(std::string_view name)
{
    return name.starts_with("video") && allDigits(name.substr(5));
}

void VideoDeviceWatch::start()
{
    if (m_started)
        return;
    m_started = true;
    m_settled = true; // until a scan is needed
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_folderWatch = ::inotify_add_watch(m_fd, m_options.folder.c_str(),
                                        IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR);
    if (m_folderWatch < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &VideoDeviceWatch::readEvents);

    // Watching the folder for opens would report every open of /dev/null and
    // the terminals too: each node gets a watch of its own.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_options.folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (isNodeName(name))
            watchNode(name);
    }
    if (!m_nodes.empty()) {
        m_settled = false;
        scan();
    }
}

void VideoDeviceWatch::watchNode(const std::string& name)
{
    const int wd = ::inotify_add_watch(m_fd, (m_options.folder / name).c_str(), IN_OPEN | IN_CLOSE);
    if (wd < 0) {
        if (errno == EACCES || errno == EPERM)
            m_unwatched.insert(name);
        return;
    }
    m_unwatched.erase(name);
    // The same node under a new name keeps its watch and its count.
    m_nodes[wd].name = name;
}

void VideoDeviceWatch::retryUnwatched()
{
    if (m_fd < 0 || m_unwatched.empty())
        return;
    const std::set<std::string> names = m_unwatched;
    for (const std::string& name : names)
        watchNode(name);
}

void VideoDeviceWatch::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool overflow = false;
    bool rescan = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (const char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            if (event->wd == m_folderWatch) {
                const std::string name = event->len ? std::string(event->name) : std::string();
                if (!isNodeName(name))
                    continue;
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    watchNode(name);
                else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                    m_unwatched.erase(name); // its own watch ends with IN_IGNORED once it is closed
                continue;
            }
            const auto node = m_nodes.find(event->wd);
            if (node == m_nodes.end())
                continue;
            Node& watched = node->second;
            if (event->mask & IN_IGNORED) {
                m_nodes.erase(node);
            } else if (event->mask & IN_OPEN) {
                ++watched.count;
                if (m_scanning)
                    ++watched.opensInScan;
            } else if (event->mask & IN_CLOSE) {
                if (m_scanning)
                    m_closedDuringScan = true;
                if (watched.count > 0)
                    --watched.count;
                // inotify merges an event with the one queued before it when
                // both are alike and unread, so two opens or two closes close
                // together arrive as one: the count alone could stick on or
                // drop early. Each close is settled by a scan, and until it
                // answers the node stays in use.
                watched.pending = true;
                rescan = true;
            }
        }
    }
    if (overflow) {
        // Events were lost: what is open comes from /proc again.
        for (auto& [wd, node] : m_nodes)
            node.pending = true;
        rescan = true;
    }
    if (rescan)
        scan();
    update();
}

void VideoDeviceWatch::scan()
{
    if (m_scanning) {
        m_scanAgain = true;
        return;
    }
    m_scanning = true;
    m_scanAgain = false;
    m_closedDuringScan = false;
    for (auto& [wd, node] : m_nodes)
        node.opensInScan = 0;
    // The scan reads a few thousand /proc links, too slow for the GUI thread.
    BackgroundWork& pool = BackgroundWork::shared();
    const bool queued = pool.run(
        this,
        [root = m_options.procRoot, folder = m_options.folder, uid = ::getuid()] {
            return openNodes(root, uid, folder);
        },
        [this](const std::set<std::string>& open) { scanned(open); });
    if (queued) {
        ++m_scanCount;
        return;
    }
    // The app's workers are full. The scan stays asked for, so what happens
    // meanwhile counts as during it, and starts anew once there is room.
    pool.whenRoom(this, [this] {
        m_scanning = false;
        scan();
    });
}

void VideoDeviceWatch::scanned(const std::set<std::string>& open)
{
    m_scanning = false;
    // A node closed during the scan may have been seen still open: the
    // answer is stale, ask again.
    const bool again = m_scanAgain || m_closedDuringScan;
    if (!again) {
        // The scan cannot tell one holder from two, nor see an open that came
        // after it had passed the opener: those opens count on top. Too high
        // a count is harmless, as the next close scans again.
        for (auto& [wd, node] : m_nodes) {
            node.count = (open.contains(node.name) ? 1 : 0) + node.opensInScan;
            node.pending = false;
        }
    }
    const bool first = !m_settled;
    m_settled = true;
    update();
    if (again)
        scan();
    if (first)
        Q_EMIT settled();
}

void VideoDeviceWatch::update()
{
    const bool inUse = std::any_of(m_nodes.begin(), m_nodes.end(), [](const auto& entry) {
        return entry.second.count > 0 || entry.second.pending;
    });
    if (inUse == m_inUse)
        return;
    m_inUse = inUse;
    Q_EMIT inUseChanged();
}

std::set<std::string> VideoDeviceWatch::openNodes(const fs::path& procRoot, uid_t uid, const fs::path& folder)
{
    std::set<std::string> open;
    std::error_code ec;
    fs::directory_iterator processes(procRoot, ec);
    if (ec)
        return open;
    for (const fs::directory_entry& process : processes) {
        if (!allDigits(process.path().filename().string()))
            continue;
        struct stat info {};
        if (::stat(process.path().c_str(), &info) != 0 || info.st_uid != uid)
            continue;
        // Processes come and go during the scan; any error just skips one.
        fs::directory_iterator fds(process.path() / "fd", ec);
        if (ec) {
            ec.clear();
            continue;
        }
        for (const fs::directory_entry& fd : fds) {
            const fs::path target = fs::read_symlink(fd.path(), ec);
            if (ec) {
                ec.clear();
                continue;
            }
            if (target.parent_path() == folder && isNodeName(target.filename().string()))
                open.insert(target.filename().string());
        }
    }
    return open;
}
