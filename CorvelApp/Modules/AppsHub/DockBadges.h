#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QDBusServiceWatcher;

namespace DockBadgeRules {

// The desktop-entry id of a launcher entry's address
// ("application://firefox.desktop" is "firefox"); none for anything else.
std::optional<QString> appID(const QString& appUri);

// One application's launcher properties as last announced.
struct Entry {
    qint64 count = 0;
    bool countVisible = false;
    bool urgent = false;
    double progress = 0;
    bool progressVisible = false;
};

// Folds an announcement's properties into the entry (an announcement names
// only what it changes); values of the wrong type are ignored.
void merge(Entry& entry, const QVariantMap& properties);

// The badge an entry shows: its count while the count is visible; none otherwise.
std::optional<QString> badge(const Entry& entry);

} // namespace DockBadgeRules

// The unread badges applications publish for their launchers: the
// com.canonical.Unity.LauncherEntry announcements on the session bus
// (Update(app_uri, properties)), kept per desktop-entry id. The app owns the
// name com.canonical.Unity only when nobody does, so that clients that
// started earlier announce again; a real dock keeps the name, and its
// announcements reach the app all the same. An application that leaves the
// bus loses its badge. Without a session bus nothing is heard. GUI thread only.
class DockBadges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QVariantMap badges READ badgesMap NOTIFY badgesChanged FINAL)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged FINAL)
public:
    explicit DockBadges(QObject* parent = nullptr);

    // Starts listening on `bus` (once).
    void start(QDBusConnection bus);

    // Takes one announcement, as heard from `sender` on the bus (empty: kept
    // until replaced).
    void announce(const QString& appUri, const QVariantMap& properties, const QString& sender = {});

    // The badge of the application with this desktop-entry id; none without one.
    std::optional<QString> badge(const std::optional<QString>& appID) const;
    Q_INVOKABLE QString badgeText(const QString& appID) const { return badge(appID).value_or(QString()); }
    const QHash<QString, QString>& badges() const { return m_badges; }
    bool listening() const { return m_listening; }

Q_SIGNALS:
    void badgesChanged();
    void listeningChanged();

private:
    Q_SLOT void announced(const QDBusMessage& message);
    void senderLeft(const QString& sender);
    void publish();
    QVariantMap badgesMap() const;

    std::optional<QDBusConnection> m_bus;
    QDBusServiceWatcher* m_senders = nullptr;
    QHash<QString, DockBadgeRules::Entry> m_entries;
    QHash<QString, QString> m_senderOf; // app id -> the bus name that announced it
    QHash<QString, QString> m_badges;
    bool m_listening = false;
};
