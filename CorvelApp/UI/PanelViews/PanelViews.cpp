#include "UI/PanelViews/PanelViews.h"

#include "UI/PanelViews/PanelRules.h"
#include "UI/PanelViews/SplitBox.h"

#include <QIcon>

namespace {

CorvelPage pageOrToday(int raw)
{
    return corvelPageFromRaw(raw).value_or(CorvelPage::dashboard);
}

} // namespace

QString PanelViews::pageName(int page)
{
    return PanelRules::pageName(pageOrToday(page));
}

QString PanelViews::pageSymbol(int page)
{
    return PanelRules::pageSymbol(pageOrToday(page));
}

QString PanelViews::tabHelp(int page)
{
    return PanelRules::tabHelp(pageOrToday(page));
}

QString PanelViews::agentsAppIcon()
{
    // The agents' desktop application, found by its application id in the icon theme.
    static const QString id = QStringLiteral("com.anthropic.claudefordesktop");
    return QIcon::hasThemeIcon(id) ? QStringLiteral("theme:") + id : QString();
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
