#pragma once

#include "UI/Kit/Tokens/CorvelMetrics.h"
#include "UI/Kit/Tokens/MotionCurve.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CorvelModel;
#include "UI/Kit/Tokens/Motion.h"

// What the panel's views read of the model, as plain values for QML: the
// presentation and its layout, the side bubble, the open page with its
// header and switcher geometry, the effect counters and the page transition.
// Recomputed on every change of the model (and of the motion settings);
// changed() fires only when some value moved. The views act through the
// invokable methods, which forward to the model. GUI thread only.
class CorvelViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged FINAL)
    Q_PROPERTY(Motion* motion READ motion WRITE setMotion NOTIFY motionChanged FINAL)

    Q_PROPERTY(QString kind READ kind NOTIFY changed FINAL)
    Q_PROPERTY(QString change READ change NOTIFY changed FINAL)
    Q_PROPERTY(double layoutWidth READ layoutWidth NOTIFY changed FINAL)
    Q_PROPERTY(double layoutHeight READ layoutHeight NOTIFY changed FINAL)
    Q_PROPERTY(double layoutRadius READ layoutRadius NOTIFY changed FINAL)
    Q_PROPERTY(double layoutShoulder READ layoutShoulder NOTIFY changed FINAL)
    Q_PROPERTY(QSizeF notch READ notch NOTIFY changed FINAL)
    Q_PROPERTY(CorvelMetrics metrics READ metrics NOTIFY changed FINAL)

    Q_PROPERTY(bool hasBubble READ hasBubble NOTIFY changed FINAL)
    Q_PROPERTY(QRectF bubble READ bubble NOTIFY changed FINAL)
    Q_PROPERTY(QString secondaryKind READ secondaryKind NOTIFY changed FINAL)
    Q_PROPERTY(bool bubbleHot READ bubbleHot NOTIFY changed FINAL)
    Q_PROPERTY(bool voiceBusy READ voiceBusy NOTIFY changed FINAL)

    Q_PROPERTY(QString activityKind READ activityKind NOTIFY changed FINAL)
    Q_PROPERTY(int activityPage READ activityPage NOTIFY changed FINAL)
    Q_PROPERTY(QString alertID READ alertID NOTIFY changed FINAL)
    Q_PROPERTY(bool alertQueued READ alertQueued NOTIFY changed FINAL)
    Q_PROPERTY(bool alertUnlock READ alertUnlock NOTIFY changed FINAL)

    Q_PROPERTY(int page READ page NOTIFY changed FINAL)
    Q_PROPERTY(QString pageName READ pageName NOTIFY changed FINAL)
    Q_PROPERTY(QString pageSymbol READ pageSymbol NOTIFY changed FINAL)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed FINAL)
    Q_PROPERTY(QColor pageIconColor READ pageIconColor NOTIFY changed FINAL)
    Q_PROPERTY(double pageDirection READ pageDirection NOTIFY changed FINAL)
    Q_PROPERTY(double swipeOffset READ swipeOffset NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed FINAL)

    Q_PROPERTY(double rowWidth READ rowWidth NOTIFY changed FINAL)
    Q_PROPERTY(double sideWidth READ sideWidth NOTIFY changed FINAL)
    Q_PROPERTY(double pageWidth READ pageWidth NOTIFY changed FINAL)
    Q_PROPERTY(double tabsWidth READ tabsWidth NOTIFY changed FINAL)
    Q_PROPERTY(double tabsX READ tabsX NOTIFY changed FINAL)
    Q_PROPERTY(double customizeX READ customizeX NOTIFY changed FINAL)

    Q_PROPERTY(bool showsAdd READ showsAdd NOTIFY changed FINAL)
    Q_PROPERTY(QString addHelp READ addHelp NOTIFY changed FINAL)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed FINAL)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed FINAL)
    Q_PROPERTY(QString waitingAccessibleName READ waitingAccessibleName NOTIFY changed FINAL)
    Q_PROPERTY(QString talkHelp READ talkHelp NOTIFY changed FINAL)
    Q_PROPERTY(QString talkAccessibleName READ talkAccessibleName NOTIFY changed FINAL)

    Q_PROPERTY(int bounceTick READ bounceTick NOTIFY changed FINAL)
    Q_PROPERTY(int squeezeTick READ squeezeTick NOTIFY changed FINAL)
    Q_PROPERTY(int shakeTick READ shakeTick NOTIFY changed FINAL)

    Q_PROPERTY(MotionCurve pageInsert READ pageInsert NOTIFY changed FINAL)
    Q_PROPERTY(MotionCurve pageRemove READ pageRemove NOTIFY changed FINAL)
    Q_PROPERTY(double pageInsertDx READ pageInsertDx NOTIFY changed FINAL)
    Q_PROPERTY(double pageRemoveDx READ pageRemoveDx NOTIFY changed FINAL)
