/*
 * Each say ends its tag on the next event-loop turn, never inside the call.
 */
#include "Platform/SilentSpeechOutput.h"

#include <QTimer>

void SilentSpeechOutput::say(int tag, const QString&, const SpeechStyle&)
{
    QTimer::singleShot(0, this, [this, tag] { Q_EMIT ended(tag); });
}
