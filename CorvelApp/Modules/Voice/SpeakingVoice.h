#pragma once

#include "Platform/SpeechOutput.h"

#include <QList>
#include <QString>

// Which of the installed voices speaks the assistant's replies: the one the
// user chose ("pemble.voice", by name), else the best English voice by a
// fixed score, else the service's voice for "en-US". Pure rules.
namespace SpeakingVoice {

// The voice, or with an empty voice the language whose default voice speaks.
struct Choice {
    QString voice;
    QString language;
    bool operator==(const Choice&) const = default;
};

// How far above its normal pitch the assistant speaks (a multiplier).
inline constexpr double pitchMultiplier = 1.04;
// The multiplier on the speech service's scale, where 1 is an octave up.
double pitch();

// English, and not one of the speech engines' effect variants (whisper, croak, robots).
bool kept(const SpeechVoice& voice);
// Quality (30 for neural voices, 20 for the recorded unit-selection, HMM and
// MBROLA voices, 0 for formant voices), plus 5, 4 or 3 for "en-IN", "en-US"
// or "en-GB", plus 2 for the clearest female voices.
int score(const SpeechVoice& voice);
// The kept voice of the highest score, the earlier one on a tie; without
// one, the default voice of "en-US".
Choice defaultVoice(const QList<SpeechVoice>& voices);
// The voice named `chosen` when it is installed, else `fallback`.
Choice choose(const QList<SpeechVoice>& voices, const QString& chosen, const Choice& fallback);

} // namespace SpeakingVoice
