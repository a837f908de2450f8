#pragma once

#include "Base/CorvelPage.h"

#include <QString>
#include <QUuid>

#include <optional>

// The coding agents' pending alert: one finished or waiting session.
struct AgentAlert {
    using Kind = AgentAlertKind;

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::finished;
    QString title;
    QString subtitle;
    std::optional<QString> sessionID;

    bool operator==(const AgentAlert&) const = default;
};
