/*
 * Recomputes the side bubble's presence, glyph, label and side from the panel model on each
 * rebuild. It emits contentChanged once, and only when at least one of the four changed. For
 * glyphs on a brand disc, it also makes sure the icon cache holds a monogram tile for the agent's
 * spec.
 */
#include "UI/PanelParts/Compact/SideBubbleModel.h"

#include "UI/PanelParts/Common/MonogramTile.h"
#include "UI/PanelParts/Compact/BubbleRules.h"

#include "Panel/CorvelModel.h"
#include "Panel/CorvelPanel.h"

#include <cmath>

double SideBubbleModel::fitScale(double width, double height) const
{
    return BubbleRules::glyphScale(m_glyph, QSizeF(width, height), m_side);
}

void SideBubbleModel::rebuild(const CorvelModel* model)
{
    bool present = false;
    PartPiece glyph;
    QString label;
    double side = 0;
    if (model) {
        m_inputs = readInputs(*model);
        // The fallback side is the notch height minus 3, for example 32 gives 29. The bubble
        // frame's height replaces it whenever the model gives a frame for the panel width.
        side = model->geometry().notchSize.height() - 3;
        if (const std::optional<QRectF> frame = model->bubbleFrame(CorvelPanel::panelWidth))
            side = frame->height();
        if (const std::optional<CompactActivity> activity = model->secondaryActivity()) {
            present = true;
            glyph = BubbleRules::glyph(*activity, m_inputs, side);
            label = BubbleRules::label(*activity, m_inputs);
            IconBitmap* cache = icons();
            if (cache && glyph.disc == DiscKind::Brand) {
                const corvel::AgentSpec& spec = corvel::AgentRegistry::spec(BubbleRules::agentKind(m_inputs));
                // The tile's key is the part of the image string after the first ':'. With no
                // colon, indexOf gives -1 and the whole string is used.
                MonogramTile::ensure(*cache, glyph.image.mid(glyph.image.indexOf(QLatin1Char(':')) + 1),
                                     QString::fromStdString(spec.monogram), QColor::fromRgb(spec.tint));
            }
        }
    } else {
        // Without a model the inputs are cleared, and present, glyph, label and side fall back to
        // false, empty, empty and 0.
        m_inputs = {};
    }
    if (present != m_present || glyph != m_glyph || label != m_label || side != m_side) {
        m_present = present;
        m_glyph = glyph;
        m_label = label;
        m_side = side;
        Q_EMIT contentChanged();
    }
}
