#pragma once

#include "Base/Delays.h"
#include "UI/Main/Home/CardRows.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class FocusSession;
class StopConfirm;

// What the main window's Focus section draws of the one focus session and its
// book: the timer card with its dial, tree, tag chips and buttons, the today
// line, the chosen period's forest, chart and tag totals, the history and the
// tags, the tree shop and the badges, and the settings. The section's own
// view state (timer or stopwatch for the next tree, the period, whether the
// whole history shows, the two-tap confirmations) lives here and goes with
// the page. Every change goes through the session's operations. Times come
// from the session's clock, read again at every tick(). GUI thread only.
class FocusSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Modules/Focus/FocusSession.h")
    Q_MOC_INCLUDE("Modules/Focus/StopConfirm.h")
    Q_PROPERTY(FocusSession* focus READ focus WRITE setFocus NOTIFY focusChanged FINAL)
    // The timer card.
    Q_PROPERTY(bool stopwatchMode READ stopwatchMode WRITE setStopwatchMode NOTIFY changed FINAL)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString detail READ detail NOTIFY changed FINAL)
    Q_PROPERTY(bool onBreak READ onBreak NOTIFY changed FINAL)
    Q_PROPERTY(bool showTags READ showTags NOTIFY changed FINAL)
    Q_PROPERTY(bool showModeSwitch READ showModeSwitch NOTIFY changed FINAL)
    Q_PROPERTY(int coins READ coins NOTIFY changed FINAL)
    Q_PROPERTY(double dialFraction READ dialFraction NOTIFY changed FINAL)
    Q_PROPERTY(bool dialDraggable READ dialDraggable NOTIFY changed FINAL)
    Q_PROPERTY(QColor dialTint READ dialTint NOTIFY changed FINAL)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed FINAL)
    Q_PROPERTY(bool timeDim READ timeDim NOTIFY changed FINAL)
    Q_PROPERTY(int treeStage READ treeStage NOTIFY changed FINAL)
    Q_PROPERTY(int treeSpecies READ treeSpecies NOTIFY changed FINAL)
    Q_PROPERTY(double treeOpacity READ treeOpacity NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* tags READ tags CONSTANT FINAL)
    Q_PROPERTY(CardRows* buttons READ buttons CONSTANT FINAL)
    Q_PROPERTY(QString todayText READ todayText NOTIFY changed FINAL)
    Q_PROPERTY(QString todayTrees READ todayTrees NOTIFY changed FINAL)
    Q_PROPERTY(double todayProgress READ todayProgress NOTIFY changed FINAL)
    // The period (a StatsPeriod: 0 day ... 3 year) and its cards.
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY changed FINAL)
    Q_PROPERTY(QStringList summary READ summary NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* forest READ forest CONSTANT FINAL)
    Q_PROPERTY(QVariantList barValues READ barValues NOTIFY changed FINAL)
    Q_PROPERTY(QStringList barTips READ barTips NOTIFY changed FINAL)
    Q_PROPERTY(QString axisStart READ axisStart NOTIFY changed FINAL)
    Q_PROPERTY(QString axisEnd READ axisEnd NOTIFY changed FINAL)
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* tagTotals READ tagTotals CONSTANT FINAL)
    // The history and the tags.
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* history READ history CONSTANT FINAL)
    Q_PROPERTY(QString showMore READ showMore NOTIFY changed FINAL)
    Q_PROPERTY(CardRows* tagRows READ tagRows CONSTANT FINAL)
    Q_PROPERTY(QStringList tints READ tints CONSTANT FINAL)
    // The tree shop and the badges.
    Q_PROPERTY(CardRows* shop READ shop CONSTANT FINAL)
    Q_PROPERTY(CardRows* badges READ badges CONSTANT FINAL)
    // The settings.
    Q_PROPERTY(int goalMinutes READ goalMinutes NOTIFY changed FINAL)
    Q_PROPERTY(int breakMinutes READ breakMinutes NOTIFY changed FINAL)
    Q_PROPERTY(int longBreakMinutes READ longBreakMinutes NOTIFY changed FINAL)
    Q_PROPERTY(bool autoBreak READ autoBreak NOTIFY changed FINAL)
    Q_PROPERTY(QString sound READ sound NOTIFY changed FINAL)
    Q_PROPERTY(QString soundTitle READ soundTitle NOTIFY changed FINAL)
    Q_PROPERTY(double volume READ volume NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList reminders READ reminders NOTIFY changed FINAL)
