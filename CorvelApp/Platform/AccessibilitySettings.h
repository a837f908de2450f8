#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDBusVariant;

// The desktop's display accessibility switches, as the design kit reads them.
// Implementations report what they know and emit changed() when it changes.
class AccessibilitySettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reduceMotion() const = 0;
    virtual bool increaseContrast() const = 0;
    virtual bool reduceTransparency() const = 0;

Q_SIGNALS:
    void changed();
};

// Fixed switches for demonstration runs and tests; set() emits on a change.
class FixedAccessibilitySettings : public AccessibilitySettings {
    Q_OBJECT
public:
    using AccessibilitySettings::AccessibilitySettings;

    bool reduceMotion() const override { return m_reduceMotion; }
    bool increaseContrast() const override { return m_increaseContrast; }
    bool reduceTransparency() const override { return m_reduceTransparency; }
    void set(bool reduceMotion, bool increaseContrast, bool reduceTransparency);

private:
    bool m_reduceMotion = false;
    bool m_increaseContrast = false;
    bool m_reduceTransparency = false;
};

// The switches from the desktop portal's Settings interface on the session bus
// (org.freedesktop.portal.Settings): GNOME's enable-animations and
// high-contrast, KDE's animation speed, and the portal's own contrast key.
// Read asynchronously at start and followed through SettingChanged. Without a
// session bus or a portal, every switch stays off.
class PortalAccessibilitySettings : public AccessibilitySettings {
    Q_OBJECT
public:
    explicit PortalAccessibilitySettings(QObject* parent = nullptr);

    bool reduceMotion() const override { return m_reduceMotion; }
    bool increaseContrast() const override { return m_increaseContrast; }
    bool reduceTransparency() const override { return false; }

    // The rule: what a set of portal values (namespace -> key -> value) says.
    struct Flags {
        std::optional<bool> reduceMotion;
        std::optional<bool> increaseContrast;
    };
    static Flags flagsFrom(const QString& nameSpace, const QVariantMap& values);

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void apply(const Flags& flags);

    bool m_reduceMotion = false;
    bool m_increaseContrast = false;
};
