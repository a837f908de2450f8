/*
 * View model for the compact panel's content. Each rebuild snapshots the inputs, registers the
 * left side's running-app icon in the cache and asks CompactRules for both wing pieces. It takes
 * the wing width from the model and emits signals only when values differ. The static helpers pass
 * layout arithmetic through to CompactRules for QML.
 */
#include "UI/PanelParts/Compact/CompactContentModel.h"

#include "UI/PanelParts/Compact/CompactRules.h"

#include "Panel/CorvelModel.h"

#include "UI/Kit/Glyphs/IconBitmap.h"

#include <cmath>

namespace {

// The icon cache draws running apps' icons by identifier.
void registerIcon(IconBitmap* cache, const std::optional<CompactActivity>& activity)
{
    // Only an activity with a running app has an icon to register; empty identifiers and icons
    // already cached are skipped.
    if (!cache || !activity || !activity->runningApp())
        return;
    const QString identifier = CompactRules::runningAppIcon(*activity->runningApp());
    if (!identifier.isEmpty() && cache->source(identifier).isNull())
        cache->setSource(identifier, activity->runningApp()->icon);
}

} // namespace

double CompactContentModel::wingFrame(double wing)
{
    return CompactRules::wingFrame(wing);
}

double CompactContentModel::notchGap(const QSizeF& notch)
{
    return CompactRules::notchGap(notch);
}

double CompactContentModel::contentWidth(double wing, const QSizeF& notch)
{
    return CompactRules::width(wing, notch);
}

void CompactContentModel::rebuild(const CorvelModel* model)
{
    PartPiece leading;
    PartPiece trailing;
    double wing = 54;
    if (model) {
        m_inputs = readInputs(*model);
        const WingSides sides = model->compactSides();
        // The icon is registered before the pieces are built, so an identifier the leading piece
        // names is already in the cache.
        registerIcon(icons(), sides.left);
        leading = CompactRules::leading(sides.left, m_inputs);
        trailing = CompactRules::trailing(sides.right, m_inputs);
        wing = model->compactWing();
    } else {
        // Without a model the inputs reset to their defaults, so focusClock and timerLeft read
        // empty states, the pieces stay none and the wing is 54.
        m_inputs = {};
    }
    // One signal covers both pieces. PartPiece equality treats two NaN startsAt as equal, so an
    // unchanged piece with no meeting does not emit again.
    if (leading != m_leading || trailing != m_trailing) {
        m_leading = leading;
        m_trailing = trailing;
        Q_EMIT piecesChanged();
    }
    if (wing != m_wing) {
        m_wing = wing;
        Q_EMIT wingChanged();
    }
}
