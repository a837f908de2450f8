/*
 * Maps a fixed table of settings panes to the command that opens each one on the running desktop.
 * desktopOf picks the desktop from the XDG list. The row accessors and command all index the same
 * table, so a row number means the same pane in each of them. A row out of range gives empty text
 * or no command.
 */
#include "Modules/AppsHub/SettingsShortcuts.h"

#include <array>

namespace SettingsShortcuts {

namespace {

struct Row {
    const char* title;
    const char* symbol;
    const char* gnome; // gnome-control-center's panel
    const char* kde;   // systemsettings' module; none when Plasma has no such pane
};

// The order here is the row order callers see. A null kde field marks a pane Plasma lacks, and
// command turns that into no command.
constexpr std::array rows{
    Row{"Wi-Fi", "wifi", "wifi", "kcm_networkmanagement"},
    Row{"Bluetooth", "bluetooth", "bluetooth", "kcm_bluetooth"},
    Row{"Battery", "battery.75percent", "power", "kcm_powerdevilprofilesconfig"},
    Row{"Displays", "display", "display", "kcm_kscreen"},
    Row{"Sound", "speaker.wave.2.fill", "sound", "kcm_pulseaudio"},
    Row{"Focus", "moon.fill", "notifications", "kcm_notifications"},
    Row{"Privacy", "hand.raised.fill", "privacy", nullptr},
    Row{"Login Items", "person.crop.circle.badge.checkmark", "applications", "kcm_autostart"},
};

} // namespace

Desktop desktopOf(const QString& currentDesktop)
{
    // Empty items from doubled or trailing colons are dropped, and names are compared ignoring
    // case. For example, "ubuntu:GNOME" skips the unknown first name and returns gnome.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0)
            return Desktop::gnome;
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return Desktop::kde;
    }
    // Reached only when no item names a known desktop, including an empty or unset variable.
    return Desktop::other;
}

int count()
{
    return int(rows.size());
}

QString title(int row)
{
    return row >= 0 && row < count() ? QString::fromUtf8(rows[std::size_t(row)].title) : QString();
}

QString symbol(int row)
{
    return row >= 0 && row < count() ? QString::fromUtf8(rows[std::size_t(row)].symbol) : QString();
}

std::optional<QStringList> command(int row, Desktop desktop)
{
    if (row < 0 || row >= count())
        return std::nullopt;
    const Row& r = rows[std::size_t(row)];
    // Every row has a GNOME panel, so only the KDE case can lack a pane; any other desktop gets
    // nothing.
    switch (desktop) {
    case Desktop::gnome:
        return QStringList{QStringLiteral("gnome-control-center"), QString::fromUtf8(r.gnome)};
    case Desktop::kde:
        if (!r.kde)
            return std::nullopt;
        return QStringList{QStringLiteral("systemsettings"), QString::fromUtf8(r.kde)};
    case Desktop::other:
        return std::nullopt;
    }
    // Reached only for a Desktop value outside the enum's three.
    return std::nullopt;
}

} // namespace SettingsShortcuts
