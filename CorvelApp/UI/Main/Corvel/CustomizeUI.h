#pragma once

#include "UI/Main/Corvel/CustomizeRows.h"
#include "UI/Main/Corvel/CustomizeRules.h"

#include "Base/Delays.h"
#include "Panel/CorvelConfig.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class CorvelModel;
class MainContext;

// The editing state of the panel-customization editor, shared by its
// sections and the Corvel section: the section shown, the item being dragged,
// the switcher's insertion gap, the highlighted drop target, the slot picked
// for click-to-assign and the two-tap reset. Every edit goes straight to the
// model's configuration through its operations; the only copy kept is the
// snapshot of a drag, during which saving is suspended, so a drag ends saved
// once or restored. Drop zones decide from the dragged item, never from the
// payload. Going away (or stop()) ends a drag and releases the suspension.
// GUI thread only.
class CustomizeUI : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Panel/CorvelModel.h")
    Q_MOC_INCLUDE("UI/Main/Window/MainContext.h")
    Q_PROPERTY(MainContext* context READ context WRITE setContext NOTIFY modelChanged FINAL)
    Q_PROPERTY(CorvelModel* model READ model NOTIFY modelChanged FINAL)
    Q_PROPERTY(Section section READ section WRITE setSection NOTIFY sectionChanged FINAL)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY sectionChanged FINAL)
    Q_PROPERTY(QString resetAccessibleName READ resetAccessibleName NOTIFY sectionChanged FINAL)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged FINAL)
    Q_PROPERTY(QString dragToken READ dragToken NOTIFY dragChanged FINAL)
    // The dragged item's look for the drag image: {kind: "tab"|"slot"|"priority", page, title, symbol}.
    Q_PROPERTY(QVariantMap dragLook READ dragLook NOTIFY dragChanged FINAL)
    Q_PROPERTY(bool hasGap READ hasGap NOTIFY gapChanged FINAL)
    Q_PROPERTY(int gapIndex READ gapIndex NOTIFY gapChanged FINAL)
    Q_PROPERTY(QString hover READ hover NOTIFY hoverChanged FINAL)
    Q_PROPERTY(QString picked READ pickedKey NOTIFY pickedChanged FINAL)
    Q_PROPERTY(bool resetArmed READ resetArmed NOTIFY resetArmedChanged FINAL)

    // What the sections draw, recomputed from the configuration, the gap and the pick.
    // The Repeaters' lists of the same rows, updated in place (moves, insertions, changed fields).
    Q_PROPERTY(CustomizeRows* entryRows READ entryRows CONSTANT FINAL)
    Q_PROPERTY(CustomizeRows* hiddenRows READ hiddenRows CONSTANT FINAL)
    Q_PROPERTY(CustomizeRows* chipRows READ chipRows CONSTANT FINAL)
    Q_PROPERTY(CustomizeRows* priorityRows READ priorityRows CONSTANT FINAL)
    Q_PROPERTY(CustomizeRows* momentRows READ momentRows CONSTANT FINAL)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList hiddenPages READ hiddenPages NOTIFY viewChanged FINAL)
    Q_PROPERTY(int tabCount READ tabCount NOTIFY viewChanged FINAL)
    Q_PROPERTY(QList<int> tabs READ tabs NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantMap leftBox READ leftBox NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantMap rightBox READ rightBox NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList priority READ priority NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList boxActions READ boxActions CONSTANT FINAL)
    Q_PROPERTY(QString previewLeft READ previewLeft NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString previewRight READ previewRight NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString sideNote READ sideNote NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString pagesNote READ pagesNote NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool openOnHover READ openOnHover NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool peekOnHover READ peekOnHover NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool sounds READ sounds NOTIFY viewChanged FINAL)
    Q_PROPERTY(double openDelay READ openDelay NOTIFY viewChanged FINAL)
    Q_PROPERTY(double closeDelay READ closeDelay NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList moments READ moments NOTIFY viewChanged FINAL)
    Q_PROPERTY(QVariantList speedChoices READ speedChoices NOTIFY speedChanged FINAL)

