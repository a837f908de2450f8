/*
 * Predicts the voice panel's height from VoiceState before the view draws it. The height is the
 * notch's height plus a content height chosen by phase, or by the computer agent's card when one
 * is shown while working. Every wrapped text is measured through lines(), which asks the font
 * metrics for a word-wrapped bounding box and divides its height by the line spacing, so the
 * result tracks the real font.
 */
#include "UI/PanelParts/Voice/VoiceLayout.h"

#include "Modules/Voice/VoiceState.h"
#include "UI/Kit/Tokens/Typo.h"
#include "UI/PanelParts/Voice/VoiceLook.h"

#include <QFontMetricsF>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace VoiceLayout {

int lines(const QString& text, double width, const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Width is raised to at least 1 so a zero or negative width still gives a usable rectangle to
    // wrap in.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1000),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // Rounding the box height over the line spacing gives whole lines, e.g. a 54-point box at
    // 18-point spacing counts as 3.
    return int(std::lround(box.height() / metrics.lineSpacing()));
}

double cardHeight(const QVariantMap& card, double width, const QFont& font, const QFont& mono)
{
    const QString kind = card.value(QStringLiteral("kind")).toString();
    if (kind == QStringLiteral("permission")) {
        const auto n = card.value(QStringLiteral("permissions")).toList().size();
        // Each permission row is 34 with 6 between rows, plus fixed parts; two permissions give 68
        // + 32 + 6 + 96 = 202, none gives 128.
        return 34.0 * n + 32 + 6.0 * (n >= 1 ? n - 1 : 0) + 8 + 28 + 8 + 36 + 16;
    }
    // The question is measured 32 narrower than the card and counted as 1 to 3 lines.
    const int q =
        std::clamp(lines(card.value(QStringLiteral("question")).toString(), width - 32, font), 1, 3);
    if (kind == QStringLiteral("confirm")) {
        const QString detail = card.value(QStringLiteral("detail")).toString();
        // An empty detail adds nothing, under two lines adds 36, anything longer 52.
        const double d = detail.isEmpty() ? 0 : (lines(detail, width - 52, mono) < 2 ? 36 : 52);
        // E.g. a two-line question with a one-line detail: 36 + 48 + 36 + 16 = 136.
        return d + (18.0 * q + 12) + 36 + 16;
    }
    if (kind == QStringLiteral("ask"))
        return 18.0 * q + 106;
    // An unknown kind adds nothing, leaving only the notch's height.
    return 0;
}

double height(const VoiceState& voice, QSizeF notch, double width, const QFont& font)
{
    const double h = notch.height();
    // A card replaces the working phase's step list; other phases ignore it.
    if (voice.phase() == VoiceState::Phase::working && !voice.card().isEmpty())
        return h + cardHeight(voice.card(), width, font, VoiceLook::monoFont(12));
    switch (voice.phase()) {
    case VoiceState::Phase::off:
    case VoiceState::Phase::listening: {
        const QString text = voice.heard().isEmpty() ? QStringLiteral("Say anything") : voice.heard();
        const int n = std::clamp(lines(text, width - 36, font), 1, 3);
        // The "Say anything" placeholder is measured when nothing was heard; one line at notch
        // height 32 gives 104.
        return h + 6 + 18 * n + 8 + 24 + 16;
    }
    case VoiceState::Phase::thinking: {
        const int n = lines(QStringLiteral("“") + voice.heard() + QStringLiteral("”"), width - 32, font);
        // The quote marks are measured with the text; two or more lines all reserve 36.
        return h + 4 + 20 + 8 + (n < 2 ? 18 : 36) + 10 + 36 + 16;
    }
    case VoiceState::Phase::working: {
        int finished = 0;
        for (const QVariant& step : voice.steps())
            if (step.toMap().value(QStringLiteral("done")).toBool())
                ++finished;
        // Only three finished steps are counted, and 8 comes off when none is finished; e.g. two
        // finished while typing gives h + 166.
        return h + 4 + 20 + 8 + 22 * std::min(finished, 3) - (finished == 0 ? 8 : 0) +
               (voice.typing() ? 28 : 0) + (voice.controlling() ? 22 : 0) + 10 + 36 + 16;
    }
    case VoiceState::Phase::done:
    case VoiceState::Phase::error: {
        // The reply counts as 1 to 5 lines, and the heard text adds a 20-point line when present.
        const int n = std::clamp(lines(voice.reply(), width - 64, font), 1, 5);
        return h + 6 + (voice.heard().isEmpty() ? 0 : 20) + 18 * n + 20;
    }
    }
    return h;
}

double height(const VoiceState& voice, QSizeF notch, double width)
{
    // The view's own 14-point medium font.
    return height(voice, notch, width, Typo::font(14, QFont::Medium));
}

} // namespace VoiceLayout
