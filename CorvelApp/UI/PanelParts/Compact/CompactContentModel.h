#pragma once

#include "UI/PanelParts/Common/PanelPartModel.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What CompactContent draws: the left wing's glyph and the right wing's
// readout for the model's compact sides, and the wing width.
class CompactContentModel : public PanelPartModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PartPiece leading READ leading NOTIFY piecesChanged FINAL)
    Q_PROPERTY(PartPiece trailing READ trailing NOTIFY piecesChanged FINAL)
    Q_PROPERTY(double wing READ wing NOTIFY wingChanged FINAL)
public:
    using PanelPartModel::PanelPartModel;

    PartPiece leading() const { return m_leading; }
    PartPiece trailing() const { return m_trailing; }
    // The model's wing width; 54 without a model.
    double wing() const { return m_wing; }

    // Each wing's frame, the notch gap and the whole width (CompactRules).
    Q_INVOKABLE static double wingFrame(double wing);
    Q_INVOKABLE static double notchGap(const QSizeF& notch);
    Q_INVOKABLE static double contentWidth(double wing, const QSizeF& notch);

Q_SIGNALS:
    void piecesChanged();
    void wingChanged();

protected:
    void rebuild(const CorvelModel* model) override;

private:
    PartPiece m_leading;
    PartPiece m_trailing;
    double m_wing = 54;
};
