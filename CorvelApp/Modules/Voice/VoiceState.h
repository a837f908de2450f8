#pragma once

#include "Base/Delays.h"
#include "Base/Published.h"
#include "Modules/Computer/ComputerAgent.h"
#include "Modules/Pemble/PembleState.h"
#include "Modules/Pemble/Routine.h"
#include "Modules/Voice/VoiceAgent.h"
#include "Modules/Voice/VoiceDesktop.h"

#include <CorvelCore/VoiceIntent.h>

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AppLauncher;
class CalendarNext;
class Defaults;
class FocusSession;
class MailState;
class MediaState;
class NotesState;
class PembleSettings;
class PlannerStore;
class SoundKit;
class SpeechListener;
class SpeechOutput;
class SpeechRecognizer;
class Speaker;
class SystemState;
class TasksState;
class TimerState;
class WeatherState;

// The voice assistant's state machine and the one state every voice view
// reads: it listens (push-to-talk or the wake phrase), takes the words, tries
// the routines, else carries out a built-in intent on the other features,
// shows and speaks the answer and closes a little after it was spoken.
class VoiceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged FINAL)
    // Working only because a save has not reached a slow disk yet: nothing
    // the user has to watch, so a banner may show meanwhile.
    Q_PROPERTY(bool waitingForDisk READ waitingForDisk NOTIFY waitingForDiskChanged FINAL)
    Q_PROPERTY(QString heard READ heard NOTIFY heardChanged FINAL)
    Q_PROPERTY(QString reply READ reply NOTIFY replyChanged FINAL)
    Q_PROPERTY(QString doing READ doing NOTIFY doingChanged FINAL)
    Q_PROPERTY(QString appName READ appName NOTIFY appNameChanged FINAL)
    // The progress lines of an agent's run, oldest first: "id", "text",
    // "done" and "doneAt" (when it was finished, in ms since 1970; long ago
    // for an open step), so a view can greet a step finished just now.
    Q_PROPERTY(QVariantList steps READ steps NOTIFY stepsChanged FINAL)
    Q_PROPERTY(double level READ level NOTIFY levelChanged FINAL)
    Q_PROPERTY(bool speaking READ speaking NOTIFY speakingChanged FINAL)
    Q_PROPERTY(bool wakeEnabled READ wakeEnabled NOTIFY wakeEnabledChanged FINAL)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged FINAL)
    Q_PROPERTY(QString typed READ typed NOTIFY typedChanged FINAL)
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged FINAL)
    Q_PROPERTY(bool controlling READ controlling NOTIFY controllingChanged FINAL)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged FINAL)
    Q_PROPERTY(QString word READ word NOTIFY wordChanged FINAL)
    // What was just opened: an image source (empty for web pages), and a
    // count that rises at every launch, so the same thing opened twice shows.
    Q_PROPERTY(QString launchIcon READ launchIcon NOTIFY launchChanged FINAL)
    Q_PROPERTY(int launchTick READ launchTick NOTIFY launchChanged FINAL)
    // The computer agent's card while it waits for the user: an empty map, or
    // "kind" ("permission", "confirm", "ask") with "permissions" (a list of
    // "screenRecording", "accessibility"), "question", "detail" and "allow".
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged FINAL)
    Q_PROPERTY(ComputerAgent* computer READ computer NOTIFY computerChanged FINAL)
