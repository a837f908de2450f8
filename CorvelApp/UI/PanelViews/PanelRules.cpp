/*
 * Layout, text and motion rules for the open panel, each computed from its inputs alone, with
 * constant lookup tables as the only shared data. Page texts index nine-entry tables by the page's
 * enum value, widths all derive from rowWidth, and the motion helpers build MotionRules curves.
 */
#include "UI/PanelViews/PanelRules.h"

#include "Base/KeyNames.h"
#include "UI/Kit/Tokens/Palette.h"

#include <algorithm>
#include <array>

namespace PanelRules {

namespace {

// Looks a page up by its underlying integer, so each table's order must follow the enum's order.
template <typename T> const T& byPage(const std::array<T, 9>& table, CorvelPage page)
{
    return table[static_cast<std::size_t>(page)];
}

} // namespace

QString pageName(CorvelPage page)
{
    static const std::array<QString, 9> names{
        QStringLiteral("Today"), QStringLiteral("Tasks"),  QStringLiteral("Focus"),
        QStringLiteral("Notes"), QStringLiteral("Agents"), QStringLiteral("Tray"),
        QStringLiteral("Music"), QStringLiteral("Apps"),   QStringLiteral("Controls")};
    return byPage(names, page);
}

QString pageSymbol(CorvelPage page)
{
    static const std::array<QString, 9> symbols{
        QStringLiteral("sun.max.fill"), QStringLiteral("checklist"),
        QStringLiteral("leaf.fill"),    QStringLiteral("note.text"),
        QStringLiteral("sparkle"),      QStringLiteral("tray.full.fill"),
        QStringLiteral("music.note"),   QStringLiteral("square.grid.2x2.fill"),
        QStringLiteral("switch.2")};
    return byPage(symbols, page);
}

QString tabHelp(CorvelPage page)
{
    static const std::array<QString, 9> texts{QStringLiteral("Today: meetings, tasks and focus"),
                                              QStringLiteral("Tasks: today, upcoming, inbox and mail"),
                                              QStringLiteral("Focus sessions"),
                                              QStringLiteral("Notes"),
                                              QStringLiteral("Agents"),
                                              QStringLiteral("Tray: files and clipboard"),
                                              QStringLiteral("Now Playing"),
                                              QStringLiteral("Apps"),
                                              QStringLiteral("Controls and system")};
    return byPage(texts, page);
}

double rowWidth(QSizeF notch)
{
    // Example: a 250-wide notch gives 442; any notch narrower than 216 gives the floor of 408.
    return std::max(notch.width() + 192, 408.0);
}

double headerSideWidth(QSizeF notch)
{
    // With a 250 notch: (442 - 250) / 2 - 16 = 80.
    return (rowWidth(notch) - notch.width()) / 2 - 16;
}

double pageWidth(QSizeF notch)
{
    return rowWidth(notch) - 32;
}

SwitcherLayout switcherLayout(QSizeF notch, int tabCount)
{
    SwitcherLayout layout;
    layout.width = pageWidth(notch);
    // A negative count counts as no tabs. With a 250 notch and five tabs: width 410, tabsWidth
    // 160, tabsX 125, customizeX 382.
    layout.tabsWidth = std::max(tabCount, 0) * tabWidth;
    layout.tabsX = (layout.width - layout.tabsWidth) / 2;
    layout.customizeX = layout.width - customizeWidth;
    return layout;
}

std::optional<QString> addHelp(CorvelPage page)
{
    // Only the plan and notes pages can add; every other page gets no help text.
    switch (page) {
    case CorvelPage::plan:
        return QStringLiteral("Add a task");
    case CorvelPage::notes:
        return QStringLiteral("New note");
    default:
        return std::nullopt;
    }
}

QString waitingText(qint64 count)
{
    return QString::number(count);
}

QString waitingAccessibleName(qint64 count)
{
    return waitingText(count) + QStringLiteral(" waiting, show");
}

QString talkHelp(const QString& name)
{
    // The talk key's display text comes from KeyNames, between the name and the spoken phrase in
    // curly quotes.
    return QStringLiteral("Talk to ") + name + QStringLiteral(" (") + KeyNames::text(KeyNames::talkKey) +
           QStringLiteral(", or say \u201CHey ") + name + QStringLiteral("\u201D)");
}

QString talkAccessibleName(const QString& name)
{
    return QStringLiteral("Talk to ") + name;
}

QColor pageIconColor(const QColor& accent)
{
    // Only an exact RGB white (255, 255, 255) is swapped; near-white accents pass through
    // unchanged.
    return accent == QColor(255, 255, 255) ? Palette::secondary() : accent;
}

CorvelPage activityPage(CompactActivityKind kind)
{
    // Focus and timer activities share the timer page; kinds not listed fall back to the
    // dashboard.
    switch (kind) {
    case CompactActivityKind::agent:
        return CorvelPage::agents;
    case CompactActivityKind::focus:
    case CompactActivityKind::timer:
        return CorvelPage::timer;
    case CompactActivityKind::media:
        return CorvelPage::media;
    case CompactActivityKind::app:
        return CorvelPage::apps;
    default:
        return CorvelPage::dashboard;
    }
}

double bubbleHotScale(bool hot, bool reduced)
{
    return hot && !reduced ? 1.08 : 1;
}

double bubbleContentOpacity(double t, bool splitting, bool reduced)
{
    if (reduced || !splitting)
        return 1;
    // Opacity stays 0 until t = 0.5, ramps linearly and reaches 1 at t = 0.9; t = 0.7 gives 0.5.
    return std::clamp((t - 0.5) / 0.4, 0.0, 1.0);
}

PageTransition pageTransition(double direction, double factor, bool reduced)
{
    PageTransition transition;
    // Reduced motion ignores factor and leaves both offsets at zero, so pages cross-fade in place.
    if (reduced) {
        const MotionRules::Curve fade{MotionRules::Ease::easeInOut, {}, 0.12, 0};
        transition.insert = fade;
        transition.remove = fade;
        return transition;
    }
    const MotionRules::Spring spring{0.34 * factor, 0.92, 0};
    transition.insert = {MotionRules::Ease::spring, spring, MotionRules::settleSeconds(spring), 0};
    transition.remove = {MotionRules::Ease::easeOut, {}, 0.16 * factor, 0};
    // Direction 1 brings the new page in from +44 and sends the old one to -44; -1 mirrors both.
    transition.insertFromDx = direction * pageSlide;
    transition.removeToDx = -direction * pageSlide;
    return transition;
}

MotionRules::Curve keyframeSpring(double seconds, double bounce)
{
    // Bounce 0.2 gives damping fraction 0.8; the curve's duration is exactly seconds rather than a
    // settle time.
    return {MotionRules::Ease::spring, {seconds, 1 - bounce, 0}, seconds, 0};
}

} // namespace PanelRules
