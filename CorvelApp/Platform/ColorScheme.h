#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The desktop's dark style: read and followed, and switched where the
// desktop lets us.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorScheme() override = default;

    // None until the desktop has answered.
    virtual std::optional<bool> dark() const = 0;
    // The style can be switched from here.
    virtual bool canSwitch() const = 0;
    // Switches the style; the next change tells whether it took.
    virtual void setDark(bool dark) = 0;

Q_SIGNALS:
    void darkChanged();
    void canSwitchChanged();
};

// Driven by hand: demonstration runs and tests.
class DemoColorScheme final : public ColorScheme {
    Q_OBJECT
public:
    using ColorScheme::ColorScheme;
    std::optional<bool> dark() const override { return m_dark; }
    bool canSwitch() const override { return m_canSwitch; }
    void setDark(bool dark) override { m_requests.append(dark); }

    void setReading(std::optional<bool> dark)
    {
        m_dark = dark;
        Q_EMIT darkChanged();
    }
    void setCanSwitch(bool can)
    {
        m_canSwitch = can;
        Q_EMIT canSwitchChanged();
    }
    const QList<bool>& requests() const { return m_requests; }

private:
    std::optional<bool> m_dark;
    bool m_canSwitch = true;
    QList<bool> m_requests;
};

// The settings portal's org.freedesktop.appearance color-scheme on the
// session bus, read at start and followed through SettingChanged; switching
// writes GNOME's own color-scheme setting with gsettings, where that setting
// exists. Without the portal the style reads as light.
class PortalColorScheme final : public ColorScheme {
    Q_OBJECT
public:
    explicit PortalColorScheme(QObject* parent = nullptr);
    std::optional<bool> dark() const override { return m_dark; }
    bool canSwitch() const override { return m_canSwitch; }
    void setDark(bool dark) override;

    // The portal's color-scheme value (1 prefers dark) as a dark flag.
    static bool isDark(const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read();
    void publish(bool dark);

    std::optional<bool> m_dark;
    bool m_canSwitch = false;
};
