#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the main window's menu bar asks of the rest of the app: the main
// window at a section, the maker's web pages and support mail, and quitting.
// Each does nothing until the app sets it. GUI thread.
class AppMenuActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the menu's actions.")
    // The desktop's standard key sequences of the Edit items.
    Q_PROPERTY(QString undoKeys READ undoKeys CONSTANT FINAL)
    Q_PROPERTY(QString redoKeys READ redoKeys CONSTANT FINAL)
    Q_PROPERTY(QString cutKeys READ cutKeys CONSTANT FINAL)
    Q_PROPERTY(QString copyKeys READ copyKeys CONSTANT FINAL)
    Q_PROPERTY(QString pasteKeys READ pasteKeys CONSTANT FINAL)
    Q_PROPERTY(QString selectAllKeys READ selectAllKeys CONSTANT FINAL)
public:
    using QObject::QObject;

    // The web pages and mail address the Help menu opens.
    static QUrl website(const QUrl& base);
    // The base address with the path components "legal" and "privacy" added.
    static QUrl privacy(const QUrl& base);
    static QUrl support(const QString& mailbox);

    static QString keys(QKeySequence::StandardKey key)
    {
        return QKeySequence(key).toString(QKeySequence::PortableText);
    }
    static QString undoKeys() { return keys(QKeySequence::Undo); }
    static QString redoKeys() { return keys(QKeySequence::Redo); }
    static QString cutKeys() { return keys(QKeySequence::Cut); }
    static QString copyKeys() { return keys(QKeySequence::Copy); }
    static QString pasteKeys() { return keys(QKeySequence::Paste); }
    static QString selectAllKeys() { return keys(QKeySequence::SelectAll); }

    Q_INVOKABLE void openMainWindow() const { run(mainWindow); }
    Q_INVOKABLE void openSettings() const { run(settings); }
    Q_INVOKABLE void showAccount() const { run(account); }
    Q_INVOKABLE void openCorvelSection() const { run(corvelSection); }
    Q_INVOKABLE void openWebsite() const { run(websitePage); }
    Q_INVOKABLE void openPrivacy() const { run(privacyPage); }
    Q_INVOKABLE void openSupport() const { run(supportMail); }
    Q_INVOKABLE void bringAllToFront() const { run(raiseAll); }
    Q_INVOKABLE void quit() const { run(quitApp); }

    std::function<void()> mainWindow, settings, account, corvelSection;
    std::function<void()> websitePage, privacyPage, supportMail;
    std::function<void()> raiseAll, quitApp;

private:
    static void run(const std::function<void()>& action)
    {
        if (action)
            action();
    }
};
