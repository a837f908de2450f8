/*
 * Registers global hot keys. add() either rejects a duplicate id or grabs the key, prints the
 * status to stderr, records it in HotKeyReport, and on success returns a HotKey handle whose
 * destructor releases the id. A press runs a copy of the stored action. The report keeps only the
 * ids whose last status was a failure and signals each change to that set.
 */
#include "Platform/HotKeys.h"

#include <cstdio>

void HotKeyReport::record(quint32 id, qint32 status)
{
    // Repeating the same failure code for an id does not emit again; a new code does, e.g. 2
    // followed by 3.
    if (status != 0) {
        const auto it = m_failed.find(id);
        if (it != m_failed.end() && it->second == status)
            return;
        m_failed[id] = status;
    } else if (m_failed.erase(id) == 0) {
        return;
    }
    Q_EMIT failedChanged();
}

QVariantMap HotKeyReport::failedMap() const
{
    QVariantMap map;
    // Ids become decimal string keys, since QVariantMap keys are strings.
    for (const auto& [id, status] : m_failed)
        map.insert(QString::number(id), status);
    return map;
}

HotKey::~HotKey()
{
    if (m_owner)
        m_owner->release(m_id);
}

HotKeys::~HotKeys() = default;

std::unique_ptr<HotKey> HotKeys::add(quint32 id, QKeyCombination key, std::function<void()> action)
{
    // A second add() with an id already held is refused without grabbing, leaving the first
    // registration in place.
    const qint32 status = m_actions.contains(id) ? qint32(idInUse) : grab(id, key);
    std::fprintf(stderr, "HOTKEY id=%u status=%d\n", id, status);
    std::fflush(stderr);
    // Successes are recorded as well, so an earlier failure of this id is cleared.
    m_report.record(id, status);
    if (status != ok)
        return nullptr;
    m_actions[id] = std::move(action);
    return std::unique_ptr<HotKey>(new HotKey(*this, id));
}

void HotKeys::pressed(quint32 id)
{
    const auto it = m_actions.find(id);
    if (it == m_actions.end())
        return;
    // A copy: the action may drop its own hot key.
    const std::function<void()> action = it->second;
    if (action)
        action();
}

void HotKeys::release(quint32 id)
{
    // Ungrabs only an id that is still registered, so a second release does nothing.
    if (m_actions.erase(id) > 0)
        ungrab(id);
}
