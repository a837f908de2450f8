/*
 * Builds the design kit's shared objects for a process and ties them to QML engines. install
 * registers the image providers and records the services in a dynamic property of the engine.
 * KitServices::of reads that property back for the singletons and makes a default set when it is
 * missing. The destructor clears the property and the icon provider from each engine still
 * pointing here.
 */
#include "UI/Kit/KitServices.h"

#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/Glyphs/GlyphImageProvider.h"
#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/Tokens/A11yState.h"
#include "UI/Kit/Tokens/Motion.h"
#include "UI/Kit/Widgets/HelpTip.h"

#include <QQmlEngine>

namespace {

// The engine's dynamic property naming its kit.
constexpr char engineProperty[] = "_quelbyKitServices";

} // namespace

KitServices::KitServices(const Setup& setup, QObject* parent) : QObject(parent)
{
    AccessibilitySettings* settings = setup.accessibility;
    if (!settings) {
        // Made and owned here only when the setup names no settings.
        m_ownSettings = std::make_unique<PortalAccessibilitySettings>();
        settings = m_ownSettings.get();
    }
    // Accessibility state is made before Motion, which keeps a reference to it.
    m_accessibility = std::make_unique<A11yState>(setup.forceReduce);
    m_accessibility->follow(settings);
    m_motion = std::make_unique<Motion>(*m_accessibility, setup.slowMotion, setup.defaults);
    m_icons = std::make_unique<IconBitmap>();
    m_brands = std::make_unique<BrandLogo>(setup.brands);
}

KitServices::~KitServices()
{
    // Engines that outlive the kit lose what points into it.
    for (const QPointer<QQmlEngine>& engine : std::as_const(m_engines)) {
        // Engines already destroyed, or since given another kit, are skipped; a second install of
        // the same engine appears twice but is cleared only once.
        if (!engine || engine->property(engineProperty).value<QObject*>() != this)
            continue;
        engine->setProperty(engineProperty, QVariant());
        // The icon provider holds a reference into m_icons, so it must go; the glyph provider does
        // not use the kit and stays.
        engine->removeImageProvider(QStringLiteral("iconbitmap"));
    }
    // Stops following the settings before members, including any settings owned here, are
    // destroyed.
    m_accessibility->follow(nullptr);
}

HelpTipWindow& KitServices::helpTip()
{
    if (!m_helpTip)
        m_helpTip = std::make_unique<HelpTipWindow>();
    return *m_helpTip;
}

void KitServices::playCue(const QString& cue) const
{
    if (m_cuePlayer)
        m_cuePlayer(cue);
}

void KitServices::install(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // An existing glyph provider is kept, while the icon provider is replaced below so it draws
    // into this kit's cache.
    if (!engine.imageProvider(QStringLiteral("glyph")))
        engine.addImageProvider(QStringLiteral("glyph"), new GlyphImageProvider);
    engine.removeImageProvider(QStringLiteral("iconbitmap"));
    engine.addImageProvider(QStringLiteral("iconbitmap"), new IconBitmapProvider(*m_icons));
    engine.setProperty(engineProperty, QVariant::fromValue<QObject*>(this));
    m_engines.append(&engine);
}

KitServices& KitServices::of(QJSEngine* engine)
{
    if (auto* kit = qobject_cast<KitServices*>(engine->property(engineProperty).value<QObject*>()))
        return *kit;
    // Parented to the engine, which deletes it; it is not installed, so the engine gets no image
    // providers from it.
    auto* kit = new KitServices(Setup{}, engine);
    engine->setProperty(engineProperty, QVariant::fromValue<QObject*>(kit));
    return *kit;
}
