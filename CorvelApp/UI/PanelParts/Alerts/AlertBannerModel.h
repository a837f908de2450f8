#pragma once

#include "Panel/CorvelAlert.h"

#include "UI/PanelParts/Common/PanelPartModel.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What AlertBanner draws and where its taps go. It shows the queued alert
// named by `alertID`, or, while that is empty, the alert the model presents;
// once the model presents something else (or the alert leaves the queue) it
// keeps the alert it showed, so a banner on its way out still draws it.
class AlertBannerModel : public PanelPartModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString alertID READ alertID WRITE setAlertID NOTIFY alertIDChanged FINAL)
    Q_PROPERTY(bool present READ present NOTIFY alertChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY alertChanged FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY alertChanged FINAL)
    Q_PROPERTY(QString tag READ tag NOTIFY alertChanged FINAL)
    Q_PROPERTY(bool tagIsShort READ tagIsShort NOTIFY alertChanged FINAL)
    Q_PROPERTY(QColor tint READ tint NOTIFY alertChanged FINAL)
    Q_PROPERTY(QString spoken READ spoken NOTIFY alertChanged FINAL)
    Q_PROPERTY(QStringList actions READ actions NOTIFY alertChanged FINAL)
    Q_PROPERTY(PartPiece glyph READ glyph NOTIFY alertChanged FINAL)
    Q_PROPERTY(double bannerHeight READ bannerHeight NOTIFY alertChanged FINAL)
public:
    using PanelPartModel::PanelPartModel;

    // The alert's identifier as text; empty follows the presentation.
    QString alertID() const { return m_alertID; }
    void setAlertID(const QString& id);

    bool present() const { return m_alert.has_value(); }
    const std::optional<CorvelAlert>& alert() const { return m_alert; }
    QString title() const { return m_alert ? m_alert->title : QString(); }
    QString subtitle() const { return m_alert ? m_alert->subtitle : QString(); }
    QString tag() const { return m_alert ? m_alert->tag : QString(); }
    bool tagIsShort() const;
    QColor tint() const { return m_alert ? m_alert->tint : QColor(); }
    QString spoken() const;
    // The titles of the buttons shown: the first two actions.
    QStringList actions() const;
    PartPiece glyph() const { return m_glyph; }
    // The panel's height for this banner; 0 without an alert.
    double bannerHeight() const { return m_height; }

    // A tap on the action button at `index`: the model reports the alert and
    // the action; nothing for a button that is not shown.
    Q_INVOKABLE void pressAction(int index);
    // A tap on the banner outside its buttons.
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void alertIDChanged();
    void alertChanged();

protected:
    void rebuild(const CorvelModel* model) override;

private:
    std::optional<QUuid> wantedID(const CorvelModel& model);

    QString m_alertID;
    std::optional<QUuid> m_followed; // the last alert the presentation named
    std::optional<CorvelAlert> m_alert;
    PartPiece m_glyph;
    double m_height = 0;
};
