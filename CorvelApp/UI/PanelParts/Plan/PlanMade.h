#pragma once

#include "Base/Delays.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// Mail messages just made into tasks: each id stays marked for 1.8 seconds
// after it was marked (a second mark does not extend it). GUI thread.
class PlanMade : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged FINAL)
public:
    static constexpr double markSeconds = 1.8;

    explicit PlanMade(QObject* parent = nullptr);
    ~PlanMade() override;
    // The delays the marks lapse on; the view's own timers unless a test sets its own.
    void setDelays(Delays* delays) { m_delays = delays; }

    QStringList ids() const { return m_ids; }
    Q_INVOKABLE bool contains(const QString& id) const { return m_ids.contains(id); }
    Q_INVOKABLE void mark(const QString& id);

Q_SIGNALS:
    void idsChanged();

private:
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    QStringList m_ids;
    std::vector<std::unique_ptr<Delays::Pending>> m_pending;
};
