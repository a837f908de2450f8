#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AccessibilitySettings;
class QQmlEngine;
class QJSEngine;

// The shared accessibility switches views observe. reduceMotion is the
// "--reduce-motion" launch option or the desktop's setting. All false (but a
// forced reduce motion) until a source is followed. One per design kit
// (KitServices); QML's singleton is the kit's instance.
class A11yState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged FINAL)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY increaseContrastChanged FINAL)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY reduceTransparencyChanged FINAL)
public:
    // Not default-constructible, so QML takes the kit's instance from create().
    explicit A11yState(bool forceReduce, QObject* parent = nullptr);

    static A11yState* create(QQmlEngine*, QJSEngine* engine);

    // Follows `settings` from now on (it must outlive its use or be a QObject
    // that the state stops following when destroyed) and refreshes at once.
    void follow(AccessibilitySettings* settings);
    void refresh();

    // Reduced motion whatever the desktop says (the launch option).
    bool forceReduce() const { return m_forceReduce; }
    bool reduceMotion() const { return m_reduceMotion; }
    bool increaseContrast() const { return m_increaseContrast; }
    bool reduceTransparency() const { return m_reduceTransparency; }

Q_SIGNALS:
    void reduceMotionChanged();
    void increaseContrastChanged();
    void reduceTransparencyChanged();

private:
    void setReduceMotion(bool value);
    void setIncreaseContrast(bool value);
    void setReduceTransparency(bool value);

    bool m_forceReduce;
    QPointer<AccessibilitySettings> m_settings;
    bool m_reduceMotion = false;
    bool m_increaseContrast = false;
    bool m_reduceTransparency = false;
};
