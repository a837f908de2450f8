/*
 * Maps a desktop-entry id to the kind of mini view its application gets; browser entries also
 * carry which browser store they read, the window classes to match and the title endings pageTitle
 * strips. One table, built on first use and read-only afterwards, holds every id, and several ids
 * share one entry so the packaged variants of an application behave alike. An unknown id and a
 * missing id both give a default MiniApp.
 */
#include "Modules/AppsHub/MiniKind.h"

#include <QHash>

using namespace MiniKind;
namespace Store = corvel::LocalStore;

namespace {

// `windows` says whether open pages may be listed from the browser's windows; pagesListed falls
// back to it when tabs are not listed through the extension.
MiniApp browser(corvel::LocalStore::Browser which, QStringList classes, QStringList suffixes,
                bool windows = true)
{
    return MiniApp{MiniKind::Browser, which, std::move(classes), std::move(suffixes), windows};
}

// The one table of applications with a mini view, by desktop-entry id:
// the Debian, Flatpak and Snap names of each.
const QHash<QString, MiniApp>& table()
{
    // The lambda fills the static once, on the first call; the language makes that initialisation
    // happen only once even with concurrent callers.
    static const QHash<QString, MiniApp> apps = [] {
        QHash<QString, MiniApp> t;
        // Inserting an id already present would replace its entry, so the last add of an id wins.
        const auto add = [&t](std::initializer_list<const char*> ids, const MiniApp& app) {
            for (const char* id : ids)
                t.insert(QString::fromLatin1(id), app);
        };
        add({"org.gnome.Calendar"}, {Calendar});
        add({"org.gnome.Todo", "org.gnome.Endeavour"}, {Reminders});
        add({"org.gnome.Geary", "thunderbird", "org.mozilla.Thunderbird", "net.thunderbird.Thunderbird",
             "org.gnome.Evolution"},
            {Mail});
        add({"org.gnome.Gnote"}, {Notes});
        add({"chromium", "org.chromium.Chromium", "chromium_chromium"},
            browser(Store::Browser::chromium,
                    {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
                    {QStringLiteral("Chromium")}));
        add({"google-chrome", "com.google.Chrome"},
            browser(Store::Browser::chrome, {QStringLiteral("google-chrome")},
                    {QStringLiteral("Google Chrome")}));
        add({"brave-browser", "com.brave.Browser", "brave_brave"},
            browser(Store::Browser::brave, {QStringLiteral("brave-browser")}, {QStringLiteral("Brave")}));
        add({"microsoft-edge", "com.microsoft.Edge"},
            browser(Store::Browser::edge, {QStringLiteral("microsoft-edge")},
                    {QStringLiteral("Microsoft\u200b Edge"), QStringLiteral("Microsoft Edge")}));
        add({"firefox", "firefox-esr", "org.mozilla.firefox", "firefox_firefox"},
            browser(Store::Browser::firefox, {QStringLiteral("firefox"), QStringLiteral("firefox-esr")},
                    {QStringLiteral("Mozilla Firefox")}, false));
        add({"org.gnome.Nautilus", "nautilus", "thunar", "org.xfce.Thunar", "org.kde.dolphin", "nemo",
             "pcmanfm", "caja"},
            {Finder});
        add({"spotify", "com.spotify.Client", "org.gnome.Rhythmbox3", "org.gnome.Music"}, {Music});
        add({"org.gnome.Settings", "gnome-control-center", "systemsettings", "org.kde.systemsettings"},
            {Settings});
        add({"com.github.eneshecan.WhatsAppForLinux", "whatsapp-for-linux", "whatsdesk"}, {WhatsApp});
        add({"claude-desktop", "com.anthropic.claude-desktop"}, {Claude});
        add({"slack", "com.slack.Slack", "slack_slack"}, {Slack});
        return t;
    }();
    return apps;
}

} // namespace

MiniApp MiniKinds::of(const std::optional<QString>& appID)
{
    if (!appID)
        return {};
    // value() gives a default-constructed MiniApp for an id not in the table, the same as for no
    // id.
    return table().value(*appID);
}

bool MiniKinds::isLive(MiniKind::Kind kind)
{
    // These four kinds are not live; any kind not listed here returns true.
    switch (kind) {
    case Music:
    case Claude:
    case Settings:
    case General:
        return false;
    default:
        return true;
    }
}
