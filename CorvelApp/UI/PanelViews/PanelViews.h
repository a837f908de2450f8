#pragma once

#include "Panel/ViewEnums.h"
#include "UI/Kit/Tokens/MotionCurve.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The page switcher's geometry (PanelRules::SwitcherLayout).
struct SwitcherGeometry {
    Q_GADGET
    QML_VALUE_TYPE(switcherGeometry)
    Q_PROPERTY(double width MEMBER width FINAL)
    Q_PROPERTY(double tabsWidth MEMBER tabsWidth FINAL)
    Q_PROPERTY(double tabsX MEMBER tabsX FINAL)
    Q_PROPERTY(double customizeX MEMBER customizeX FINAL)
public:
    double width = 0;
    double tabsWidth = 0;
    double tabsX = 0;
    double customizeX = 0;
};

// The animations of a page change (PanelRules::PageTransition).
struct PageTransitionCurves {
    Q_GADGET
    QML_VALUE_TYPE(pageTransition)
    Q_PROPERTY(MotionCurve insert MEMBER insert FINAL)
    Q_PROPERTY(MotionCurve remove MEMBER remove FINAL)
    Q_PROPERTY(double insertFromDx MEMBER insertFromDx FINAL)
    Q_PROPERTY(double removeToDx MEMBER removeToDx FINAL)
public:
    MotionCurve insert;
    MotionCurve remove;
    double insertFromDx = 0;
    double removeToDx = 0;
};

// The panel views' rules as QML calls them. Each forwards to the C++ rule
// the tests check (PanelRules).
class PanelViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The assistant's name until the assistant's settings provide one.
    static inline const QString defaultAssistantName = QStringLiteral("Pemble");

    Q_INVOKABLE static QString pageName(PanelPage::Value page);
    Q_INVOKABLE static QString pageSymbol(PanelPage::Value page);
    Q_INVOKABLE static QString tabHelp(PanelPage::Value page);
    // The add button's help; "" on pages that cannot add.
    Q_INVOKABLE static QString addHelp(PanelPage::Value page);
    // Whether a focus session's phase (FocusSession.phase) is the focus itself, not a break or idle.
    Q_INVOKABLE static bool isFocusPhase(int phase);
    // The page an open live activity opens when tapped.
    Q_INVOKABLE static PanelPage::Value activityPage(ActivityKind::Value activity);
    // The agents page's application icon for the icon cache, "" when the
    // application is not installed (the page then shows its symbol).
    Q_INVOKABLE static QString agentsAppIcon();

    Q_INVOKABLE static double rowWidth(const QSizeF& notch);
    Q_INVOKABLE static double headerSideWidth(const QSizeF& notch);
    Q_INVOKABLE static double pageWidth(const QSizeF& notch);
    Q_INVOKABLE static SwitcherGeometry switcher(const QSizeF& notch, int tabCount);
    Q_INVOKABLE static PageTransitionCurves pageTransition(double direction, double factor, bool reduced);

    Q_INVOKABLE static QString waitingText(int count);
    Q_INVOKABLE static QString waitingAccessibleName(int count);
    Q_INVOKABLE static QString assistantName() { return defaultAssistantName; }
    Q_INVOKABLE static QString talkHelp();
    Q_INVOKABLE static QString talkAccessibleName();
    Q_INVOKABLE static QColor pageIconColor(const QColor& accent);

    Q_INVOKABLE static double bubbleScale(bool hot, bool reduced);
    Q_INVOKABLE static double bubbleOpacity(double t, bool splitting, bool reduced);
    Q_INVOKABLE static QPointF splitCentre(const QRectF& bubble, double layoutWidth, const QSizeF& panel,
                                           double t, bool splitting, bool reduced);
    // The keyframe springs of the bounce and the squeeze.
    Q_INVOKABLE static MotionCurve keyframeSpring(double seconds, double bounce);
};
