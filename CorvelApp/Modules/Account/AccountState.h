#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <optional>

// The signed-in account. Fields only for now: sign-in, the sealed session and
// its restore come with the account feature.
class AccountState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool signedIn READ signedIn WRITE setSignedIn NOTIFY signedInChanged FINAL)
    Q_PROPERTY(bool needsSignIn READ needsSignIn WRITE setNeedsSignIn NOTIFY needsSignInChanged FINAL)
    Q_PROPERTY(bool restoring READ restoring WRITE setRestoring NOTIFY restoringChanged FINAL)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged FINAL)
public:
    // A named demonstration account (no network), or the real one.
    struct Mode {
        std::optional<QString> fake;

        static Mode live() { return {}; }
        static Mode demo(const QString& name) { return {name}; }
        bool isFake() const { return fake.has_value(); }
        bool operator==(const Mode&) const = default;
    };

    explicit AccountState(Mode mode = Mode::live(), QObject* parent = nullptr) : QObject(parent), m_mode(mode) {}

    Mode mode() const { return m_mode; }

    bool signedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn)
    {
        if (assignIfChanged(m_signedIn, signedIn))
            Q_EMIT signedInChanged();
    }

    // The app requires the user to sign in.
    bool needsSignIn() const { return m_needsSignIn; }
    void setNeedsSignIn(bool needs)
    {
        if (assignIfChanged(m_needsSignIn, needs))
            Q_EMIT needsSignInChanged();
    }

    // The stored session is being restored at start.
    bool restoring() const { return m_restoring; }
    void setRestoring(bool restoring)
    {
        if (assignIfChanged(m_restoring, restoring))
            Q_EMIT restoringChanged();
    }

    // The last sign-in problem, for the user.
    std::optional<QString> error() const { return m_error; }
    void setError(const std::optional<QString>& error)
    {
        if (assignIfChanged(m_error, error))
            Q_EMIT errorChanged();
    }

Q_SIGNALS:
    void signedInChanged();
    void needsSignInChanged();
    void restoringChanged();
    void errorChanged();

private:
    Mode m_mode;
    bool m_signedIn = false;
    bool m_needsSignIn = false;
    bool m_restoring = false;
    std::optional<QString> m_error;
};