public:
    enum class Section { Pages, Closed, Behavior };
    Q_ENUM(Section)
    // The drop zones of the Pages and Closed corvel sections.
    enum class Zone { SwitcherRow, SwitcherTile, Tray, SlotBox, Priority };
    Q_ENUM(Zone)
    // The four system moments of the Corvel section, in their order.
    enum class Moment { Charging, Audio, Devices, Welcome };
    Q_ENUM(Moment)

    using DragItem = CustomizeRules::DragItem;
    // The private type the drag's payload travels under: never plain text, so
    // another application's drop target is never offered it.
    static inline const QString mimeType = QStringLiteral("application/x-quelby-customize");
    Q_INVOKABLE static QString dragMimeType() { return mimeType; }

    explicit CustomizeUI(QObject* parent = nullptr);
    // The editor of `model` alone (no window, no context).
    explicit CustomizeUI(CorvelModel& model, Delays& delays, QObject* parent = nullptr);
    // Ends a drag in progress, so saving never stays suspended.
    ~CustomizeUI() override;

    MainContext* context() const;
    // The section's context: its model, its window's frame as the host
    // rectangle, its delays, and the development launch options.
    void setContext(MainContext* context);
    CorvelModel* model() const;

    // Where a released page still counts as inside (screen coordinates, y
    // down); none: the panel's outline.
    std::function<QRectF()> hostRect;
    // The pointer: whether the primary button is down, and where it is on
    // the screen (y down). Qt's own view of the mouse unless a test sets them.
    std::function<bool()> primaryDown;
    std::function<QPointF()> pointer;

    Section section() const { return m_section; }
    void setSection(Section section);
    QString resetLabel() const;
    QString resetAccessibleName() const;

    const std::optional<DragItem>& drag() const { return m_drag; }
    bool dragging() const { return m_drag.has_value(); }
    QString dragToken() const;
    QVariantMap dragLook() const;
    const std::optional<int>& gap() const { return m_gap; }
    bool hasGap() const { return m_gap.has_value(); }
    int gapIndex() const { return m_gap.value_or(-1); }
    const QString& hover() const { return m_hover; }
    const std::optional<CompactSlot>& picked() const { return m_picked; }
    QString pickedKey() const;
    bool resetArmed() const { return m_resetArmed; }
    bool suspendsSaving() const;

    CustomizeRows* entryRows() { return &m_entryRows; }
    CustomizeRows* hiddenRows() { return &m_hiddenRows; }
    CustomizeRows* chipRows() { return &m_chipRows; }
    CustomizeRows* priorityRows() { return &m_priorityRows; }
    CustomizeRows* momentRows() { return &m_momentRows; }
    QVariantList entries() const;
    QVariantList hiddenPages() const;
    int tabCount() const;
    QList<int> tabs() const;
    QVariantList chips() const;
    QVariantMap leftBox() const { return box(false); }
    QVariantMap rightBox() const { return box(true); }
    QVariantList priority() const;
    QVariantList boxActions() const;
    QString previewLeft() const;
    QString previewRight() const;
    QString sideNote() const;
    QString pagesNote() const;
    bool openOnHover() const;
    bool peekOnHover() const;
    bool sounds() const;
    double openDelay() const;
    double closeDelay() const;
    QVariantList moments() const;
    QVariantList speedChoices() const;

    // Dragging. begin() takes the token of a row the views were given.
    Q_INVOKABLE void begin(const QString& token);
    void begin(const DragItem& item);
    // The release poll, run every 0.05 s while a drag lasts.
    void watchMouse();
    // Where a released page still counts as inside (screen coordinates, y down).
    QRectF corvelScreenRect() const;
    // A drag dropped on a zone or seen to end: cleared and, when saving was
    // suspended, saved once.
    void finish();
    // Any drag in progress is undone to its snapshot and cleared.
    Q_INVOKABLE void stop();

    // The drop zones: `key` is the page (a PanelPage number) of a tile, the
    // side ("left", "right") of a box, the source of a priority chip.
    Q_INVOKABLE bool accepts(Zone zone, const QVariant& key = {}) const;
    Q_INVOKABLE void enter(Zone zone, const QVariant& key = {});
    Q_INVOKABLE void exit(Zone zone, const QVariant& key = {});
    // Performs the drop when the zone accepts the dragged item, then finishes
    // the drag; whether it was performed.
    Q_INVOKABLE bool drop(Zone zone, const QVariant& key = {});

    // The two-tap reset of the whole configuration (3 s to confirm).
    Q_INVOKABLE void tapReset();
    // The defaults of the shown section only.
    Q_INVOKABLE void resetSection();
    // A section segment: shows it and forgets the pick.
    Q_INVOKABLE void choose(Section section);

    // The pages: badges and accessibility actions (a PanelPage number).
    Q_INVOKABLE bool hideTab(int page);
    Q_INVOKABLE void showTab(int page);
    Q_INVOKABLE bool nudgeTab(int page, int offset);
    // The closed panel: click a chip, then a box; or assign at once.
    Q_INVOKABLE void pick(const QString& slot);
    Q_INVOKABLE void clickBox(const QString& side);
    Q_INVOKABLE void assign(const QString& slot, const QString& side);
    Q_INVOKABLE bool nudgePriority(const QString& source, int offset);
    // The behaviour switches, the moments and the delays.
    Q_INVOKABLE void setOpenOnHover(bool on);
    Q_INVOKABLE void setPeekOnHover(bool on);
    Q_INVOKABLE void setSounds(bool on);
    Q_INVOKABLE void setMoment(Moment moment, bool on);
    Q_INVOKABLE void setOpenDelay(double seconds);
    Q_INVOKABLE void setCloseDelay(double seconds);
    // The speed choice (a position in speedChoices): stored under "corvel.speed".
    Q_INVOKABLE void chooseSpeed(int index);

    // Development launch options: a still picture of the editor.
    void apply(const CustomizeRules::LaunchEdits& edits);