public:
    // Anything but off means the assistant is open.
    enum class Phase { off, listening, thinking, working, done, error };
    Q_ENUM(Phase)
    // Where a request came from (the activity log's sources).
    using Source = ActivityEntry::Source;

    static constexpr double closeDelay = 1.6;
    static constexpr double mutedCloseDelay = 4.0;
    // How long an answer waits silently for its save; a disk slower than
    // this hears that the save is still under way.
    static constexpr double slowSaveDelay = 2.0;

    // The devices and services the assistant runs on.
    struct Services {
        SpeechRecognizer* recognizer = nullptr; // none: a silent one
        SpeechOutput* output = nullptr;         // none: a silent one
        Delays* delays = nullptr;               // none: Qt timers
        Defaults* defaults = nullptr;           // "voice.wake", "voice.quiet"; none: in memory
        PembleSettings* settings = nullptr;     // none: defaults of its own
        SoundKit* sounds = nullptr;             // none: no cues
        bool quiet = false;                     // replies are not spoken, whatever "voice.quiet" says
        bool logAnswers = false;                // "--say": each answer printed as a line
        std::function<QDateTime()> now = {};    // none: the system clock
        // The coding agent for requests nothing here answers; none: it is
        // missing, and such requests say so.
        std::optional<VoiceAgent::Setup> agent = {};
        // The computer's name and system for the agent's context; none: this one's.
        std::function<QString()> computer = {};
    };

    // The features a request acts on; each may be missing (the request then
    // answers that it cannot).
    struct Targets {
        SystemState* system = nullptr;
        TimerState* timer = nullptr;
        NotesState* notes = nullptr;
        FocusSession* focus = nullptr;
        MediaState* media = nullptr;
        PlannerStore* planner = nullptr;
        AppLauncher* launcher = nullptr;
        CalendarNext* calendar = nullptr;
        TasksState* tasks = nullptr;
        WeatherState* weather = nullptr;
        MailState* mail = nullptr;
    };

    explicit VoiceState(QObject* parent = nullptr);
    VoiceState(const Services& services, QObject* parent = nullptr);
    ~VoiceState() override;

    void setTargets(const Targets& targets) { m_targets = targets; }
    void setDesktop(VoiceDesktop desktop) { m_desktop = std::move(desktop); }

    // The persona's answers, installed by the composition root.
    std::function<bool()> signedIn = [] { return false; };
    std::function<bool()> isLocked = [] { return false; };
    // Both the microphone and the recogniser can be used.
    std::function<bool()> authorized = [] { return false; };
    std::function<std::optional<Routine>(const QString&)> routineFor = [](const QString&) {
        return std::optional<Routine>();
    };
    // Hands a goal to an agent and answers an immediate reply (none when the
    // agent answers later through `finish`); none installed: no agent runs here.
    std::function<std::optional<QString>(const QString& goal, Source source)> agentStarter;
    // The panel takes (true) or gives back the keyboard.
    std::function<void(bool)> wantsKey;
    // The assistant's own activity, as the persona's `busyNow`.
    bool busy() const { return m_phase != Phase::off; }

    Phase phase() const { return m_phase; }
    bool waitingForDisk() const { return m_waitingForDisk; }
    QString heard() const { return m_heard; }
    QString reply() const { return m_reply; }
    QString doing() const { return m_doing; }
    QString appName() const { return m_appName; }
    QVariantList steps() const { return m_steps; }
    double level() const { return m_level; }
    bool speaking() const { return m_speaking; }
    bool wakeEnabled() const { return m_wakeEnabled; }
    QString problem() const { return m_problem; }
    QString typed() const { return m_typed; }
    bool typing() const { return m_typing; }
    bool controlling() const { return m_controlling; }
    QString launchIcon() const { return m_launchIcon; }
    int launchTick() const { return m_launchTick; }
    QVariantMap card() const { return m_card; }
    ComputerAgent* computer() const { return m_computer; }
    QColor color() const;
    QString word() const;
    bool demo() const { return m_demo; }

    // Starts wake listening when it is switched on and allowed.
    void start();
    // Push-to-talk: starts, ends or stops a request by the phase.
    Q_INVOKABLE void talk();
    // Runs one finished request.
    void handle(const QString& text, Source source);
    // An immediate reply; a refusal (nothing was saved or opened) is no success.
    struct Answer {
        Answer(QString text, bool success = true) : text(std::move(text)), success(success) {}
        QString text;
        bool success;
        // An answer that says something was saved is given once the save is
        // on disk; when it is not, `unsaved` of the reason is, as a failure.
        std::optional<QFuture<std::error_code>> saved;
        std::function<QString(const std::error_code&)> unsaved;
        // Said when the save has not landed after `slowSaveDelay`; the panel
        // stays open for the answer that follows it.
        QString slow;
    };
    // Links the persona: it gets the wake matcher, a starter for its routines
    // and schedules, a busy test, the wake-test control and two mirrored flags.
    void attachPemble(PembleState& pemble);
    PembleState* pemble() const { return m_pemble; }
    // The persona's starter: a goal of a routine (palette, hot key, schedule)
    // goes to the agent; false when it could not start (signed out, busy, no agent).
    bool runGoal(const QString& goal);
    // How an agent run that `agentStarter` started ended: the persona logs it
    // and the summary is the answer. A stopped run closes without an answer.
    void agentFinished(const QString& summary, bool success, int steps);
    void agentStopped(int steps);
    // What goes with a goal to an agent: remembered facts and the previous request.
    QString agentContext(const QString& goal) const;
    // Hands a request to the coding agent with the picture of the user's
    // situation; the answer comes later through `finish`. False when no run
    // began (the answer is in already).
    bool startAgent(const QString& text);
    // The picture of the user's situation that goes with it.
    QString context() const;
    // Links the computer agent: goals go to it through `agentStarter`, and
    // its reports become the published fields.
    void attachComputer(ComputerAgent& agent);
    // Progress of an agent run, as the views show it.
    void agentStep(const QString& text, const std::optional<QString>& app);
    void computerStatus(const QString& text, const QString& app);
    void computerStepDone(const QString& text);
    void computerTyping(const std::optional<QString>& text);
    void computerOpenedApp(const QString& name, const QString& icon);
    void setCard(const QVariantMap& card);
    VoiceAgent* agent() const { return m_agent.get(); }
    // Carries out a built-in intent; the immediate reply, or none.
    std::optional<Answer> perform(const corvel::VoiceIntent& intent, const QString& text);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void close();
    void finish(const QString& reply, bool success);
    // Finishes with the answer, once what it says was saved is on disk.
    void answer(Answer answer);
    // Shows and speaks a problem as a failed answer.
    void tell(const QString& text);
    Q_INVOKABLE void toggleWake();
    void setWake(bool on);
    // A scripted picture for screenshots: "listening", "working", "thinking",
    // "typing", "opening" (Notes opened over and over, for its launch badge),
    // "error" or any other word for an answer.
    void loadDemo(const QString& name);

    SpeechListener& listener() { return *m_listener; }
    Speaker& speaker() { return *m_speaker; }

    // Opens an installed app, a well-known folder or site, or a spoken
    // address ("example dot com"); the reply, or none when nothing fits.
    std::optional<QString> open(const QString& name);
    // Closes the assistant and shows the panel page a spoken word names.
    void showPage(const QString& word);
    // Opens `base` with one query item, `key` = `query`, in place of any query it had.
    void openURL(const QString& base, const QString& query, const QString& key);
    // Types the text into the app in front, one character at a time; the
    // reply comes through `finish` when the last one is typed.
    void type(const QString& text);
    // Sends the user to the desktop's settings for a permission the agent lacks.
    Q_INVOKABLE void openSettings(const QString& permission);
    // The sleeps between typed characters: 22 to 48 ms, drawn for each.
    std::function<double()> typingPause;
    // Opening a link by voice allows only these schemes.
    static bool openableScheme(const QUrl& url);

