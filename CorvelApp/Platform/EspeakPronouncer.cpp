/*
 * Runs espeak-ng synchronously on one trimmed word and turns its IPA output into the recogniser's
 * phones, giving nothing when the word is blank, the program is missing, it times out, crashes or
 * exits non-zero.
 */
#include "Platform/EspeakPronouncer.h"

#include <CorvelCore/Phonemes.h>

#include <QProcess>
#include <QStandardPaths>

namespace EspeakPronouncer {

std::optional<std::string> phones(const QString& word)
{
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess espeak;
    // The word comes after "--", so a leading dash is never read as an option.
    espeak.start(program, {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-q"),
                           QStringLiteral("--ipa"), QStringLiteral("--"), trimmed});
    // After three seconds the process is killed, and up to a second is spent reaping it before the
    // QProcess is destroyed.
    if (!espeak.waitForFinished(3000)) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return std::nullopt;
    }
    // A crash counts as failure even when the exit code happens to be 0.
    if (espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0)
        return std::nullopt;
    return corvel::Phonemes::fromIpa(espeak.readAllStandardOutput().toStdString());
}

} // namespace EspeakPronouncer