Q_SIGNALS:
    void modelChanged();
    void sectionChanged();
    void dragChanged();
    void gapChanged();
    void hoverChanged();
    void pickedChanged();
    void resetArmedChanged();
    void viewChanged();
    void speedChanged();
    // A sound cue the view plays ("tap", "on", "off").
    void cueWanted(const QString& cue);

private:
    void setModel(CorvelModel* model);
    const CorvelConfig& config() const;
    // Copies the configuration, changes the copy and assigns it back.
    void edit(const std::function<void(CorvelConfig&)>& change);
    void setDrag(std::optional<DragItem> drag);
    void setGap(std::optional<int> gap);
    void setHover(const QString& hover);
    void setPicked(std::optional<CompactSlot> slot);
    void setResetArmed(bool armed);
    void schedulePoll();
    void clear();
    QVariantMap box(bool right) const;
    Delays& delays();
    void refreshRows();

    CustomizeRows m_entryRows{{"key", "ghost", "page", "title", "token", "label", "badgeLabel"}};
    CustomizeRows m_hiddenRows{{"key", "page", "title", "token", "label", "badgeLabel"}};
    CustomizeRows m_chipRows{{"key", "title", "symbol", "tooltip", "token", "picked"}};
    CustomizeRows m_priorityRows{{"key", "title", "symbol", "rank", "token", "label"}};
    CustomizeRows m_momentRows{{"key", "moment", "title", "detail", "symbol", "on"}};
    QPointer<CorvelModel> m_model;
    QPointer<MainContext> m_context;
    Delays* m_delays = nullptr;
    std::unique_ptr<Delays> m_ownDelays;

    Section m_section = Section::Pages;
    std::optional<DragItem> m_drag;
    std::optional<int> m_gap;
    QString m_hover;
    std::optional<CompactSlot> m_picked;
    bool m_resetArmed = false;
    std::optional<CorvelConfig> m_snapshot;
    std::unique_ptr<Delays::Pending> m_poll;
    int m_upTicks = 0;
    std::unique_ptr<Delays::Pending> m_resetDisarm;
};
