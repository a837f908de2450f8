/*
 * Answers battery-level questions by device name through a BluetoothRadio, each bounded by a
 * deadline. level records an open Question, starts its single-shot timer and asks the radio for
 * its devices with slightly less time. Whichever comes first, the radio's reply or the timer, goes
 * through settle, which answers once and drops the question. The destructor answers every open
 * question with none.
 */
#include "Modules/System/BluetoothBattery.h"

#include <QPointer>
#include <QTimer>

struct BluetoothBattery::Question {
    QString name;
    std::function<void(std::optional<int>)> answer;
    std::unique_ptr<QTimer> deadline;
};

// The default constructor owns a BlueZRadio; the other borrows the given radio, which the caller
// keeps alive for this object's lifetime.
BluetoothBattery::BluetoothBattery(QObject* parent)
    : QObject(parent), m_ownRadio(std::make_unique<BlueZRadio>()), m_radio(m_ownRadio.get()), m_waitMs(defaultWaitMs)
{}

BluetoothBattery::BluetoothBattery(BluetoothRadio& radio, int waitMs, QObject* parent)
    : QObject(parent), m_radio(&radio), m_waitMs(waitMs)
{}

BluetoothBattery::~BluetoothBattery()
{
    // Emptying m_open first leaves the questions held only by this loop, so replies arriving after
    // destruction find nothing to settle.
    const auto open = std::exchange(m_open, {});
    for (const auto& question : open) {
        question->deadline.reset();
        if (auto answer = std::exchange(question->answer, nullptr))
            answer(std::nullopt);
    }
}

std::optional<int> BluetoothBattery::pick(const QList<BluetoothRadio::Device>& devices, const QString& name)
{
    for (const BluetoothRadio::Device& device : devices) {
        // Names match either way round: asked for "K380 Keyboard", a device "K380" matches, as it
        // does the other way.
        const bool matches =
            device.name == name || name.contains(device.name) || device.name.contains(name);
        // An empty device name would match any question through contains, so it is excluded; the
        // first match with a reading wins.
        if (matches && !device.name.isEmpty() && device.battery)
            return device.battery;
    }
    return std::nullopt;
}

void BluetoothBattery::level(const QString& deviceName, std::function<void(std::optional<int>)> answer)
{
    auto question = std::make_shared<Question>();
    question->name = deviceName;
    question->answer = std::move(answer);
    question->deadline = std::make_unique<QTimer>();
    question->deadline->setSingleShot(true);
    // The service gets a little less than the whole wait, so its own answer
    // normally comes first; the deadline holds whatever it does.
    connect(question->deadline.get(), &QTimer::timeout, this, [this, weak = std::weak_ptr(question)] {
        if (auto q = weak.lock())
            settle(q, std::nullopt);
    });
    question->deadline->start(m_waitMs);
    m_open.append(question);
    // Example: a 3000 ms wait gives the radio 2900 ms; a wait of 101 ms or less gives it 1 ms.
    m_radio->devices(std::max(1, m_waitMs - 100),
                     [self = QPointer<BluetoothBattery>(this), weak = std::weak_ptr(question)](
                         std::optional<QList<BluetoothRadio::Device>> devices) {
                         auto q = weak.lock();
                         // Ignored when this object is gone or the question has already been
                         // settled and dropped.
                         if (!self || !q)
                             return;
                         self->settle(q, devices ? pick(*devices, q->name) : std::nullopt);
                     });
}

void BluetoothBattery::settle(const std::shared_ptr<Question>& question, std::optional<int> level)
{
    // Only the first of reply and timeout gets past here.
    if (!m_open.removeOne(question))
        return;
    // The timer may be the caller: it goes once this slot has returned.
    if (question->deadline)
        question->deadline.release()->deleteLater();
    // Exchanged out so the callback runs at most once.
    if (auto answer = std::exchange(question->answer, nullptr))
        answer(level);
}
