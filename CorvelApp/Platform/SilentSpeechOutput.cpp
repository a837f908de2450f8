#include "Platform/SilentSpeechOutput.h"

#include <QTimer>

void SilentSpeechOutput::say(int tag, const QString&, double)
{
    QTimer::singleShot(0, this, [this, tag] { Q_EMIT ended(tag); });
}
