/*
 * Mirrors the desktop's open-at-login entry in two flags. change() shows the wanted value at once
 * and queues the register or unregister work on m_writes; each finished write triggers refresh(),
 * which re-reads the real status.
 */
#include "Modules/Account/LoginItem.h"

#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Base/Published.h"

LoginItem::LoginItem(LoginItems& items, Defaults& defaults, QObject* parent)
    : QObject(parent), m_items(items), m_defaults(defaults)
{
    // The real state once the change is made.
    connect(&m_writes, &QueuedWrites::written, this, &LoginItem::refresh);
}

void LoginItem::refresh()
{
    const LoginItems::Status status = m_items.status();
    if (assignIfChanged(m_enabled, status == LoginItems::Status::enabled))
        Q_EMIT enabledChanged();
    if (assignIfChanged(m_needsApproval, status == LoginItems::Status::requiresApproval))
        Q_EMIT needsApprovalChanged();
}

void LoginItem::change(bool on)
{
    // Shown as asked at once; the entry is written or removed off the GUI thread.
    if (assignIfChanged(m_enabled, on))
        Q_EMIT enabledChanged();
    // Runs later off the GUI thread, so the status is read again there rather than trusted from
    // m_enabled.
    m_writes.submit([&items = m_items, on]() -> std::error_code {
        const LoginItems::Status status = items.status();
        std::optional<QString> failure;
        if (on && status != LoginItems::Status::enabled)
            failure = items.registerApp();
        else if (!on && status != LoginItems::Status::notRegistered)
            failure = items.unregisterApp();
        if (!failure)
            return {};
        qCWarning(lcAccounts, "Quelby: could not change the login item: %s", qPrintable(*failure));
        return std::make_error_code(std::errc::io_error);
    });
}

void LoginItem::flush()
{
    m_writes.flush();
}

void LoginItem::applyDefaultAfterFirstSignIn()
{
    // The key is set before change(), so this runs at most once and never overrides an earlier
    // decide().
    if (m_defaults.boolean(decidedKey).value_or(false))
        return;
    m_defaults.setBool(decidedKey, true);
    change(true);
}

void LoginItem::decide(bool on)
{
    m_defaults.setBool(decidedKey, true);
    change(on);
}
