#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "UI/Kit/Brand/BrandLogo.h"

#include <functional>
#include <memory>

class A11yState;
class AccessibilitySettings;
class Defaults;
class HelpTipWindow;
class IconBitmap;
class Motion;
class QJSEngine;
class QQmlEngine;

// The design kit of one process (or one test): the motion kit, the
// accessibility switches, the icon cache and the sound-cue player. Whoever
// makes views owns one, installs it into each QML engine before making a view,
// and keeps it until those engines are gone; the kit's QML singletons (Motion,
// A11yState, Kit) hand out its instances. GUI thread only.
class KitServices : public QObject {
    Q_OBJECT
public:
    struct Setup {
        double slowMotion = 1;        // the launch option's factor
        bool forceReduce = false;     // "--reduce-motion"
        Defaults* defaults = nullptr; // holds "corvel.speed"; none: speed 1
        // The desktop's switches, which must outlive the kit; none: the
        // settings portal's, made and owned here.
        AccessibilitySettings* accessibility = nullptr;
        // Where brand logos come from and are cached.
        BrandLogo::Setup brands = {};
    };

    explicit KitServices(const Setup& setup, QObject* parent = nullptr);
    ~KitServices() override;

    A11yState& accessibility() const { return *m_accessibility; }
    Motion& motion() const { return *m_motion; }
    IconBitmap& icons() const { return *m_icons; }
    BrandLogo& brandLogo() const { return *m_brands; }
    // The window of the controls' help texts, made when first asked for.
    HelpTipWindow& helpTip();

    // Plays a sound cue by its raw name ("tap", "open" ...); silent until set.
    void setCuePlayer(std::function<void(const QString&)> player) { m_cuePlayer = std::move(player); }
    void playCue(const QString& cue) const;

    // Prepares `engine` for the kit's views: the import path, the "glyph" and
    // "iconbitmap" image providers, and these services for the singletons.
    void install(QQmlEngine& engine);

    // The services installed in `engine`; an engine nobody prepared gets a
    // default set on first use, owned by the engine.
    static KitServices& of(QJSEngine* engine);

private:
    std::unique_ptr<AccessibilitySettings> m_ownSettings;
    std::unique_ptr<A11yState> m_accessibility;
    std::unique_ptr<Motion> m_motion;
    std::unique_ptr<IconBitmap> m_icons;
    std::unique_ptr<BrandLogo> m_brands;
    std::unique_ptr<HelpTipWindow> m_helpTip;
    std::function<void(const QString&)> m_cuePlayer;
    QList<QPointer<QQmlEngine>> m_engines;
};
