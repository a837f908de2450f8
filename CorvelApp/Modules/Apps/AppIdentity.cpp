/*
 * Resolves a window to an application id, trying in turn the window's own hint, its process's
 * Flatpak or Snap cgroup, the WM_CLASS matcher and its executable's name. ProcessInfo carries the
 * /proc readers as functions, so a Resolver can be handed other readers. identify() skips any
 * reader left empty.
 */
#include "Modules/Apps/AppIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace AppIdentity {

ProcessInfo ProcessInfo::proc()
{
    ProcessInfo info;
    // At most 64 KiB of the cgroup file are read; a pid of zero or less, or a file that cannot be
    // opened, gives empty.
    info.cgroup = [](qint32 pid) {
        QFile file(QStringLiteral("/proc/%1/cgroup").arg(pid));
        if (pid <= 0 || !file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.read(64 * 1024));
    };
    info.executable = [](qint32 pid) {
        return pid <= 0 ? QString() : QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    };
    return info;
}

std::optional<QString> fromCgroup(const QString& cgroup)
{
    // Flatpak: app-flatpak-<id>-<number>.scope; Snap: snap.<snap>.<app>-<uuid>.scope
    // (older snapd: snap.<snap>.<app>.<uuid>.scope), anywhere in a line's path.
    static const QRegularExpression flatpak(QStringLiteral(R"(/app-flatpak-([A-Za-z0-9._-]+?)-\d+\.scope\s*$)"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression snap(
        QStringLiteral(R"(/snap\.([a-z0-9-]+)\.([A-Za-z0-9_-]+?)[.-][0-9a-f]{8}-[0-9a-f-]+\.scope\s*$)"),
        QRegularExpression::MultilineOption);
    // Flatpak is tried first; the lazy id stops before the last "-<digits>.scope", so
    // app-flatpak-org.foo.Bar-1234.scope gives org.foo.Bar.
    if (const QRegularExpressionMatch m = flatpak.match(cgroup); m.hasMatch())
        return m.captured(1);
    // Snap joins the snap and app names with an underscore: snap.foo.bar-<uuid>.scope gives
    // foo_bar.
    if (const QRegularExpressionMatch m = snap.match(cgroup); m.hasMatch())
        return m.captured(1) + QLatin1Char('_') + m.captured(2);
    return std::nullopt;
}

Resolver::Resolver(const QList<RunningApps::KnownApp>& apps) : m_apps(apps), m_matcher(apps)
{
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        m_byID.insert(m_apps[i].id, i);
        // The first entry for a program keeps it, while for a repeated id the last entry is kept.
        if (!m_apps[i].program.isEmpty() && !m_byProgram.contains(m_apps[i].program))
            m_byProgram.insert(m_apps[i].program, i);
    }
}

const RunningApps::KnownApp* Resolver::app(const QString& id) const
{
    const auto it = m_byID.constFind(id);
    return it == m_byID.constEnd() ? nullptr : &m_apps[*it];
}

std::optional<QString> Resolver::identify(const Workspace::Window& window, const ProcessInfo& process) const
{
    QString hint = window.appHint;
    // chop(8) removes ".desktop", so a hint that is only ".desktop" becomes empty and the next
    // source is tried.
    if (hint.endsWith(QLatin1String(".desktop")))
        hint.chop(8);
    if (!hint.isEmpty())
        return hint;
    if (window.pid > 0 && process.cgroup) {
        if (const std::optional<QString> sandboxed = fromCgroup(process.cgroup(window.pid)))
            return sandboxed;
    }
    if (const RunningApps::KnownApp* known = m_matcher.match(window))
        return known->id;
    if (window.pid > 0 && process.executable) {
        const QString program = QFileInfo(process.executable(window.pid)).fileName();
        if (!program.isEmpty()) {
            const auto it = m_byProgram.constFind(program);
            // An executable that no entry starts is given back as its bare file name.
            return it == m_byProgram.constEnd() ? program : m_apps[*it].id;
        }
    }
    return std::nullopt;
}

} // namespace AppIdentity
