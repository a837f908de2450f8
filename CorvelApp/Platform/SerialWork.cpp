/*
 * Starts the waiting request when nothing runs; one the pool refuses is retried from its room
 * callback.
 */
#include "Platform/SerialWork.h"

void SerialWork::startNext()
{
    if (m_running || m_awaitingRoom || !m_next)
        return;
    if (!m_next()) {
        m_awaitingRoom = true;
        m_pool.whenRoom(m_owner, [this] {
            m_awaitingRoom = false;
            startNext();
        });
        return;
    }
    m_next = nullptr;
    m_dropped = nullptr;
    m_running = true;
}
