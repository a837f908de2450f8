#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The rules of the system page, the system moments and the unlock greeting,
// as their views call them: figure texts, the moments' timing and symbols,
// the greeting's name.
class SystemParts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // System page figures.
    Q_INVOKABLE static QString cpuText(double cpu);
    // Memory as "9.4 of 16 GB" (binary gigabytes, the used part without its unit).
    Q_INVOKABLE static QString memoryText(double usedBytes, double totalBytes);
    Q_INVOKABLE static QString diskText(double freeBytes);
    Q_INVOKABLE static QString networkText(double bytesPerSecond);
    // "59m", "3h 12m", "2d 5h".
    Q_INVOKABLE static QString uptimeText(double seconds);
    // The figures' tooltip: "Up 3h 12m · Debian GNU/Linux 12".
    Q_INVOKABLE static QString figuresHelp(double uptimeSeconds, const QString& systemVersion);
    // A slider's spoken value: "46 percent" (unclamped).
    Q_INVOKABLE static QString percentText(double value);

    // Moments. Eased progress 0...1 of one animated element at `elapsed`
    // seconds after its view appeared: its `delay` and `duration` are scaled
    // by `factor`; cubic ease-out, or one step at the delay's end when `reduced`.
    Q_INVOKABLE static double momentProgress(double elapsed, double duration, double delay, double factor,
                                             bool reduced);
    // The frame times of a moment from `from` on: every `interval` seconds
    // while before the end (2 × factor after `begin`), then the end; none
    // once the end has passed.
    static std::vector<double> momentFrames(double begin, double interval, double from, double factor);
    // A level's colour: green above 20 %, else red.
    Q_INVOKABLE static bool levelIsHigh(double level) { return level > 20; }
    // The symbol of a sound device by its name.
    Q_INVOKABLE static QString audioSymbol(const QString& name);

    // Unlock greeting: the first word of the user's full name, capitalised
    // as a word; "" without one.
    static QString firstName(const QString& fullName);
    // The first name of the user running the app (the passwd entry's full name).
    Q_INVOKABLE static QString userFirstName();
    Q_INVOKABLE static QString greeting(const QString& firstName);
};
