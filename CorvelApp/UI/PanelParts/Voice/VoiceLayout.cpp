#include "UI/PanelParts/Voice/VoiceLayout.h"

#include "Modules/Voice/VoiceState.h"
#include "UI/Kit/Tokens/Typo.h"

#include <QFontMetricsF>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace VoiceLayout {

int lines(const QString& text, double width, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1000),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return int(std::lround(box.height() / metrics.lineSpacing()));
}

double height(const VoiceState& voice, QSizeF notch, double width, const QFont& font)
{
    const double h = notch.height();
    switch (voice.phase()) {
    case VoiceState::Phase::off:
    case VoiceState::Phase::listening: {
        const QString text = voice.heard().isEmpty() ? QStringLiteral("Say anything") : voice.heard();
        const int n = std::clamp(lines(text, width - 36, font), 1, 3);
        return h + 6 + 18 * n + 8 + 24 + 16;
    }
    case VoiceState::Phase::thinking: {
        const int n = lines(QStringLiteral("“") + voice.heard() + QStringLiteral("”"), width - 32, font);
        return h + 4 + 20 + 8 + (n < 2 ? 18 : 36) + 10 + 36 + 16;
    }
    case VoiceState::Phase::working: {
        int finished = 0;
        for (const QVariant& step : voice.steps())
            if (step.toMap().value(QStringLiteral("done")).toBool())
                ++finished;
        return h + 4 + 20 + 8 + 22 * std::min(finished, 3) - (finished == 0 ? 8 : 0) +
               (voice.typing() ? 28 : 0) + (voice.controlling() ? 22 : 0) + 10 + 36 + 16;
    }
    case VoiceState::Phase::done:
    case VoiceState::Phase::error: {
        const int n = std::clamp(lines(voice.reply(), width - 64, font), 1, 5);
        return h + 6 + (voice.heard().isEmpty() ? 0 : 20) + 18 * n + 20;
    }
    }
    return h;
}

double height(const VoiceState& voice, QSizeF notch, double width)
{
    return height(voice, notch, width, Typo::font(14, QFont::Medium));
}

} // namespace VoiceLayout
