#include "Platform/MediaPlayers.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int timeoutMs = 2000;

QVariant unwrap(QVariant v)
{
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

QVariantMap map(const QVariant& value)
{
    const QVariant v = unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    return v.toMap();
}

double number(const QVariant& value)
{
    bool ok = false;
    const double x = unwrap(value).toDouble(&ok);
    return ok && std::isfinite(x) ? x : 0;
}

// A string, a path, or a list of strings joined by ", " (the artists), whole.
QString text(const QVariant& value)
{
    const QVariant v = unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentSignature() == QLatin1String("o"))
            return qdbus_cast<QDBusObjectPath>(arg).path();
        if (arg.currentSignature() == QLatin1String("as"))
            return MediaText::artists(qdbus_cast<QStringList>(arg));
        return {};
    }
    if (v.userType() == QMetaType::QStringList)
        return MediaText::artists(v.toStringList());
    return v.userType() == QMetaType::QString ? v.toString() : QString();
}

// A text for the views: as `text`, capped.
QString shown(const QVariant& value)
{
    return MediaText::capped(text(value));
}

QDBusMessage call(const QString& service, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, mprisPath, interface, method);
    m.setArguments(arguments);
    return m;
}

// A method of the bus itself.
QDBusMessage busCall(const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method);
    m.setArguments(arguments);
    return m;
}

// Fire and forget: the answer is not awaited.
void send(const QDBusConnection& bus, const QDBusMessage& m)
{
    QDBusConnection(bus).asyncCall(m, timeoutMs);
}

QCoro::Task<QStringList> playerNames(QDBusConnection bus)
{
    const QDBusMessage question = busCall(QStringLiteral("ListNames"));
    const QDBusMessage names = co_await bus.asyncCall(question, timeoutMs);
    QStringList players;
    if (names.type() == QDBusMessage::ReplyMessage && !names.arguments().isEmpty()) {
        for (const QString& name : names.arguments().constFirst().toStringList())
            if (name.startsWith(mprisPrefix))
                players.append(name);
    }
    players.sort();
    co_return players;
}

// The readings of GetAll answers, two per player (its player and its root interface).
QList<MediaPlayers::Reading> readingsOf(const QStringList& names, const QList<QDBusMessage>& answers)
{
    QList<MediaPlayers::Reading> readings;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QDBusMessage& answer = answers[2 * i];
        const QDBusMessage& root = answers[2 * i + 1];
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            continue;
        MediaPlayers::Reading r = DBusMediaPlayers::reading(names[i], map(answer.arguments().constFirst()));
        if (root.type() == QDBusMessage::ReplyMessage && !root.arguments().isEmpty()) {
            const QVariantMap p = map(root.arguments().constFirst());
            r.desktopEntry = shown(p.value(QStringLiteral("DesktopEntry")));
            r.name = shown(p.value(QStringLiteral("Identity")));
        }
        readings.append(r);
    }
    return readings;
}

// The GetAll answers of each player's player and root interfaces, in that order.
QCoro::Task<QList<QDBusMessage>> askPlayers(QDBusConnection bus, QStringList names)
{
    QList<QDBusPendingCall> calls;
    for (const QString& name : names) {
        const QDBusMessage player = call(name, propertiesInterface, QStringLiteral("GetAll"), {playerInterface});
        calls.append(bus.asyncCall(player, timeoutMs));
        const QDBusMessage root = call(name, propertiesInterface, QStringLiteral("GetAll"), {rootInterface});
        calls.append(bus.asyncCall(root, timeoutMs));
    }
    QList<QDBusMessage> answers;
    for (QDBusPendingCall& pending : calls)
        answers.append(co_await pending);
    co_return answers;
}