Q_SIGNALS:
    void phaseChanged();
    void waitingForDiskChanged();
    void heardChanged();
    void replyChanged();
    void doingChanged();
    void appNameChanged();
    void stepsChanged();
    void levelChanged();
    void speakingChanged();
    void wakeEnabledChanged();
    void problemChanged();
    void typedChanged();
    void typingChanged();
    void controllingChanged();
    void colorChanged();
    void wordChanged();
    void launchChanged();
    void cardChanged();
    void computerChanged();
    // A spoken page word asks the panel to open on that page.
    void pageRequested(CorvelPage page);
    // Panel moments: a success bounce, a failure shake, a stop squeeze.
    void bounce();
    void shake();
    void squeeze();

private:
    // Any phase but the slow save's wait ends that wait.
    void setPhase(Phase phase, bool waitingForDisk = false);
    void setHeard(const QString& text);
    void setReply(const QString& text);
    void setDoing(const QString& text);
    void setAppName(const QString& text);
    void setSteps(const QVariantList& steps);
    void setLevel(double level);
    void setSpeaking(bool speaking);
    void setProblem(const QString& text);
    void woke();
    void beginListening();
    void heardAll(const QString& text);
    void wakeHeard();
    void scheduleClose(double seconds);
    void stillSaving(const QString& text);
    // Something newer is answered or begun: the words still waiting for a
    // save are dropped (the save itself goes on).
    void supersede();
    // False when the agent answered at once, which is always a refusal.
    bool startGoal(const QString& goal, Source source);
    void enableWake(bool on, bool quietly);
    void setWakeTest(bool on);
    void later(double seconds, std::function<void()> action);
    void play(int cue);
    std::optional<Answer> performOnDesktop(const corvel::VoiceIntent& intent, const QString& text);
    std::optional<Answer> addTask(const QString& words);
    std::optional<Answer> joinMeeting();
    std::optional<Answer> weatherReport(const QString& text);
    void pollWeather(int polls, const QString& text);
    void launched(const QString& icon);
    void demoLaunch();
    bool openLink(const QUrl& url);
    void typeNext(quint64 run, QStringList characters, qsizetype index);
    void cancelTyping();
    void setTyping(bool typing);
    void setTyped(const QString& text);
    QDateTime now() const;

    std::unique_ptr<Delays> m_ownDelays;
    std::unique_ptr<SpeechRecognizer> m_ownRecognizer;
    std::unique_ptr<SpeechOutput> m_ownOutput;
    std::unique_ptr<Defaults> m_ownDefaults;
    std::unique_ptr<PembleSettings> m_ownSettings;
    Services m_services;
    Targets m_targets;
    VoiceDesktop m_desktop;
    std::unique_ptr<SpeechListener> m_listener;
    std::unique_ptr<Speaker> m_speaker;
    std::unique_ptr<Delays::Pending> m_closeTask;
    std::vector<std::unique_ptr<Delays::Pending>> m_laterTasks;
    std::unique_ptr<Delays::Pending> m_typeTask;
    std::unique_ptr<Delays::Pending> m_weatherTask;
    // The answer waiting for its save; anything answered or begun after it,
    // or a close, drops it.
    int m_answerGeneration = 0;
    std::unique_ptr<Delays::Pending> m_slowSaveTask;
    std::unique_ptr<Delays::Pending> m_demoLaunch;
    quint64 m_typeRun = 0;
    bool m_typerBusy = false;

    Phase m_phase = Phase::off;
    bool m_waitingForDisk = false;
    QString m_heard;
    QString m_reply;
    QString m_doing;
    QString m_appName;
    QVariantList m_steps;
    double m_level = 0;
    bool m_speaking = false;
    bool m_wakeEnabled = true;
    QString m_problem;
    QString m_typed;
    bool m_typing = false;
    bool m_controlling = false;
    bool m_demo = false;
    QString m_launchIcon;
    int m_launchTick = 0;
    std::optional<std::pair<QString, QString>> m_lastExchange;
    QPointer<PembleState> m_pemble;
    QVariantMap m_card;
    std::unique_ptr<VoiceAgent> m_agent;
    QPointer<ComputerAgent> m_computer;
};

using VoicePhase = VoiceState::Phase;
