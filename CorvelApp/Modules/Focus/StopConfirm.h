#pragma once

#include "Base/Delays.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class FocusSession;

// The armed state of one stop button. Stopping a timer session past its
// free-cancel window costs the tree, so the first tap only arms the button
// for `window` seconds and a second tap inside it stops; anywhere stopping
// costs nothing, one tap stops at once. Each view keeps one. GUI thread.
class StopConfirm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the view that owns the button.")
    Q_PROPERTY(bool armed READ armed NOTIFY armedChanged FINAL)
public:
    // `delays` must outlive this object; the disarm step runs on it.
    explicit StopConfirm(Delays& delays, double window = 3, QObject* parent = nullptr);
    ~StopConfirm() override;

    bool armed() const { return m_armed; }
    double window() const { return m_window; }

    // The button's action on `session`.
    void tap(FocusSession& session);
    void disarm();

Q_SIGNALS:
    void armedChanged();

private:
    void setArmed(bool armed);

    Delays& m_delays;
    double m_window;
    bool m_armed = false;
    std::unique_ptr<Delays::Pending> m_task;
};
