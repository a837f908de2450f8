/*
 * Picks the voice for the assistant from the installed voices. kept filters to English names that
 * are not effect variants; score adds a quality from the name, a bonus for the language's region
 * and a bonus for a few speakers; defaultVoice takes the first voice with the highest score;
 * choose prefers the user's voice by name. Names are read through one pattern for neural models,
 * and all others are looked up in fixed lists.
 */
#include "Modules/Voice/SpeakingVoice.h"

#include <QRegularExpression>

#include <cmath>

namespace SpeakingVoice {

namespace {

// Speech-dispatcher lists espeak-ng's voice variants as voices of their own;
// these are effects, not voices to talk with.
bool isNovelty(const QString& name)
{
    // Matched as a case-insensitive substring, so any name containing an effect word is dropped.
    static const QStringList effects{QStringLiteral("whisper"), QStringLiteral("croak"),
                                     QStringLiteral("robot"),   QStringLiteral("robosoft"),
                                     QStringLiteral("demonic"), QStringLiteral("tweaky")};
    for (const QString& effect : effects)
        if (name.contains(effect, Qt::CaseInsensitive))
            return true;
    return false;
}

// A neural (Piper) voice model is named language_REGION-speaker-quality.
const QRegularExpression& neural()
{
    // Group 1 is the speaker and group 2 the quality: "en_US-amy-medium" gives "amy" and "medium".
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}_[A-Z]{2}-([^-]+)-(x_low|low|medium|high)$"));
    return pattern;
}

// The speaker's own name: a neural model's middle part, else the whole name.
QString speakerOf(const QString& name)
{
    const QRegularExpressionMatch match = neural().match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

int quality(const QString& name)
{
    const QRegularExpressionMatch match = neural().match(name);
    if (match.hasMatch()) {
        const QString level = match.captured(2);
        // "x_low" and "low" score 20; "medium" and "high" score 30.
        return level == QLatin1String("medium") || level == QLatin1String("high") ? 30 : 20;
    }
    // flite's and RHVoice's voices recorded from the CMU ARCTIC speakers, flite's
    // 16 kHz diphone voice, and the MBROLA English voices.
    static const QStringList recorded{QStringLiteral("slt"), QStringLiteral("rms"), QStringLiteral("awb"),
                                      QStringLiteral("bdl"), QStringLiteral("clb"), QStringLiteral("kal16")};
    const QString lower = name.toLower();
    // The recorded names must match in full after lowercasing, while the MBROLA names match by
    // prefix.
    if (recorded.contains(lower) || lower.startsWith(QLatin1String("mb-en")) ||
        lower.startsWith(QLatin1String("mb-us")))
        return 20;
    return 0;
}

QString normalized(const QString& language)
{
    // Underscores become hyphens, so "en_US" compares equal to "en-US".
    return QString(language).replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

double pitch()
{
    // log2(1.04) is about 0.057 on a scale where 1 is an octave.
    return std::log2(pitchMultiplier);
}

bool kept(const SpeechVoice& voice)
{
    return normalized(voice.language).startsWith(QLatin1String("en"), Qt::CaseInsensitive) && !isNovelty(voice.name);
}

int score(const SpeechVoice& voice)
{
    int total = quality(voice.name);
    const QString language = normalized(voice.language);
    // The region bonus needs an exact tag, so a plain "en" voice gets none.
    if (language.compare(QLatin1String("en-IN"), Qt::CaseInsensitive) == 0)
        total += 5;
    else if (language.compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0)
        total += 4;
    else if (language.compare(QLatin1String("en-GB"), Qt::CaseInsensitive) == 0)
        total += 3;
    const QString speaker = speakerOf(voice.name);
    // Matched as a case-insensitive prefix of the speaker; the loop stops at the first match, so
    // the bonus is added at most once. "en_US-amy-medium" scores 30 + 4 + 2 = 36.
    for (const char* clear : {"slt", "clb", "amy"}) {
        if (speaker.startsWith(QLatin1String(clear), Qt::CaseInsensitive)) {
            total += 2;
            break;
        }
    }
    return total;
}

Choice defaultVoice(const QList<SpeechVoice>& voices)
{
    const SpeechVoice* best = nullptr;
    int bestScore = 0;
    for (const SpeechVoice& voice : voices) {
        if (!kept(voice))
            continue;
        const int s = score(voice);
        // The null check takes the first kept voice even at score 0, and the strict comparison
        // keeps the earlier voice on a tie.
        if (!best || s > bestScore) {
            best = &voice;
            bestScore = s;
        }
    }
    // With no kept voice, the voice is empty and the language is "en-US"; otherwise the language
    // is empty.
    if (!best)
        return {QString(), QStringLiteral("en-US")};
    return {best->name, QString()};
}

Choice choose(const QList<SpeechVoice>& voices, const QString& chosen, const Choice& fallback)
{
    // The name must match exactly, case included. A chosen voice wins even when kept would refuse
    // it.
    if (!chosen.isEmpty()) {
        for (const SpeechVoice& voice : voices)
            if (voice.name == chosen)
                return {voice.name, QString()};
    }
    return fallback;
}

} // namespace SpeakingVoice
