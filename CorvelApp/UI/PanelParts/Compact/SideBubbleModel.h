#pragma once

#include "UI/PanelParts/Common/PanelPartModel.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// What SideBubble draws: the glyph and spoken label of the model's second
// live activity, and the bubble's side from the model's bubble frame.
class SideBubbleModel : public PanelPartModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present NOTIFY contentChanged FINAL)
    Q_PROPERTY(PartPiece glyph READ glyph NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString label READ label NOTIFY contentChanged FINAL)
    Q_PROPERTY(double side READ side NOTIFY contentChanged FINAL)
public:
    using PanelPartModel::PanelPartModel;

    // A second activity is live.
    bool present() const { return m_present; }
    PartPiece glyph() const { return m_glyph; }
    QString label() const { return m_label; }
    // The bubble's height: the model's bubble frame, else the notch height - 3.
    double side() const { return m_side; }
    // The scale of the glyph drawn `width` x `height` (BubbleRules::glyphScale).
    Q_INVOKABLE double fitScale(double width, double height) const;

Q_SIGNALS:
    void contentChanged();

protected:
    void rebuild(const CorvelModel* model) override;

private:
    bool m_present = false;
    PartPiece m_glyph;
    QString m_label;
    double m_side = 0;
};