public:
    explicit FocusSectionModel(QObject* parent = nullptr);
    ~FocusSectionModel() override;

    // The two-tap confirmations disarm on these (tests pass their own); Qt timers otherwise.
    void setDelays(Delays& delays);

    FocusSession* focus() const { return m_focus; }
    void setFocus(FocusSession* focus);
    bool stopwatchMode() const { return m_stopwatch; }
    void setStopwatchMode(bool on);
    int period() const { return m_period; }
    void setPeriod(int period);
    bool showAll() const { return m_showAll; }
    void setShowAll(bool on);

    QString stateLabel() const { return m_words[0]; }
    QString title() const { return m_words[1]; }
    QString detail() const { return m_words[2]; }
    bool onBreak() const { return m_onBreak; }
    bool showTags() const { return !m_onBreak; }
    bool showModeSwitch() const { return m_showModeSwitch; }
    int coins() const { return m_coins; }
    double dialFraction() const { return m_dialFraction; }
    bool dialDraggable() const { return m_dialDraggable; }
    QColor dialTint() const { return m_dialTint; }
    QString timeText() const { return m_timeText; }
    bool timeDim() const { return m_timeDim; }
    int treeStage() const { return m_treeStage; }
    int treeSpecies() const { return m_treeSpecies; }
    double treeOpacity() const { return m_treeOpacity; }
    CardRows* tags() const { return m_tags; }
    CardRows* buttons() const { return m_buttons; }
    QString todayText() const { return m_todayText; }
    QString todayTrees() const { return m_todayTrees; }
    double todayProgress() const { return m_todayProgress; }
    QStringList summary() const { return m_summary; }
    CardRows* forest() const { return m_forest; }
    QVariantList barValues() const { return m_barValues; }
    QStringList barTips() const { return m_barTips; }
    QString axisStart() const { return m_axis.first; }
    QString axisEnd() const { return m_axis.second; }
    bool hasTime() const { return m_hasTime; }
    CardRows* tagTotals() const { return m_tagTotals; }
    CardRows* history() const { return m_history; }
    QString showMore() const { return m_showMore; }
    CardRows* tagRows() const { return m_tagRows; }
    QStringList tints() const;
    CardRows* shop() const { return m_shop; }
    CardRows* badges() const { return m_badges; }
    int goalMinutes() const;
    int breakMinutes() const;
    int longBreakMinutes() const;
    bool autoBreak() const;
    QString sound() const;
    QString soundTitle() const;
    double volume() const;
    QVariantList reminders() const;

    // The timer card's buttons by key (plant, pause, finish, cancel, giveUp, skip, resume, end).
    Q_INVOKABLE void press(const QString& key);
    // The dial's length in minutes (10 to 120): stored as the next session's length.
    Q_INVOKABLE void setMinutes(int minutes);
    Q_INVOKABLE static int dialMinutes(double x, double y, double size);
    Q_INVOKABLE void adjustMinutes(int direction);
    Q_INVOKABLE void selectTag(const QString& id);
    // The history: a note, and deleting, which asks for a second tap within 3 seconds.
    Q_INVOKABLE void editNote(const QString& id, const QString& text);
    Q_INVOKABLE void deleteRecord(const QString& id);
    // The tags: true when a tag was added (the field is then emptied).
    Q_INVOKABLE bool addTag(const QString& name);
    Q_INVOKABLE void renameTag(const QString& id, const QString& name);
    Q_INVOKABLE void tintTag(const QString& id, const QString& tint);
    Q_INVOKABLE void toggleArchived(const QString& id);
    // The tree shop.
    Q_INVOKABLE void buy(int species);
    Q_INVOKABLE void choose(int species);
    // The settings: steppers by -1 or +1, the switches, the sound and the reminders.
    Q_INVOKABLE void stepGoal(int direction);
    Q_INVOKABLE void stepBreak(int direction);
    Q_INVOKABLE void stepLongBreak(int direction);
    Q_INVOKABLE void setAutoBreak(bool on);
    Q_INVOKABLE void setSound(const QString& raw);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setRemindersOn(bool on);
    Q_INVOKABLE void setReminder(int index, int minutes);
    Q_INVOKABLE void removeReminder(int index);
    Q_INVOKABLE void addReminder();
    // The one-second timeline: everything shown again at the session's now.
    Q_INVOKABLE void tick();

Q_SIGNALS:
    void focusChanged();
    void changed();

private:
    void refresh();
    void refreshTimer();
    void refreshBook();
    void disarmDelete();

    QPointer<FocusSession> m_focus;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    std::unique_ptr<StopConfirm> m_stop;
    bool m_stopwatch = false;
    int m_period = 1; // week
    bool m_showAll = false;
    QString m_deleteArmed; // the record whose delete waits for its second tap
    std::unique_ptr<Delays::Pending> m_deleteDisarm;

    QString m_words[3];
    bool m_onBreak = false;
    bool m_showModeSwitch = true;
    int m_coins = 0;
    double m_dialFraction = 0;
    bool m_dialDraggable = false;
    QColor m_dialTint;
    QString m_timeText;
    bool m_timeDim = false;
    int m_treeStage = 0;
    int m_treeSpecies = 0;
    double m_treeOpacity = 1;
    CardRows* m_tags;
    CardRows* m_buttons;
    QString m_todayText;
    QString m_todayTrees;
    double m_todayProgress = 0;
    QStringList m_summary;
    CardRows* m_forest;
    QVariantList m_barValues;
    QStringList m_barTips;
    std::pair<QString, QString> m_axis;
    bool m_hasTime = false;
    CardRows* m_tagTotals;
    CardRows* m_history;
    QString m_showMore;
    CardRows* m_tagRows;
    CardRows* m_shop;
    CardRows* m_badges;
};
