/*
 * Lists the applications the app can drive, in request order, and filters them to the ones the
 * probe reports installed.
 */
#include "Modules/Permissions/AutomationTarget.h"

const QList<AutomationTarget>& AutomationTarget::known()
{
    // Built once, on the first call. The first entry must stay the X server, because installed()
    // keeps index 0 without checking it.
    static const QList<AutomationTarget> targets{
        {QStringLiteral("X Server"), QStringLiteral("org.x.Xorg")},
        {QStringLiteral("Rhythmbox"), QStringLiteral("org.gnome.Rhythmbox3")},
        {QStringLiteral("Spotify"), QStringLiteral("com.spotify.Client")},
        {QStringLiteral("Notes"), QStringLiteral("org.gnome.Notes")},
        {QStringLiteral("Thunderbird"), QStringLiteral("org.mozilla.Thunderbird")},
        {QStringLiteral("Firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("Chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("Brave"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("Edge"), QStringLiteral("com.microsoft.Edge")},
        {QStringLiteral("Arc"), QStringLiteral("company.thebrowser.Browser")},
    };
    return targets;
}

QList<AutomationTarget> AutomationTarget::installed(const PermissionProbe& probe)
{
    QList<AutomationTarget> result;
    const QList<AutomationTarget>& targets = known();
    for (qsizetype i = 0; i < targets.size(); ++i)
        if (i == 0 || probe.isInstalled(targets[i].bundle))
            result << targets[i];
    return result;
}
