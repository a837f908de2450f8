#pragma once

#include "Base/CorvelPage.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class KeyTyper;

// What the assistant's requests do on the desktop outside its own features:
// opening apps, folders and addresses, quitting apps, typing, the system's
// tools and the panel's pages. The composition root binds each entry once;
// one left unset is something this desktop cannot do, and the request that
// needs it answers so.
struct VoiceDesktop {
    // An installed application found by its spoken name.
    struct App {
        QString name;
        QString icon; // an image source for the voice view; empty when none
        QString id;   // what openApp needs to start it (the desktop entry file)
    };
    // A running application the user switches to.
    struct Running {
        QString name;
        std::optional<QString> bundleID;
        qint32 pid = 0;
        bool regular = true;
    };
    // The application in front.
    struct Front {
        QString name;
        QString icon;
    };

    std::function<std::optional<App>(const QString& spokenName)> findApp;
    std::function<bool(const App& app)> openApp;
    // Opens an address in its default handler; the assistant passes only web
    // and mail addresses (VoiceState::openableScheme).
    std::function<bool(const QUrl& url)> openUrl;
    // Opens a folder in the file manager.
    std::function<bool(const QString& path)> openFolder;
    std::function<QList<Running>()> runningApps;
    // This app's own id, never quit by voice.
    std::optional<QString> ownBundleID;
    // Asks the app to quit, as closing its windows does (never forced).
    std::function<void(const Running& app)> quitApp;
    // Starts a program (looked up on the search path) and does not wait.
    std::function<bool(const QString& program, const QStringList& arguments)> run;
    std::function<std::optional<Front>()> frontApp;
    KeyTyper* typer = nullptr;
    // Whether a screenshot tool is there, and taking one with it (saved where
    // the tool keeps its pictures).
    std::function<bool()> canTakeScreenshot;
    std::function<void()> takeScreenshot;
    std::function<void(const QString& text)> copyText;
    // Shows a page of the open panel.
    std::function<void(CorvelPage page)> showPage;
    // The desktop's calendar application.
    std::function<bool()> openCalendar;
    // The desktop's settings for a permission ("accessibility", "screenRecording").
    std::function<bool(const QString& permission)> openPermissionSettings;
};