QCoro::Task<> identifyTask(QDBusConnection bus, qint64 pid, QPointer<QObject> context,
                           std::function<void(std::optional<MediaPlayers::Identity>)> done)
{
    const QStringList names = co_await playerNames(bus);
    std::optional<MediaPlayers::Identity> found;
    for (const QString& name : names) {
        const QDBusMessage question = busCall(QStringLiteral("GetConnectionUnixProcessID"), {name});
        const QDBusMessage owner = co_await bus.asyncCall(question, timeoutMs);
        if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty() ||
            qint64(owner.arguments().constFirst().toUInt()) != pid)
            continue;
        const QDBusMessage rootQuestion = call(name, propertiesInterface, QStringLiteral("GetAll"), {rootInterface});
        const QDBusMessage root = co_await bus.asyncCall(rootQuestion, timeoutMs);
        MediaPlayers::Identity identity;
        identity.service = name;
        if (root.type() == QDBusMessage::ReplyMessage && !root.arguments().isEmpty()) {
            const QVariantMap p = map(root.arguments().constFirst());
            identity.desktopEntry = shown(p.value(QStringLiteral("DesktopEntry")));
            identity.name = shown(p.value(QStringLiteral("Identity")));
        }
        found = identity;
        break;
    }
    if (context)
        done(found);
}

QCoro::Task<> keyTask(QDBusConnection bus, MediaPlayers::Key key)
{
    const QStringList names = co_await playerNames(bus);
    QString target;
    for (const QString& name : names) {
        const QDBusMessage question =
            call(name, propertiesInterface, QStringLiteral("Get"), {playerInterface, QStringLiteral("PlaybackStatus")});
        const QDBusMessage status = co_await bus.asyncCall(question, timeoutMs);
        if (target.isEmpty())
            target = name;
        if (status.type() == QDBusMessage::ReplyMessage && !status.arguments().isEmpty() &&
            text(status.arguments().constFirst()) == QLatin1String("Playing")) {
            target = name;
            break;
        }
    }
    if (target.isEmpty())
        co_return;
    const QString method = key == MediaPlayers::Key::next       ? QStringLiteral("Next")
                           : key == MediaPlayers::Key::previous ? QStringLiteral("Previous")
                                                                : QStringLiteral("PlayPause");
    send(bus, call(target, playerInterface, method));
}

QString commandMethod(MediaPlayers::Command command)
{
    switch (command) {
    case MediaPlayers::Command::play: return QStringLiteral("Play");
    case MediaPlayers::Command::pause: return QStringLiteral("Pause");
    case MediaPlayers::Command::playPause: return QStringLiteral("PlayPause");
    case MediaPlayers::Command::stop: return QStringLiteral("Stop");
    case MediaPlayers::Command::next: return QStringLiteral("Next");
    case MediaPlayers::Command::previous: return QStringLiteral("Previous");
    }
    return {};
}

} // namespace

QString MediaText::capped(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = std::max<qsizetype>(limit, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut);
}

QString MediaText::artists(const QStringList& names)
{
    QStringList kept;
    for (const QString& name : names) {
        if (kept.size() == artistsLimit)
            break;
        if (!name.isEmpty())
            kept.append(capped(name, artistLimit));
    }
    return capped(kept.join(QStringLiteral(", ")));
}

DBusMediaPlayers::DBusMediaPlayers(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_unpack(this)
{
    if (!m_bus.isConnected())
        return;
    // The players' names are kept from the bus's own announcements, so a poll
    // while none runs asks the bus nothing. The watch begins before the list
    // is asked for: the answer then holds every change before it, and the
    // announcements that follow it hold every change after.
    // A trailing '*' makes the name before it a namespace: every name under it.
    auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.mpris.MediaPlayer2*"), m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& owner) {
                m_players.removeAll(name);
                if (!owner.isEmpty() && name.startsWith(mprisPrefix)) {
                    m_players.append(name);
                    m_players.sort();
                }
            });
    auto* listing =
        new QDBusPendingCallWatcher(m_bus.asyncCall(busCall(QStringLiteral("ListNames")), timeoutMs), this);
    connect(listing, &QDBusPendingCallWatcher::finished, this, [this, listing] {
        listing->deleteLater();
        const QDBusMessage names = listing->reply();
        if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty())
            return; // each poll asks the bus then
        m_players.clear();
        for (const QString& name : names.arguments().constFirst().toStringList())
            if (name.startsWith(mprisPrefix))
                m_players.append(name);
        m_players.sort();
        m_playersKnown = true;
    });
}

