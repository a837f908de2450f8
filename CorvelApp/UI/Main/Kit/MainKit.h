#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct AccountUser;

// The rules of the window kits, for the views and the tests.
class MainKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl appIcon READ appIcon CONSTANT FINAL)
    Q_PROPERTY(bool hasAppIcon READ hasAppIcon CONSTANT FINAL)
public:
    using QObject::QObject;

    // A page's side margin and the widest its column grows, whatever a page asks for.
    static constexpr double pageSideFloor = 36;
    static constexpr double pageWidthFloor = 1720;

    // The app's icon as shipped with the app; empty when it is missing.
    static QUrl appIcon();
    static QUrl appIconAt(const QString& resource);
    static bool hasAppIcon() { return !appIcon().isEmpty(); }

    // A caption written all in capitals or all in lower case comes out in
    // sentence case; mixed case, no letters and the empty text stay as they are.
    Q_INVOKABLE static QString sentence(const QString& text);
    // The letter of an avatar: "?" without a user, else the first character
    // of the name (when not empty) or the e-mail address, upper-cased.
    static QString initial(const std::optional<AccountUser>& user);
    Q_INVOKABLE static QString initialOf(bool hasUser, const QString& name, const QString& email);
    Q_INVOKABLE static double pageSide(double side);
    Q_INVOKABLE static double pageWidth(double maxWidth);
};
