/*
 * Bridges QML to the plain C++ rules. Each static method converts QML-facing enums or values to
 * PanelRules inputs, calls the rule, and converts the result back to a QML value type or string.
 * Page enums pass through ViewEnums and motion curves through MotionCurve::from. The talk texts
 * use the default assistant name.
 */
#include "UI/PanelViews/PanelViews.h"

#include "UI/PanelViews/PanelRules.h"
#include "UI/PanelViews/SplitBox.h"

#include "Modules/Focus/FocusSession.h"

#include <QIcon>

QString PanelViews::pageName(PanelPage::Value page)
{
    return PanelRules::pageName(ViewEnums::page(page));
}

QString PanelViews::pageSymbol(PanelPage::Value page)
{
    return PanelRules::pageSymbol(ViewEnums::page(page));
}

QString PanelViews::tabHelp(PanelPage::Value page)
{
    return PanelRules::tabHelp(ViewEnums::page(page));
}

QString PanelViews::addHelp(PanelPage::Value page)
{
    // Pages without an add action yield an empty string, which QML can test as false.
    return PanelRules::addHelp(ViewEnums::page(page)).value_or(QString());
}

bool PanelViews::isFocusPhase(int phase)
{
    // Compares against the focus phase's integer value, since QML passes the phase as a plain int.
    return phase == int(FocusSession::Phase::focus);
}

PanelPage::Value PanelViews::activityPage(ActivityKind::Value activity)
{
    // None goes straight to the dashboard before the cast; every other value is cast by its
    // integer, so ActivityKind and CompactActivityKind must share numbering.
    if (activity == ActivityKind::None)
        return PanelPage::Dashboard;
    return ViewEnums::of(PanelRules::activityPage(static_cast<CompactActivityKind>(int(activity))));
}

QString PanelViews::agentsAppIcon()
{
    // The agents' desktop application, found by its application id in the icon theme.
    static const QString id = QStringLiteral("com.anthropic.claudefordesktop");
    // The result is a theme:-prefixed id when the icon theme has the icon, otherwise empty.
    return QIcon::hasThemeIcon(id) ? QStringLiteral("theme:") + id : QString();
}

double PanelViews::rowWidth(const QSizeF& notch)
{
    return PanelRules::rowWidth(notch);
}

double PanelViews::headerSideWidth(const QSizeF& notch)
{
    return PanelRules::headerSideWidth(notch);
}

double PanelViews::pageWidth(const QSizeF& notch)
{
    return PanelRules::pageWidth(notch);
}

SwitcherGeometry PanelViews::switcher(const QSizeF& notch, int tabCount)
{
    const PanelRules::SwitcherLayout layout = PanelRules::switcherLayout(notch, tabCount);
    // Copies field by field into the QML value type; a new SwitcherLayout field needs a matching
    // one here.
    return SwitcherGeometry{layout.width, layout.tabsWidth, layout.tabsX, layout.customizeX};
}

PageTransitionCurves PanelViews::pageTransition(double direction, double factor, bool reduced)
{
    const PanelRules::PageTransition t = PanelRules::pageTransition(direction, factor, reduced);
    // Offsets pass through unchanged; only the curves need MotionCurve::from.
    return PageTransitionCurves{MotionCurve::from(t.insert), MotionCurve::from(t.remove), t.insertFromDx,
                                t.removeToDx};
}

QString PanelViews::waitingText(int count)
{
    return PanelRules::waitingText(count);
}

QString PanelViews::waitingAccessibleName(int count)
{
    return PanelRules::waitingAccessibleName(count);
}

QString PanelViews::talkHelp()
{
    return PanelRules::talkHelp(defaultAssistantName);
}

QString PanelViews::talkAccessibleName()
{
    return PanelRules::talkAccessibleName(defaultAssistantName);
}

QColor PanelViews::pageIconColor(const QColor& accent)
{
    return PanelRules::pageIconColor(accent);
}

double PanelViews::bubbleScale(bool hot, bool reduced)
{
    return PanelRules::bubbleHotScale(hot, reduced);
}

double PanelViews::bubbleOpacity(double t, bool splitting, bool reduced)
{
    return PanelRules::bubbleContentOpacity(t, splitting, reduced);
}

QPointF PanelViews::splitCentre(const QRectF& bubble, double layoutWidth, const QSizeF& panel, double t,
                                bool splitting, bool reduced)
{
    return SplitBox::mid(bubble, layoutWidth, panel, t, splitting, reduced);
}

MotionCurve PanelViews::keyframeSpring(double seconds, double bounce)
{
    return MotionCurve::from(PanelRules::keyframeSpring(seconds, bounce));
}
