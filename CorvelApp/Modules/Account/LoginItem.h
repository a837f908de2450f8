#pragma once

#include "Base/QueuedWrites.h"
#include "Platform/LoginItems.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Defaults;

// Whether the app opens at login, shown and changed through the desktop's
// login items. The first sign-in turns it on once, unless the user already
// chose ("Quelby.openAtLoginDecided"). Changes are made off the GUI thread,
// in order. GUI thread.
class LoginItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes its login item.")
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged FINAL)
    Q_PROPERTY(bool needsApproval READ needsApproval NOTIFY needsApprovalChanged FINAL)
public:
    // The argument the autostart entry starts the app with; the launch counts
    // as a start at login, in an installed copy too.
    static constexpr const char* launchArgument = "--login-launch";
    static inline const QString decidedKey = QStringLiteral("Quelby.openAtLoginDecided");

    // Both flags false until refresh().
    LoginItem(LoginItems& items, Defaults& defaults, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    bool needsApproval() const { return m_needsApproval; }

    Q_INVOKABLE void refresh();
    // Shows `on` at once, then registers or unregisters off the GUI thread
    // when that changes anything, and refreshes; a failure is logged and the
    // real state shows.
    Q_INVOKABLE void change(bool on);
    // Waits for the changes asked for so far, and shows the real state.
    void flush();
    // The user's own choice: recorded as decided first, so the first sign-in
    // never overrides it, then applied.
    Q_INVOKABLE void decide(bool on);
    void applyDefaultAfterFirstSignIn();

Q_SIGNALS:
    void enabledChanged();
    void needsApprovalChanged();

private:
    LoginItems& m_items;
    Defaults& m_defaults;
    bool m_enabled = false;
    bool m_needsApproval = false;
    QueuedWrites m_writes; // last: its destructor waits for the changes under way
};
