/*
 * Builds the banner for one shield block. A schedule block offers OK and an opening for five
 * minutes, while a focus block offers Keep focusing and, unless the rule is strict, Open anyway.
 * Both escape actions reach the engine through a QPointer captured with the block, so pressing one
 * after the engine is gone does nothing.
 */
#include "Panel/ShieldAlert.h"

#include "Base/PanelColors.h"

#include <CorvelCore/CommandParser.h>

#include <QPointer>

namespace ShieldAlert {

CorvelAlert make(ShieldEngine& engine, const ShieldBlock& block, std::optional<double> secondsLeft)
{
    const QString name = block.name();
    // Guarded pointer: the lambda outlives this call inside the alert's actions.
    const QPointer<ShieldEngine> shield(&engine);
    const auto openAnyway = [shield, block] {
        if (shield)
            shield->openAnyway(block);
    };

    CorvelAlert alert;
    alert.kind = CorvelAlert::Kind::shield;
    if (block.reason == ShieldBlock::Reason::schedule) {
        alert.title = name + QStringLiteral(" is blocked right now");
        alert.subtitle = block.rule.name + QStringLiteral(" is on");
        // Only an end it knows: a list the block-now switch holds on has none.
        if (block.rule.schedule && engine.endsWithSchedule(block.rule)) {
            // The end is minutes after midnight, written zero-padded: 1050 gives " until 17:30".
            const int end = block.rule.schedule->end;
            alert.subtitle += QStringLiteral(" until %1:%2")
                                  .arg(end / 60, 2, 10, QLatin1Char('0'))
                                  .arg(end % 60, 2, 10, QLatin1Char('0'));
        }
        alert.subtitle += QLatin1Char('.');
        alert.tag = QStringLiteral("Blocked");
        alert.actions = {AlertAction{QStringLiteral("OK"), [] {}},
                         AlertAction{QStringLiteral("Open for 5 min"), openAnyway}};
    } else {
        // A clock only for a timed session; with none the subtitle and tag fall back to fixed
        // words.
        const QString clock =
            secondsLeft ? QString::fromStdString(corvel::CommandParser::clock(*secondsLeft)) : QString();
        alert.title = name + QStringLiteral(" is blocked while you focus");
        alert.subtitle = (secondsLeft ? clock + QStringLiteral(" left on your tree.")
                                      : QStringLiteral("Your tree is growing.")) +
                         (block.rule.strict ? QStringLiteral(" Stay with it.")
                                            : QStringLiteral(" Opening it ends the session."));
        // The tag carries the remaining time when known, else "Focus".
        alert.tag = secondsLeft ? clock : QStringLiteral("Focus");
        alert.actions = {AlertAction{QStringLiteral("Keep focusing"), [] {}}};
        if (!block.rule.strict)
            alert.actions.push_back(AlertAction{QStringLiteral("Open anyway"), openAnyway});
    }
    // An app target shows its app's glyph by bundle; every other target shows the globe symbol.
    if (const auto* app = std::get_if<ShieldApp>(&block.target))
        alert.glyph = AlertGlyph::app(app->bundle);
    else
        alert.glyph = AlertGlyph::symbol(QStringLiteral("globe"));
    alert.tint = PanelColors::plum();
    alert.dwell = 8;
    alert.sticky = false;
    alert.ttl = 600;
    // Keyed by the block's key, so repeated blocks of one target share a dedupe key.
    alert.dedupeKey = QStringLiteral("shield:") + block.key();
    alert.ignoresFocusHold = false;
    return alert;
}

} // namespace ShieldAlert
