#pragma once

#include <CorvelCore/Json.h>

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// One connected account of a catalog service: which service, how it
// authenticates, its tokens and its bookkeeping. Kept only sealed on disk.
struct Connection {
    Q_GADGET
    QML_VALUE_TYPE(connection)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString app MEMBER app FINAL)
    Q_PROPERTY(QString alias MEMBER alias FINAL)
    Q_PROPERTY(QString auth MEMBER auth FINAL)
    Q_PROPERTY(QString account MEMBER account FINAL)
    Q_PROPERTY(bool needsReconnect MEMBER needsReconnect FINAL)
public:
    using TimePoint = std::chrono::system_clock::time_point;

    QString id;    // a UUID made when the account was connected
    QString app;   // the catalog app id
    QString alias; // the name in lists
    QString auth;  // "token" or "google"
    std::optional<QString> token;
    QString account; // the account's label; may be empty
    TimePoint createdAt{};
    std::optional<TimePoint> lastUsedAt;
    bool needsReconnect = false;
    std::optional<QString> refreshToken;
    std::optional<TimePoint> expiresAt;
    std::optional<QStringList> scopes;
    std::optional<QString> access; // "read" for every connection made here

    bool operator==(const Connection&) const = default;

    // Optional fields that are absent are left out; dates are UTC without
    // fractions ("2025-06-01T14:00:00Z").
    corvel::Json toJson() const;
    // Strict: every required key with its type, optional keys absent or null,
    // dates only in the form above; unknown keys are ignored.
    static std::optional<Connection> fromJson(const corvel::Json& object);

    static QString dateText(TimePoint when);
    static std::optional<TimePoint> parseDate(const QString& text);
};

Q_DECLARE_METATYPE(Connection)
