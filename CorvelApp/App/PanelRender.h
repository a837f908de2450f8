#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class Motion;

// The development render tool ("--render=<file.png>"): once the view has
// settled, writes the panel area, transparent around the panel, to a PNG.
class PanelRender : public QObject {
    Q_OBJECT
public:
    // How long the view is left to settle: the longest entrance (the bubble's
    // split), scaled by the motion factor.
    static constexpr double settleSeconds = 1.4;

    PanelRender(QQuickItem* root, QString path, QObject* parent = nullptr);

    // Writes the picture after the settle time of `motion`.
    void start(const Motion& motion);
    // Writes the picture now; finished() tells how it went.
    void renderNow();

Q_SIGNALS:
    void finished(bool ok);

private:
    QPointer<QQuickItem> m_root;
    QString m_path;
};
