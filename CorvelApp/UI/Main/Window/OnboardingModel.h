#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The first-run onboarding's step (0 welcome, 1 sign-in, 2 permissions,
// 3 done). The window centre keeps the one instance, so the step outlives
// the onboarding window.
class OnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window centre makes the onboarding model.")
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged FINAL)
public:
    using QObject::QObject;

    int step() const { return m_step; }
    void setStep(int step)
    {
        if (step == m_step)
            return;
        m_step = step;
        Q_EMIT stepChanged();
    }

Q_SIGNALS:
    void stepChanged();

private:
    int m_step = 0;
};
