#pragma once

#include "Base/Delays.h"
#include "Modules/AI/AIPlanning.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class Defaults;
class SpeechListener;
class SpeechOutput;
class SpeechRecognizer;

// Planning the day by talking: it listens to one spoken turn at a time,
// collects the turns, hands them to the AI planner and reads its answer back.
// The daily plan starts it, listens again for a correction and cancels it when
// the user confirms, types instead or leaves. Every start and cancel opens a
// new session generation: a listening turn, a planning answer or a reading
// that belongs to an older one changes nothing. GUI thread only.
class VoicePlanSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the voice planning session.")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(QString message READ message NOTIFY phaseChanged FINAL)
    Q_PROPERTY(QString heard READ heard NOTIFY heardChanged FINAL)
    Q_PROPERTY(double level READ level NOTIFY levelChanged FINAL)
    Q_PROPERTY(QString say READ say NOTIFY proposalChanged FINAL)
    Q_PROPERTY(QVariantList items READ itemList NOTIFY proposalChanged FINAL)
public:
    enum class Phase { failed, idle, needsPermission, listening, thinking, confirm };
    Q_ENUM(Phase)

    static QString notHeard()
    {
        return QStringLiteral("I did not hear anything. Check the microphone and try again.");
    }
    static QString noPlan()
    {
        return QStringLiteral("I could not make a plan from that. Try again, or type it.");
    }
    static constexpr double silencePause = 2.6;

    // The AI side: the planning job and what it proposed.
    class Planner {
    public:
        virtual ~Planner() = default;
        // Plans from every turn said so far; `done(true)` when a plan was published.
        virtual void plan(const QStringList& said, std::function<void(bool made)> done) = 0;
        // The one-line answer about the proposed plan.
        virtual QString say() const = 0;
        // The last job's short result or failure sentence.
        virtual QString tip() const = 0;
        virtual std::vector<VoicePlanItem> items() const = 0;
        // Forgets the proposed plan and its answer.
        virtual void clear() = 0;
        // Set by the session: call it whenever the proposal or its answer changed.
        std::function<void()> changed;
    };

    // What it runs on; `defaults` gives "plan.voice.speaks" (none: always speaks).
    struct Services {
        SpeechRecognizer& recognizer;
        SpeechOutput& output;
        Delays& delays;
        Planner& planner;
        Defaults* defaults = nullptr;
    };

    explicit VoicePlanSession(const Services& services, QObject* parent = nullptr);
    ~VoicePlanSession() override;

    Phase phase() const { return m_phase; }
    // The sentence of `failed`; empty in every other phase.
    QString message() const { return m_message; }
    QString heard() const { return m_heard; }
    double level() const { return m_level; }
    const QStringList& said() const { return m_said; }
    QString say() const { return m_planner.say(); }
    std::vector<VoicePlanItem> items() const { return m_planner.items(); }
    // The proposed items for the views: title, time ("Today" or the short time), minutes.
    QVariantList itemList() const;
    bool speaking() const { return m_speakingTag != 0; }
    quint64 generation() const { return m_generation; }

    // Microphone and recogniser can be used (none: never).
    std::function<bool()> allowed;
    // Asks the session for access when it is missing and tells the app the permissions may have changed.
    std::function<void()> requestAccess;
    // The session takes (true) or gives back (false) the microphone, so the assistant's wake search pauses.
    std::function<void(bool)> holdsMicrophone;

    // Begins a new session: forgets what was said and proposed, then listens.
    void start();
    // Listens to one more turn, added to what was said.
    void listen();
    // Ends the current turn now with what was heard so far.
    Q_INVOKABLE void finishNow();
    // Stops listening and speaking for good and returns to idle.
    Q_INVOKABLE void cancel();
    // A fixed screen for screenshots; starts no recording.
    void showDemo(Phase phase, const QString& heard, const QString& message = {});
    // The views showing the session (the panel's and the main window's): one
    // appeared; one went, true when it was the last.
    void viewerShown() { ++m_viewers; }
    bool viewerGone()
    {
        m_viewers = std::max(0, m_viewers - 1);
        return m_viewers == 0;
    }
    int viewers() const { return m_viewers; }
    // "plan.voice.speaks": true when absent or not a Boolean.
    static bool speaks(const Defaults* defaults);
    // The time column of a proposed item.
    static QString timeText(const VoicePlanItem& item);

Q_SIGNALS:
    void phaseChanged();
    void heardChanged();
    void levelChanged();
    void proposalChanged();

private:
    void finishedListening(const QString& text);
    void speak(const QString& text);
    void stopSpeaking();
    void beginListening();
    void release();
    void setPhase(Phase phase, const QString& message = {});
    void setHeard(const QString& text);
    void setLevel(double level);

    Services m_services;
    Planner& m_planner;
    std::unique_ptr<SpeechListener> m_listener;
    Phase m_phase = Phase::idle;
    QString m_message;
    QString m_heard;
    double m_level = 0;
    QStringList m_said;
    quint64 m_generation = 0;
    int m_speakingTag = 0;
    int m_lastTag = 0;
    bool m_holding = false;
    int m_viewers = 0;
};
