/*
 * Maps permissions to their text forms and settings commands, gathers a checker's two answers into
 * the list of what is missing, and builds the cards the agent shows together with the map form the
 * views read. Each card factory sets the kind and fills only the field that kind uses.
 */
#include "Modules/Computer/ComputerTypes.h"

#include <QVariantList>

namespace ComputerPermissions {

QString rawValue(ComputerPermission permission)
{
    return permission == ComputerPermission::screenRecording ? QStringLiteral("screenRecording")
                                                             : QStringLiteral("accessibility");
}

// Matching is exact and case-sensitive, so "ScreenRecording" or any unknown text gives none.
std::optional<ComputerPermission> fromRaw(const QString& raw)
{
    for (ComputerPermission permission : all)
        if (rawValue(permission) == raw)
            return permission;
    return std::nullopt;
}

QString title(ComputerPermission permission)
{
    return permission == ComputerPermission::screenRecording ? QStringLiteral("Screen Recording")
                                                             : QStringLiteral("Accessibility");
}

// Matching uses contains, so "ubuntu:GNOME" counts as GNOME. On GNOME both permissions get a
// control-center page; on KDE only accessibility does, so KDE with screenRecording returns an
// empty list.
QStringList settingsCommand(ComputerPermission permission, const QString& desktop)
{
    const bool accessibility = permission == ComputerPermission::accessibility;
    if (desktop.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive))
        return {QStringLiteral("gnome-control-center"),
                accessibility ? QStringLiteral("universal-access") : QStringLiteral("privacy")};
    if (desktop.contains(QStringLiteral("KDE"), Qt::CaseInsensitive) && accessibility)
        return {QStringLiteral("systemsettings"), QStringLiteral("kcm_access")};
    return {};
}

} // namespace ComputerPermissions

// When both checks pass the list is empty, which the agent reads as ready to go.
QList<ComputerPermission> PermissionChecker::missing() const
{
    QList<ComputerPermission> list;
    if (!screenRecording())
        list << ComputerPermission::screenRecording;
    if (!accessibility())
        list << ComputerPermission::accessibility;
    return list;
}

ComputerCard ComputerCard::permission(QList<ComputerPermission> missing)
{
    ComputerCard card;
    card.kind = Kind::permission;
    card.permissions = std::move(missing);
    return card;
}

ComputerCard ComputerCard::confirming(ConfirmCard confirm)
{
    ComputerCard card;
    card.kind = Kind::confirm;
    card.confirm = std::move(confirm);
    return card;
}

ComputerCard ComputerCard::asking(QString question)
{
    ComputerCard card;
    card.kind = Kind::ask;
    card.question = std::move(question);
    return card;
}

// Permissions appear as their raw texts, and a missing confirm detail becomes an empty string.
QVariantMap ComputerCard::toMap() const
{
    switch (kind) {
    case Kind::permission: {
        QVariantList list;
        for (ComputerPermission permission : permissions)
            list << ComputerPermissions::rawValue(permission);
        return {{QStringLiteral("kind"), QStringLiteral("permission")},
                {QStringLiteral("permissions"), list}};
    }
    case Kind::confirm:
        return {{QStringLiteral("kind"), QStringLiteral("confirm")},
                {QStringLiteral("question"), confirm.question},
                {QStringLiteral("detail"), confirm.detail.value_or(QString())},
                {QStringLiteral("allow"), confirm.allow}};
    case Kind::ask:
        return {{QStringLiteral("kind"), QStringLiteral("ask")}, {QStringLiteral("question"), question}};
    }
    // Reached only for a kind value outside the three cases, which yields an empty map.
    return {};
}
