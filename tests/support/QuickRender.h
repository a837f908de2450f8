#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include "TempDir.h"

#include <memory>

class FixedAccessibilitySettings;
class KitServices;

namespace corvel::test {

// A design kit for tests: accessibility switches the test sets (all off at
// first), the slow-motion factor of CORVEL_SLOWMO, and brand logos that are
// never fetched and cached only in a folder of the kit's own.
struct TestKit {
    TestKit();
    ~TestKit();
    TempDir logoCache;
    std::unique_ptr<FixedAccessibilitySettings> settings;
    std::unique_ptr<KitServices> services;
};

// One view of the design kit in an off-screen window, for tests: made from a
// QML document (Quelby.Kit is imported first) with initial properties, found
// by objectName, grabbed to a PNG when CORVEL_RENDER_DIR names a folder.
// The view draws with `kit`, which outlives it, or with a TestKit of its own.
class QuickView {
public:
    QuickView(KitServices& kit, const QString& body, const QVariantMap& properties = {}, QSize size = {});
    explicit QuickView(const QString& body, const QVariantMap& properties = {}, QSize size = {});
    ~QuickView();
    QuickView(const QuickView&) = delete;
    QuickView& operator=(const QuickView&) = delete;

    // Empty when the view was made.
    const QString& error() const { return m_error; }
    QQuickItem* root() const { return m_root; }
    // The first item below the root (or the root) with this objectName.
    QQuickItem* find(const QString& objectName) const;
    QQmlEngine& engine() { return m_engine; }
    QQuickWindow& window() { return m_window; }

    // Runs the event loop for `ms` so bindings, images and frames settle.
    void settle(int ms = 60);
    QImage grab();
    // Writes the view to $CORVEL_RENDER_DIR/<name>.png when that is set; returns the path or "".
    QString save(const QString& name);

private:
    void make(KitServices& kit, const QString& body, const QVariantMap& properties, QSize size);

    std::unique_ptr<TestKit> m_ownKit;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_object;
    QQuickItem* m_root = nullptr;
    QString m_error;
};

} // namespace corvel::test