MediaPlayers::Reading DBusMediaPlayers::reading(const QString& service, const QVariantMap& properties)
{
    Reading r;
    r.service = service;
    r.status = shown(properties.value(QStringLiteral("PlaybackStatus")));
    r.position = number(properties.value(QStringLiteral("Position"))) / 1e6;
    const QVariantMap metadata = map(properties.value(QStringLiteral("Metadata")));
    r.title = shown(metadata.value(QStringLiteral("xesam:title")));
    r.artist = shown(metadata.value(QStringLiteral("xesam:artist")));
    r.duration = std::max(0.0, number(metadata.value(QStringLiteral("mpris:length"))) / 1e6);
    // Names are kept whole or not at all: a cut one would name something else.
    const auto whole = [](const QString& name, qsizetype limit) { return name.size() <= limit ? name : QString(); };
    r.artUrl = whole(text(metadata.value(QStringLiteral("mpris:artUrl"))), MediaText::artUrlLimit);
    r.trackId = whole(text(metadata.value(QStringLiteral("mpris:trackid"))), MediaText::textLimit);
    return r;
}

void DBusMediaPlayers::poll(QObject* context, std::function<void(QList<Reading>)> done)
{
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
        return;
    }
    if (m_playersKnown && m_players.isEmpty()) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
        return;
    }
    // Polls asked for while one reads share its answer: however often they
    // come, one read of the players at a time.
    m_pollers.append(Poller{context, std::move(done)});
    if (m_pollers.size() == 1)
        read();
}

QCoro::Task<> DBusMediaPlayers::read()
{
    QPointer<DBusMediaPlayers> self(this);
    const QDBusConnection bus = m_bus;
    QStringList names = m_players;
    if (!m_playersKnown)
        names = co_await playerNames(bus);
    const QList<QDBusMessage> answers = co_await askPlayers(bus, names);
    if (!self)
        co_return;
    // Unpacking the answers costs as much as a player makes them weigh (any
    // program can claim to be one): off the GUI thread.
    m_unpack.request([names, answers] { return readingsOf(names, answers); },
                     [this](const QList<Reading>& readings) {
                         for (const Poller& poller : std::exchange(m_pollers, {})) {
                             if (poller.context)
                                 poller.done(readings);
                         }
                     });
}

void DBusMediaPlayers::identify(qint64 pid, QObject* context, std::function<void(std::optional<Identity>)> done)
{
    if (!m_bus.isConnected() || pid <= 0) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    identifyTask(m_bus, pid, context, std::move(done));
}

void DBusMediaPlayers::command(const QString& service, Command command)
{
    if (m_bus.isConnected() && service.startsWith(mprisPrefix))
        send(m_bus, call(service, playerInterface, commandMethod(command)));
}

void DBusMediaPlayers::setPosition(const QString& service, const QString& trackId, double seconds)
{
    if (!m_bus.isConnected() || !service.startsWith(mprisPrefix) || trackId.isEmpty() || !std::isfinite(seconds))
        return;
    send(m_bus, call(service, playerInterface, QStringLiteral("SetPosition"),
                     {QVariant::fromValue(QDBusObjectPath(trackId)), qlonglong(std::llround(std::max(seconds, 0.0) * 1e6))}));
}

void DBusMediaPlayers::raise(const QString& service)
{
    if (m_bus.isConnected() && service.startsWith(mprisPrefix))
        send(m_bus, call(service, rootInterface, QStringLiteral("Raise")));
}

void DBusMediaPlayers::pressKey(Key key)
{
    if (m_bus.isConnected())
        keyTask(m_bus, key);
}

void DemoMediaPlayers::poll(QObject* context, std::function<void(QList<Reading>)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done), r = readings] { done(r); });
}

void DemoMediaPlayers::identify(qint64, QObject* context, std::function<void(std::optional<Identity>)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done), i = identity] { done(i); });
}

void DemoMediaPlayers::command(const QString& service, Command command)
{
    sent.append(service + QLatin1Char(' ') + commandMethod(command));
}

void DemoMediaPlayers::setPosition(const QString& service, const QString& trackId, double seconds)
{
    sent.append(service + QStringLiteral(" SetPosition ") + trackId + QLatin1Char(' ') + QString::number(seconds));
}

void DemoMediaPlayers::raise(const QString& service)
{
    sent.append(service + QStringLiteral(" Raise"));
}

void DemoMediaPlayers::pressKey(Key key)
{
    sent.append(QStringLiteral("key ") + QString::number(int(key)));
}
