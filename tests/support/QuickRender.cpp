/*
 * Builds a design kit for tests, and QML views that draw with it. testSetup takes slow motion from
 * CORVEL_SLOWMO, uses the test's accessibility settings, and gives a logo fetcher that reports
 * every fetch as failed. QuickView compiles a QML body with Quelby.Kit and QtQuick imported,
 * creates its root with initial properties, sizes it, shows it in a black window and runs the
 * event loop. Items are then found by objectName, and grab and save read the window's pixels.
 */
#include "QuickRender.h"

#include "Base/MotionFactor.h"
#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/KitServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quelby_KitPlugin)

namespace corvel::test {

namespace {

KitServices::Setup testSetup(AccessibilitySettings& settings, const std::filesystem::path& logoCache)
{
    // isNull tells an unset variable (no factor) from one that is set but empty.
    const QByteArray slow = qgetenv("CORVEL_SLOWMO");
    KitServices::Setup setup;
    setup.slowMotion = MotionFactor::slowMotion(
        {}, slow.isNull() ? std::nullopt : std::optional<std::string>(slow.toStdString()));
    setup.accessibility = &settings;
    setup.brands.cacheFolder = logoCache;
    // The fetcher fails at once, so only logos already in the cache folder are shown.
    setup.brands.fetcher = [](const QUrl&, std::function<void(std::optional<QByteArray>)> done) { done(std::nullopt); };
    return setup;
}

} // namespace

// Members are built in declaration order, so logoCache and settings exist before services is made
// from them.
TestKit::TestKit()
    : settings(std::make_unique<FixedAccessibilitySettings>()),
      services(std::make_unique<KitServices>(testSetup(*settings, logoCache.path())))
{}

TestKit::~TestKit() = default;

// m_ownKit is declared before m_engine and m_window, so it is destroyed after them.
QuickView::QuickView(const QString& body, const QVariantMap& properties, QSize size)
    : m_ownKit(std::make_unique<TestKit>())
{
    make(*m_ownKit->services, body, properties, size);
}

QuickView::QuickView(KitServices& kit, const QString& body, const QVariantMap& properties, QSize size)
{
    make(kit, body, properties, size);
}

void QuickView::make(KitServices& kit, const QString& body, const QVariantMap& properties, QSize size)
{
    // The kit is installed before the component compiles, so the imported types find their
    // services.
    kit.install(m_engine);
    QQmlComponent component(&m_engine);
    component.setData("import Quelby.Kit\nimport QtQuick\n" + body.toUtf8(),
                      QUrl(QStringLiteral("qrc:/test/View.qml")));
    // Qt 6.4 crashes when a component with errors is given initial properties.
    if (component.isError()) {
        m_error = component.errorString();
        return;
    }
    m_object.reset(component.createWithInitialProperties(properties));
    m_root = qobject_cast<QQuickItem*>(m_object.get());
    if (!m_root) {
        // A null object means creation failed; a non-null one that is not a QQuickItem cannot be
        // shown.
        m_error = component.isError() ? component.errorString() : QStringLiteral("not a visual item");
        return;
    }
    // Explicit size wins, then implicit size, rounded up with a floor of 1. For example, width 0
    // and implicitWidth 120.4 give 121, and both 0 give 1.
    if (size.isEmpty())
        size = QSize(qMax(1, qCeil(m_root->width() > 0 ? m_root->width() : m_root->implicitWidth())),
                     qMax(1, qCeil(m_root->height() > 0 ? m_root->height() : m_root->implicitHeight())));
    m_window.setColor(Qt::black);
    m_window.resize(size);
    // The root draws only once it hangs under the window's content item.
    m_root->setParentItem(m_window.contentItem());
    if (m_root->width() <= 0)
        m_root->setWidth(size.width());
    if (m_root->height() <= 0)
        m_root->setHeight(size.height());
    m_window.show();
    settle();
}

QuickView::~QuickView()
{
    // Detaches the root from the window's item tree, so it is not a child item of the window when
    // m_object deletes it.
    if (m_root)
        m_root->setParentItem(nullptr);
}

namespace {

// Searches depth first in pre-order, so a parent is checked before its children and earlier
// children before later ones.
QQuickItem* findVisual(QQuickItem* item, const QString& objectName)
{
    if (item->objectName() == objectName)
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* hit = findVisual(child, objectName))
            return hit;
    }
    return nullptr;
}

} // namespace

QQuickItem* QuickView::find(const QString& objectName) const
{
    if (!m_root)
        return nullptr;
    if (QQuickItem* hit = findVisual(m_root, objectName))
        return hit;
    // Falls back to QObject children, which reaches objects that are not in the visual item tree.
    return m_root->findChild<QQuickItem*>(objectName);
}

void QuickView::settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // Spins the loop in 10 ms slices until `ms` has passed; the default 60 takes about six slices.
    while (clock.elapsed() < ms) {
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QImage QuickView::grab()
{
    return m_window.grabWindow();
}

QString QuickView::save(const QString& name)
{
    // Nothing is written, and "" is returned, when the variable is unset or empty.
    const QString dir = qEnvironmentVariable("CORVEL_RENDER_DIR");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // A failed write also returns "".
    return grab().save(path, "PNG") ? path : QString();
}

} // namespace corvel::test
