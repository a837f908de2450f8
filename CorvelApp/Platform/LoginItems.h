#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

// Whether the desktop starts the app when the user logs in.
class LoginItems {
public:
    enum class Status { notRegistered, enabled, requiresApproval };

    virtual ~LoginItems() = default;
    virtual Status status() const = 0;
    // Nothing on success, else the reason.
    virtual std::optional<QString> registerApp() = 0;
    virtual std::optional<QString> unregisterApp() = 0;
};

// The XDG autostart entry "<config home>/autostart/<app id>.desktop", which
// every desktop following the Desktop Application Autostart specification
// runs at login. The entry runs `command` (the app with the argument that
// marks a start at login). It is ours, enabled when present and neither
// hidden nor switched off by the desktop; removing it switches it off.
class XdgAutostart final : public LoginItems {
public:
    XdgAutostart(std::filesystem::path configHome, QString appID, QStringList command);
    // $XDG_CONFIG_HOME when absolute, else ~/.config.
    static std::filesystem::path standardConfigHome();

    const std::filesystem::path& file() const { return m_file; }
    // The entry's text.
    QString entry() const;
    // One argument as the Exec key wants it: quoted when it needs to be.
    static QString execArgument(const QString& argument);

    Status status() const override;
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

private:
    std::filesystem::path m_file;
    QString m_appID;
    QStringList m_command;
};

// A login item in memory, for demonstration runs and tests.
class DemoLoginItems final : public LoginItems {
public:
    Status status() const override { return m_status; }
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

    Status m_status = Status::notRegistered;
    std::optional<QString> failure; // every change fails with it when set
    int changes = 0;
};
