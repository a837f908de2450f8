#include "Platform/LoginItems.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace {

QString reasonOf(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// The value of `key` in the [Desktop Entry] group, or nothing.
std::optional<QString> entryValue(const QString& text, const QString& key)
{
    bool inEntry = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

XdgAutostart::XdgAutostart(std::filesystem::path configHome, QString appID, QStringList command)
    : m_file(configHome / "autostart" / (appID.toStdString() + ".desktop")), m_appID(std::move(appID)),
      m_command(std::move(command))
{}

std::filesystem::path XdgAutostart::standardConfigHome()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return config;
    return corvel::CorvelPaths::homeDirectory() / ".config";
}

QString XdgAutostart::execArgument(const QString& argument)
{
    // The Desktop Entry specification's reserved characters need quoting;
    // inside quotes '"', '`', '$' and '\' take a backslash. The file format
    // then escapes every backslash once more.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = argument.isEmpty() || std::any_of(argument.begin(), argument.end(),
                                                         [](QChar c) { return reserved.contains(c); });
    QString out = argument;
    out.replace(QLatin1Char('%'), QLatin1String("%%"));
    if (!quote)
        return out;
    QString escaped;
    for (const QChar c : out) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString XdgAutostart::entry() const
{
    QStringList exec;
    for (const QString& argument : m_command)
        exec.append(execArgument(argument));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quelby\n"
                          "Comment=Opens Quelby when you log in\n") +
           QStringLiteral("Exec=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n') +
           QStringLiteral("Icon=") + m_appID + QLatin1Char('\n') +
           QStringLiteral("Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

LoginItems::Status XdgAutostart::status() const
{
    std::string bytes;
    if (corvel::AtomicFile::read(m_file, bytes, 64 * 1024))
        return Status::notRegistered;
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // An entry the desktop's own settings switched off counts as off.
    if (entryValue(text, QStringLiteral("Hidden")) == QLatin1String("true") ||
        entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return Status::notRegistered;
    return Status::enabled;
}

std::optional<QString> XdgAutostart::registerApp()
{
    if (const std::error_code error = corvel::PrivateFiles::createMissing(m_file.parent_path()))
        return reasonOf(error);
    const std::string text = entry().toStdString();
    if (const std::error_code error = corvel::AtomicFile::write(m_file, text, 0644))
        return reasonOf(error);
    return std::nullopt;
}

std::optional<QString> XdgAutostart::unregisterApp()
{
    if (::unlink(m_file.c_str()) != 0 && errno != ENOENT)
        return reasonOf(std::error_code(errno, std::generic_category()));
    return std::nullopt;
}

std::optional<QString> DemoLoginItems::registerApp()
{
    ++changes;
    if (failure)
        return failure;
    m_status = Status::enabled;
    return std::nullopt;
}

std::optional<QString> DemoLoginItems::unregisterApp()
{
    ++changes;
    if (failure)
        return failure;
    m_status = Status::notRegistered;
    return std::nullopt;
}
