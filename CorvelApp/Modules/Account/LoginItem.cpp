#include "Modules/Account/LoginItem.h"

#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Base/Published.h"

LoginItem::LoginItem(LoginItems& items, Defaults& defaults, QObject* parent)
    : QObject(parent), m_items(items), m_defaults(defaults)
{}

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
    const LoginItems::Status status = m_items.status();
    std::optional<QString> failure;
    if (on && status != LoginItems::Status::enabled)
        failure = m_items.registerApp();
    else if (!on && status != LoginItems::Status::notRegistered)
        failure = m_items.unregisterApp();
    if (failure)
        qCWarning(lcAccounts, "Quelby: could not change the login item: %s", qPrintable(*failure));
    refresh();
}

void LoginItem::applyDefaultAfterFirstSignIn()
{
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
