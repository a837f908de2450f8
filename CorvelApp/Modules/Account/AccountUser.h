#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The signed-in Google user: the account's stable subject id, its address,
// and the name and picture when Google gives them.
struct AccountUser {
    Q_GADGET
    QML_VALUE_TYPE(accountUser)
    Q_PROPERTY(QString id MEMBER id FINAL)
    Q_PROPERTY(QString email MEMBER email FINAL)
    Q_PROPERTY(QString name READ nameText FINAL)
    Q_PROPERTY(QString avatar READ avatarText FINAL)
public:
    QString id;
    QString email;
    std::optional<QString> name;
    std::optional<QString> avatar;

    bool operator==(const AccountUser&) const = default;

    QString nameText() const { return name.value_or(QString()); }
    QString avatarText() const { return avatar.value_or(QString()); }

    // {"id", "email", "name"?, "avatar"?}; absent fields are left out.
    QString toJson() const;
    // Nothing unless "id" and "email" are strings.
    static std::optional<AccountUser> fromJson(const QString& text);
};

Q_DECLARE_METATYPE(AccountUser)
