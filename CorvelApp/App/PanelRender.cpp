/*
 * A development render tool: after a settle time scaled by the motion factor, it grabs the root
 * item at the panel's size and saves it as a PNG, then reports success or failure with one
 * finished() signal.
 */
#include "App/PanelRender.h"

#include "Base/Logging.h"
#include "Panel/CorvelPanel.h"
#include "UI/Kit/Tokens/Motion.h"

#include <QImage>
#include <QQuickItemGrabResult>
#include <QSharedPointer>
#include <QTimer>

PanelRender::PanelRender(QQuickItem* root, QString path, QObject* parent)
    : QObject(parent), m_root(root), m_path(std::move(path))
{}

void PanelRender::start(const Motion& motion)
{
    QTimer::singleShot(motion.ms(settleSeconds), this, &PanelRender::renderNow);
}

void PanelRender::renderNow()
{
    // Warns only on failure; finished() is emitted in both cases.
    const auto finish = [this](bool ok) {
        if (!ok)
            qCWarning(lcApp, "could not write the panel picture to %s", qPrintable(m_path));
        Q_EMIT finished(ok);
    };
    // The item's grab keeps the transparency that a grab of the window drops
    // with the software renderer.
    const QSharedPointer<QQuickItemGrabResult> grab =
        m_root ? m_root->grabToImage(QSize(CorvelPanel::panelWidth, CorvelPanel::panelHeight))
               : QSharedPointer<QQuickItemGrabResult>();
    if (!grab) {
        finish(false);
        return;
    }
    // The copied shared pointer keeps the grab result alive until ready fires. The path is copied
    // in, so the lambda does not read the member.
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [grab, path = m_path, finish] {
        finish(!grab->image().isNull() && grab->image().save(path, "PNG"));
    });
}
