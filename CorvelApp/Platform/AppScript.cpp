#include "Platform/AppScript.h"

#include "Platform/KeyChords.h"
#include "Platform/Workspace.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

AppScript::AppScript(QDBusConnection bus, Workspace* workspace, KeyChords* keys, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_workspace(workspace), m_keys(keys)
{}

void AppScript::run(AppScriptAction action, QObject* context, Done done)
{
    m_queue.push_back(Job{std::move(action), context, context != nullptr, std::move(done)});
    if (!m_running)
        next();
}

void AppScript::next()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    const AppScriptAction& action = m_queue.front().action;
    if (action.call)
        runCall(*action.call);
    else if (action.chord)
        runChord(*action.chord);
    else
        finish(std::nullopt);
}

void AppScript::finish(std::optional<QVariantList> result)
{
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    if (job.done && (!job.hasContext || job.context))
        job.done(std::move(result));
    // The next action starts from the event loop, so a completion that queues
    // another action never nests.
    QTimer::singleShot(0, this, &AppScript::next);
}

void AppScript::runCall(const AppScriptAction::Call& call)
{
    if (!m_bus.isConnected()) {
        finish(std::nullopt);
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(call.service, call.path, call.interface, call.method);
    message.setArguments(call.arguments);
    // Never start the application: a name without an owner fails at once.
    message.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage)
            finish(std::nullopt);
        else
            finish(reply.arguments());
    });
}

void AppScript::runChord(const AppScriptAction::Chord& chord)
{
    if (!m_workspace || !m_keys || !m_keys->available() || chord.keysyms.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    std::optional<quint32> target;
    for (const Workspace::Window& window : m_workspace->windows()) {
        const bool ofClass = window.className.compare(chord.windowClass, Qt::CaseInsensitive) == 0 ||
                             window.instance.compare(chord.windowClass, Qt::CaseInsensitive) == 0;
        if (ofClass && (!chord.window || *chord.window == window.id)) {
            target = window.id;
            break;
        }
    }
    if (!target) {
        finish(std::nullopt);
        return;
    }
    const QList<quint32> keysyms = chord.keysyms;
    const auto type = [this, keysyms](bool) {
        finish(m_keys && m_keys->send(keysyms) ? std::optional<QVariantList>(QVariantList{}) : std::nullopt);
    };
    if (m_workspace->activeWindow() == target) {
        type(true);
        return;
    }
    // Keys go to the active window: wait until ours is, or the patience ends.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto done = [this, timer, connection, type](bool active) {
        disconnect(*connection);
        timer->stop();
        timer->deleteLater();
        type(active);
    };
    *connection = connect(m_workspace.data(), &Workspace::activated, timer, [this, target, done] {
        if (m_workspace && m_workspace->activeWindow() == target)
            done(true);
    });
    connect(timer, &QTimer::timeout, this, [done] { done(false); });
    timer->start(m_patience);
    m_workspace->activate(*target);
}
