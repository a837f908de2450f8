#pragma once

#include "Platform/BluetoothRadio.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The battery percent of a Bluetooth device by its name, for the audio
// moment's ring. Each question is answered exactly once, on the GUI thread,
// never from inside the call and within `waitMs` even when the Bluetooth
// service hangs: none when the device or its level is not found in time.
class BluetoothBattery : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultWaitMs = 2500;

    // A reader of this machine's Bluetooth service.
    explicit BluetoothBattery(QObject* parent = nullptr);
    // A reader of `radio`, which outlives it.
    explicit BluetoothBattery(BluetoothRadio& radio, int waitMs = defaultWaitMs, QObject* parent = nullptr);
    // Questions still open are answered with none.
    ~BluetoothBattery() override;

    void level(const QString& deviceName, std::function<void(std::optional<int>)> answer);

    // The level of the first device, in list order, whose name equals
    // `name`, contains it or is contained in it (case matters) and that
    // reports a level; none when no device does.
    static std::optional<int> pick(const QList<BluetoothRadio::Device>& devices, const QString& name);

private:
    struct Question;
    void settle(const std::shared_ptr<Question>& question, std::optional<int> level);

    std::unique_ptr<BluetoothRadio> m_ownRadio;
    BluetoothRadio* m_radio;
    int m_waitMs;
    QList<std::shared_ptr<Question>> m_open;
};
