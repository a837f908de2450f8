/*
 * Loads the assistant's settings once, in the constructor, from `Defaults` keys starting
 * "pemble.", with a fallback for each missing value. The stored name must pass
 * `AssistantName::validate`, or "Pemble" is used. Sensitivity must be stored as 0 to 2, and speed
 * is clamped on load. Each setter writes to `Defaults` first, then updates the member and emits
 * that field's signal only if the value differs. All ten per-field signals are forwarded to
 * `changed()`.
 */
#include "Modules/Pemble/PembleSettings.h"

#include "Base/Defaults.h"

#include <algorithm>

namespace {

// Maps a stored integer to a sensitivity only when it lies in 0..2. An absent value or one out of
// range, such as 5 or -1, gives `normal`.
WakeSensitivity sensitivityOf(std::optional<qint64> stored)
{
    if (stored && *stored >= 0 && *stored <= 2)
        return WakeSensitivity(*stored);
    return WakeSensitivity::normal;
}

} // namespace

// Speed is clamped on load, so a stored 0.9 becomes 0.62 and 0.1 becomes 0.40. When "pemble.speak"
// is absent, speaking replies defaults to the opposite of "voice.quiet", and to true when that key
// is absent too.
PembleSettings::PembleSettings(Defaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults),
      m_acceptOkay(defaults.boolean(QStringLiteral("pemble.acceptOkay")).value_or(true)),
      m_bareName(defaults.boolean(QStringLiteral("pemble.bareName")).value_or(false)),
      m_sensitivity(sensitivityOf(defaults.integer(QStringLiteral("pemble.sensitivity")))),
      m_voiceID(defaults.string(QStringLiteral("pemble.voice")).value_or(QString())),
      m_speed(std::clamp(defaults.number(QStringLiteral("pemble.speed")).value_or(0.52), 0.40, 0.62)),
      m_speakReplies(defaults.boolean(QStringLiteral("pemble.speak"))
                         .value_or(!defaults.boolean(QStringLiteral("voice.quiet")).value_or(false))),
      m_chimeOnWake(defaults.boolean(QStringLiteral("pemble.chime")).value_or(true)),
      m_memoryEnabled(defaults.boolean(QStringLiteral("pemble.memory")).value_or(true)),
      m_schedulesPaused(defaults.boolean(QStringLiteral("pemble.paused")).value_or(false))
{
    // Only a `QString` alternative of the result is used. Any other alternative falls back to
    // "Pemble", and an absent key is validated as an empty string.
    const auto validated =
        AssistantName::validate(defaults.string(QStringLiteral("pemble.name")).value_or(QString()));
    m_name =
        std::holds_alternative<QString>(validated) ? std::get<QString>(validated) : QStringLiteral("Pemble");
    // Each field's notify signal also fires `changed()`, so one connection covers every setting.
    for (auto signal :
         {&PembleSettings::nameChanged, &PembleSettings::acceptOkayChanged, &PembleSettings::bareNameChanged,
          &PembleSettings::sensitivityChanged, &PembleSettings::voiceIDChanged, &PembleSettings::speedChanged,
          &PembleSettings::speakRepliesChanged, &PembleSettings::chimeOnWakeChanged,
          &PembleSettings::memoryEnabledChanged, &PembleSettings::schedulesPausedChanged})
        connect(this, signal, this, &PembleSettings::changed);
}

// Every assignment is stored, changed or not; the signal only on a change.

void PembleSettings::setAcceptOkay(bool on)
{
    m_defaults.setBool(QStringLiteral("pemble.acceptOkay"), on);
    if (assignIfChanged(m_acceptOkay, on))
        Q_EMIT acceptOkayChanged();
}

void PembleSettings::setBareName(bool on)
{
    m_defaults.setBool(QStringLiteral("pemble.bareName"), on);
    if (assignIfChanged(m_bareName, on))
        Q_EMIT bareNameChanged();
}

void PembleSettings::setSensitivity(WakeSensitivity sensitivity)
{
    // Stored as the enum's integer value, the same form `sensitivityOf` reads back on the next
    // load.
    m_defaults.setInteger(QStringLiteral("pemble.sensitivity"), int(sensitivity));
    if (assignIfChanged(m_sensitivity, sensitivity))
        Q_EMIT sensitivityChanged();
}

void PembleSettings::setSensitivityValue(int value)
{
    // QML writes arbitrary integers. A value such as 7 becomes `normal`, and that value is both
    // stored and assigned.
    setSensitivity(sensitivityOf(value));
}

void PembleSettings::setVoiceID(const QString& id)
{
    // An empty id is stored as given, the same as the fallback used when the key is absent.
    m_defaults.setString(QStringLiteral("pemble.voice"), id);
    if (assignIfChanged(m_voiceID, id))
        Q_EMIT voiceIDChanged();
}

void PembleSettings::setSpeed(double speed)
{
    // Stored as given; only a load clamps it.
    m_defaults.setNumber(QStringLiteral("pemble.speed"), speed);
    if (assignIfChanged(m_speed, speed))
        Q_EMIT speedChanged();
}

void PembleSettings::setChimeOnWake(bool on)
{
    m_defaults.setBool(QStringLiteral("pemble.chime"), on);
    if (assignIfChanged(m_chimeOnWake, on))
        Q_EMIT chimeOnWakeChanged();
}

void PembleSettings::setMemoryEnabled(bool on)
{
    m_defaults.setBool(QStringLiteral("pemble.memory"), on);
    if (assignIfChanged(m_memoryEnabled, on))
        Q_EMIT memoryEnabledChanged();
}

// Read by the schedule ticker, which marks due schedules handled without running them while this
// is on.
void PembleSettings::setSchedulesPaused(bool on)
{
    m_defaults.setBool(QStringLiteral("pemble.paused"), on);
    if (assignIfChanged(m_schedulesPaused, on))
        Q_EMIT schedulesPausedChanged();
}