public:
    // The assistant's name until the assistant's settings provide one.
    static inline const QString defaultAssistantName = QStringLiteral("Pemble");

    explicit CorvelViewState(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    CorvelModel* corvelModel() const;
    Motion* motion() const { return m_motion; }
    void setMotion(Motion* motion);

    // The presentation's case name: "compact", "activity", "alert", "hub",
    // "idle", "command", "voice" or "signIn".
    QString kind() const { return m_now.kind; }
    // The model's change kind: the motion curve that animates the layout.
    QString change() const { return m_now.change; }
    double layoutWidth() const { return m_now.layoutWidth; }
    double layoutHeight() const { return m_now.layoutHeight; }
    double layoutRadius() const { return m_now.layoutRadius; }
    double layoutShoulder() const { return m_now.layoutShoulder; }
    QSizeF notch() const { return m_now.notch; }
    CorvelMetrics metrics() const { return CorvelMetrics{m_now.notch}; }

    bool hasBubble() const { return !m_now.bubble.isEmpty(); }
    // In panel coordinates (600 wide); empty without a second activity.
    QRectF bubble() const { return m_now.bubble; }
    QString secondaryKind() const { return m_now.secondaryKind; }
    bool bubbleHot() const { return m_now.bubbleHot; }
    // The assistant thinks or works in its own presentation.
    bool voiceBusy() const { return m_now.voiceBusy; }

    // The open live activity's kind ("" outside `activity`) and its page.
    QString activityKind() const { return m_now.activityKind; }
    int activityPage() const { return m_now.activityPage; }
    // The shown alert's identifier ("" outside `alert`), whether it is still
    // queued, and whether it is the unlock greeting.
    QString alertID() const { return m_now.alertID; }
    bool alertQueued() const { return m_now.alertQueued; }
    bool alertUnlock() const { return m_now.alertUnlock; }

    int page() const { return m_now.page; }
    QString pageName() const { return m_now.pageName; }
    QString pageSymbol() const { return m_now.pageSymbol; }
    QColor accent() const { return m_now.accent; }
    QColor pageIconColor() const { return m_now.pageIconColor; }
    double pageDirection() const { return m_now.pageDirection; }
    double swipeOffset() const { return m_now.swipeOffset; }
    // The configured tabs as raw pages, in the user's order.
    QVariantList tabs() const { return m_now.tabs; }

    double rowWidth() const { return m_now.rowWidth; }
    double sideWidth() const { return m_now.sideWidth; }
    double pageWidth() const { return m_now.pageWidth; }
    double tabsWidth() const { return m_now.tabsWidth; }
    double tabsX() const { return m_now.tabsX; }
    double customizeX() const { return m_now.customizeX; }

    bool showsAdd() const { return !m_now.addHelp.isEmpty(); }
    QString addHelp() const { return m_now.addHelp; }
    int waitingCount() const { return m_now.waitingCount; }
    QString waitingText() const { return m_now.waitingText; }
    QString waitingAccessibleName() const { return m_now.waitingAccessibleName; }
    QString talkHelp() const { return m_now.talkHelp; }
    QString talkAccessibleName() const { return m_now.talkAccessibleName; }

    int bounceTick() const { return m_now.bounceTick; }
    int squeezeTick() const { return m_now.squeezeTick; }
    int shakeTick() const { return m_now.shakeTick; }

    MotionCurve pageInsert() const { return m_now.pageInsert; }
    MotionCurve pageRemove() const { return m_now.pageRemove; }
    double pageInsertDx() const { return m_now.pageInsertDx; }
    double pageRemoveDx() const { return m_now.pageRemoveDx; }

    // Asks the controller to open the hub on a raw page (-1: its own choice).
    Q_INVOKABLE void openHub(int page);
    Q_INVOKABLE void collapse();
    Q_INVOKABLE void go(int page);
    // A banner button (by its position) or the banner itself was tapped;
    // nothing when the shown alert is gone.
    Q_INVOKABLE void alertAction(int index);
    Q_INVOKABLE void alertTap();

    // Re-reads the model now.
    void refresh();

Q_SIGNALS:
    void modelChanged();
    void motionChanged();
    void changed();

private:
    struct Values {
        QString kind = QStringLiteral("idle");
        QString change = QStringLiteral("morph");
        double layoutWidth = 0;
        double layoutHeight = 0;
        double layoutRadius = 0;
        double layoutShoulder = 0;
        QSizeF notch;
        QRectF bubble;
        QString secondaryKind;
        bool bubbleHot = false;
        bool voiceBusy = false;
        QString activityKind;
        int activityPage = 0;
        QString alertID;
        bool alertQueued = false;
        bool alertUnlock = false;
        int page = 0;
        QString pageName;
        QString pageSymbol;
        QColor accent;
        QColor pageIconColor;
        double pageDirection = 1;
        double swipeOffset = 0;
        QVariantList tabs;
        double rowWidth = 0;
        double sideWidth = 0;
        double pageWidth = 0;
        double tabsWidth = 0;
        double tabsX = 0;
        double customizeX = 0;
        QString addHelp;
        int waitingCount = 0;
        QString waitingText;
        QString waitingAccessibleName;
        QString talkHelp;
        QString talkAccessibleName;
        int bounceTick = 0;
        int squeezeTick = 0;
        int shakeTick = 0;
        MotionCurve pageInsert;
        MotionCurve pageRemove;
        double pageInsertDx = 0;
        double pageRemoveDx = 0;

        bool operator==(const Values&) const = default;
    };

    Values read() const;

    QPointer<CorvelModel> m_model;
    QPointer<Motion> m_motion;
    Values m_now;
};
