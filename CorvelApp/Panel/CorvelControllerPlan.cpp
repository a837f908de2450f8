// The planning ritual's prompts (plan, review, welcome back, the planned-day
// notice) and the focus, break and clipboard banners.

#include "Panel/CorvelController.h"

#include "Base/DayClock.h"
#include "Base/Defaults.h"
#include "Base/PanelColors.h"
#include "Base/PowerGate.h"
#include "Modules/Features.h"
#include "Modules/Planner/WelcomeBack.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/PromptRules.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QString welcomeBackSeenKey = QStringLiteral("welcomeBack.lastSeen");
const QString lastFolderKey = QStringLiteral("clipboard.lastFolder");

// Builds an alert from every presentation field in one call, so each prompt below is a single
// expression; the caller adds any actions afterwards. A dedupeKey, when set, is also the key the
// action handlers pass to remove() to take that alert down.
CorvelAlert planAlert(CorvelAlert::Kind kind, const QString& title, const QString& subtitle, const QString& tag,
                    AlertGlyph glyph, const QColor& tint, double dwell, double ttl, bool sticky,
                    std::optional<QString> dedupeKey, std::optional<SoundKit::Cue> sound)
{
    CorvelAlert alert;
    alert.kind = kind;
    alert.title = title;
    alert.subtitle = subtitle;
    alert.tag = tag;
    alert.glyph = std::move(glyph);
    alert.tint = tint;
    alert.dwell = dwell;
    alert.ttl = ttl;
    alert.sticky = sticky;
    alert.dedupeKey = std::move(dedupeKey);
    alert.sound = sound;
    return alert;
}

// Whole minutes, truncated, with an "m" suffix: 754 seconds gives 754 / 60 = 12, so "12m", and 59
// seconds gives "0m".
QString minutesTag(std::int64_t seconds)
{
    return QString::number(seconds / 60) + QLatin1Char('m');
}

} // namespace

bool CorvelController::userSignedIn() const
{
    // A build that cannot sign anyone in never asks for it: its user counts as
    // present for the daily ritual, as a signed-in one does.
    const AccountState& account = m_features.account();
    return account.signedIn() || !account.needsSignIn();
}

// ---- Daily plan triggers and welcome back ----

void CorvelController::installPlanTriggers(UsageTracker* tracker, DayClock* dayClock)
{
    // The flag is set before the pinned or demo check below, so a second call installs nothing,
    // even when the first call returned early.
    if (m_planTriggers)
        return;
    m_planTriggers = true;
    // Pictures, pinned runs and demonstration accounts get no prompts by themselves.
    if (m_options.controller.pinned || m_features.account().mode().isFake())
        return;

    // A missing stored value reads as 0 and leaves m_launchAway untouched, so a first launch
    // reports no time away.
    const double lastSeen = m_services.defaults.number(welcomeBackSeenKey).value_or(0);
    if (lastSeen > 0) {
        // Seconds since the last stored visit, clamped at zero so a clock set backwards cannot
        // give a negative gap. With lastSeen 1000 and now 4600, m_launchAway becomes 3600.
        const double now = std::chrono::duration<double>(m_services.clock().time_since_epoch()).count();
        m_launchAway = std::max(now - lastSeen, 0.0);
    }

    // Each callback holds a QPointer rather than this, so a call that arrives after the controller
    // is destroyed does nothing.
    QPointer<CorvelController> self(this);
    m_features.plan().onPlannedDay = [self](const FocusAchievement& achievement) {
        if (self)
            self->plannedDayDone(achievement);
    };
    if (tracker)
        tracker->onFirstActivityToday = [self] {
            if (self)
                self->planEvent(PlanEvent::firstActivity);
        };

    // Once the account has restored its session: later sign-ins, and the
    // launch itself 20 seconds on.
    const auto signInStep = [self] {
        if (!self)
            return;
        CorvelController& c = *self;
        // The starting value is recorded so the handlers below react only to real changes, not to
        // the first notification.
        c.m_lastSignedIn = c.userSignedIn();
        // Both signals are watched because userSignedIn() depends on signedIn and on needsSignIn.
        // Either one changing can flip the result.
        for (auto signal : {&AccountState::signedInChanged, &AccountState::needsSignInChanged}) {
            // The controller is the connection's context object, so Qt drops these connections
            // when it is destroyed. That is why capturing it by reference is enough here.
            connect(&c.m_features.account(), signal, &c, [&c] {
                const bool now = c.userSignedIn();
                if (now == c.m_lastSignedIn)
                    return;
                c.m_lastSignedIn = now;
                // Only a change to signed-in raises an event, and it is deferred through later().
                // Signing out just updates m_lastSignedIn.
                if (now)
                    c.later([&c] { c.planEvent(PlanEvent::firstSignIn); });
            });
        }
        c.m_launchEvent = c.m_services.delays.after(20, [&c] {
            // The pending handle is moved out of the member into this local, so it is kept until
            // the callback returns rather than staying in the controller.
            auto done = std::move(c.m_launchEvent);
            c.planEvent(PlanEvent::launch);
        });
    };
    // Everything in signInStep waits for the session restore, so the launch prompt and sign-in
    // tracking never see the state before it is restored.
    m_features.account().whenRestored(signInStep);

    if (dayClock)
        connect(dayClock, &DayClock::dayChanged, this, [this] { later([this] { planEvent(PlanEvent::dayChanged); }); });
    if (PowerGate* gate = m_services.powerGate) {
        // The current state is recorded first so a repeated awakeChanged with the same value is
        // ignored by the check below.
        m_lastAwake = gate->awake();
        connect(gate, &PowerGate::awakeChanged, this, [this](bool awake) {
            if (awake == m_lastAwake)
                return;
            m_lastAwake = awake;
            // Going to sleep only updates the state. A wake schedules the event 3 units later
            // through the same delay service as the 20-second launch event.
            if (!awake)
                return;
            m_wakeEvent = m_services.delays.after(3, [this] {
                auto done = std::move(m_wakeEvent);
                planEvent(PlanEvent::wake);
            });
        });
    }
}

void CorvelController::planEvent(PlanEvent event)
{
    // A planning or review session already open wants no prompt or welcome over it.
    if (m_features.plan().mode() != DailyPlanState::Mode::none)
        return;
    // The prompt rules get the current context: whether a focus phase is running and whether the
    // command or voice UI is open. DailyPlanState decides from these whether to ask.
    const bool focusRunning = m_features.focus().phase() == FocusSession::Phase::focus;
    const bool commandOrVoiceOpen = m_model->commandOpen() || m_features.voice().phase() != VoiceState::Phase::off;
    // When the plan prompt is not due, the same event may still earn a welcome-back notice, which
    // applies its own rules in welcomeBack().
    if (m_features.plan().shouldAsk(event, userSignedIn(), focusRunning, commandOrVoiceOpen))
        postPlanPrompt();
    else
        welcomeBack(event);
}

void CorvelController::welcomeBack(PlanEvent event)
{
    PromptRules::WelcomeFacts facts;
    facts.enabled = m_model->config().behavior.welcomeBack;
    facts.signedIn = userSignedIn();
    facts.remaining = m_features.plan().remainingToday().count;
    // For the launch event the gap comes from the stored last-seen time. For any other event it
    // comes from the power gate when there is one, and otherwise stays at the default in facts.
    if (event == PlanEvent::launch)
        facts.away = m_launchAway;
    else if (m_services.powerGate)
        facts.away = m_services.powerGate->lastAwaySeconds();
    facts.focusing = m_features.focus().phase() == FocusSession::Phase::focus;
    // Quiet hours come from the live alert prefs only when that feature exists. Without it the
    // defaults in WelcomeFacts apply.
    if (const LiveAlertCenter* live = m_features.live()) {
        facts.quietStart = live->book().prefs.quietStart;
        facts.quietEnd = live->book().prefs.quietEnd;
    }
    facts.blocking = !m_features.shield().active().empty();
    const QTime time =
        QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           m_services.clock().time_since_epoch())
                                           .count())
            .time();
    // Minutes since local midnight: 14:35 gives 14 * 60 + 35 = 875.
    facts.minutesNow = time.hour() * 60 + time.minute();
    const auto isPrompt = [](const CorvelAlert& alert) {
        return alert.kind == CorvelAlert::Kind::planPrompt || alert.kind == CorvelAlert::Kind::review;
    };
    const QList<CorvelAlert> queued = m_model->alerts().items();
    const QList<CorvelAlert> held = m_model->alerts().held();
    // Both the visible queue and the held list are searched, so a plan or review prompt that is
    // waiting but not yet shown still counts as pending.
    facts.promptWaiting =
        std::any_of(queued.begin(), queued.end(), isPrompt) || std::any_of(held.begin(), held.end(), isPrompt);
    facts.commandOrVoiceOpen = m_model->commandOpen() || m_features.voice().phase() != VoiceState::Phase::off;
    facts.shownAtWake = m_welcomeShownAt;
    // With no power gate the wake count is 0. The count is stored in m_welcomeShownAt once the
    // notice is posted, so on the next check the rules can compare the two.
    facts.wakeCount = m_services.powerGate ? m_services.powerGate->wakeCount() : 0;
    if (!PromptRules::welcomeBackDue(event, facts))
        return;
    m_welcomeShownAt = facts.wakeCount;
    postWelcomeBack(false);
}

void CorvelController::postWelcomeBack(bool demo)
{
    DailyPlanState::Remaining remaining = m_features.plan().remainingToday();
    // Demo mode with nothing planned fills in four sample tasks so the notice has content. Outside
    // demo mode, an empty day gives no notice at all.
    if (demo && remaining.count == 0) {
        remaining.count = 4;
        remaining.titles = {QStringLiteral("Review the proposal"), QStringLiteral("Send the invoice"),
                            QStringLiteral("Book the flights"), QStringLiteral("Reply to the team")};
    } else if (remaining.count < 1) {
        return;
    }
    CorvelAlert alert = planAlert(CorvelAlert::Kind::welcomeBack, QStringLiteral("Welcome back"),
                                WelcomeBack::subtitle(remaining.count, remaining.titles), QString(),
                                AlertGlyph::symbol(QStringLiteral("leaf.fill")), PanelColors::accent(), 8, 120,
                                false, QStringLiteral("welcome-back"), SoundKit::Cue::close);
    QPointer<CorvelController> self(this);
    // Continue removes the notice by its dedupe key and opens the dashboard. Dismiss only removes
    // it.
    alert.actions = {AlertAction{QStringLiteral("Continue"),
                                 [self] {
                                     if (!self)
                                         return;
                                     self->m_model->alerts().remove(QStringLiteral("welcome-back"));
                                     self->showDashboard();
                                 }},
                     AlertAction{QStringLiteral("Dismiss"), [self] {
                                     if (self)
                                         self->m_model->alerts().remove(QStringLiteral("welcome-back"));
                                 }}};
    post(std::move(alert));
}

void CorvelController::postPlanPrompt()
{
    DailyPlanState& plan = m_features.plan();
    // The subtitle counts the suggestions that PlanSuggestions orders from yesterday's refs and
    // today's items.
    const int waiting = int(PlanSuggestions::order(plan.yesterdayRefs(), plan.items()).size());
    // The tag is today's date in the user's locale, formatted "ddd d", for example "Tue 4".
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_services.clock().time_since_epoch()).count())
            .date();
    // This prompt is sticky, unlike the welcome-back notice, so it stays until acted on or
    // removed.
    CorvelAlert alert = planAlert(CorvelAlert::Kind::planPrompt, QStringLiteral("Plan your day?"),
                                PromptRules::planWaiting(waiting), QLocale().toString(today, QStringLiteral("ddd d")),
                                AlertGlyph::symbol(QStringLiteral("leaf.fill")), PanelColors::lime(), 4.5, 900, true,
                                QStringLiteral("plan-prompt"), SoundKit::Cue::close);
    QPointer<CorvelController> self(this);
    alert.actions = {AlertAction{QStringLiteral("Plan my day"),
                                 [self] {
                                     if (self)
                                         self->openPlanning();
                                 }},
                     AlertAction{QStringLiteral("Later"), [self] {
                                     if (!self)
                                         return;
                                     // Later tells the plan to snooze before removing the prompt,
                                     // so the next trigger is judged by DailyPlanState's snooze
                                     // state.
                                     self->m_features.plan().snooze();
                                     self->m_model->alerts().remove(QStringLiteral("plan-prompt"));
                                 }}};
    post(std::move(alert));
}

void CorvelController::postReviewPrompt()
{
    const DailyPlanState::ReviewSummary summary = m_features.plan().reviewSummary();
    // The tag reads done over planned: 3 of 5 tasks gives "3/5".
    CorvelAlert alert = planAlert(CorvelAlert::Kind::review, QStringLiteral("Wrap up your day?"),
                                PromptRules::reviewSummary(summary.done, summary.planned, summary.minutes),
                                QString::number(summary.done) + QLatin1Char('/') + QString::number(summary.planned),
                                AlertGlyph::symbol(QStringLiteral("moon.stars.fill")), PanelColors::lime(), 4.5, 900,
                                true, QStringLiteral("plan-review"), SoundKit::Cue::close);
    QPointer<CorvelController> self(this);
    alert.actions = {AlertAction{QStringLiteral("Wrap up"),
                                 [self] {
                                     if (!self)
                                         return;
                                     self->m_model->alerts().remove(QStringLiteral("plan-review"));
                                     // The prompt is removed before the review begins, so no
                                     // review alert remains over the review panel.
                                     self->m_features.plan().beginReview();
                                     self->showDashboard();
                                 }},
                     AlertAction{QStringLiteral("Not now"), [self] {
                                     if (self)
                                         self->m_model->alerts().remove(QStringLiteral("plan-review"));
                                 }}};
    post(std::move(alert));
}

void CorvelController::openPlanning()
{
    // The prompt is removed first so it does not stay queued once planning has started.
    m_model->alerts().remove(QStringLiteral("plan-prompt"));
    // assistantReady is optional. Only when it is set and returns true does the plan open in
    // choose mode; otherwise planning starts directly.
    if (m_services.assistantReady && m_services.assistantReady())
        m_features.plan().setMode(DailyPlanState::Mode::choose);
    else
        m_features.plan().beginPlanning();
    showDashboard();
}

void CorvelController::showDashboard()
{
    // The dashboard page shows the planning panel while the plan asks for it.
    m_model->setPage(CorvelPage::dashboard);
    // Setting the page alone does not show it; expand() opens the panel on that page.
    expand(CorvelPage::dashboard);
}

void CorvelController::plannedDayDone(const FocusAchievement& achievement)
{
    // The tag shows the coins earned: 25 coins gives "+25".
    post(planAlert(CorvelAlert::Kind::notice, QStringLiteral("Planned day done"),
                 QStringLiteral("Every task you planned is finished. New badge: ") + achievement.title +
                     QLatin1Char('.'),
                 QLatin1Char('+') + QString::number(achievement.coins),
                 AlertGlyph::symbol(QStringLiteral("checkmark.seal.fill")), PanelColors::lime(), 6, 600, false,
                 QStringLiteral("planned-day"), SoundKit::Cue::success));
}

// ---- Focus, break and clipboard prompts ----

void CorvelController::installFocusPrompts()
{
    QPointer<CorvelController> self(this);
    FocusSession& focus = m_features.focus();
    // Each hook forwards to a controller method, with a QPointer so that a session outliving the
    // controller calls nothing.
    focus.onPhaseEnd = [self](FocusSession::Phase phase) {
        if (self)
            self->breakEnded(phase);
    };
    focus.onFocusEnded = [self](const FocusRecord& record, const std::vector<FocusAchievement>& achievements) {
        if (self)
            self->focusRecorded(record, achievements);
    };
    focus.onResumePrompt = [self](FocusSession::ResumeReason reason) {
        if (self)
            self->focusResumePrompt(reason, false);
    };
    // Focus time on a linked planner task adds to that task (a reminder has no such count).
    focus.onTaskFocus = [self](const TaskRef& ref, std::int64_t seconds) {
        if (!self)
            return;
        // Only refs that resolve to a planner ID are counted, and a task that no longer exists is
        // skipped. Otherwise the seconds are added and saved: 1500 stored plus 600 gives 2100.
        const std::optional<QUuid> id = ref.plannerID();
        if (!id)
            return;
        PlannerStore& planner = self->m_features.planner();
        std::optional<PlannerStore::Task> task = planner.task(*id);
        if (!task)
            return;
        task->focusSeconds += seconds;
        planner.update(*task);
    };
    // Planning by voice reads today's meetings from the calendar.
    m_features.plan().meetings = [self] {
        // Once the controller is gone this returns an empty list instead of reading the calendar.
        return self ? self->m_features.calendar().events() : QList<CalendarNext::Event>();
    };
}

void CorvelController::focusRecorded(const FocusRecord& record, const std::vector<FocusAchievement>& achievements)
{
    const CorvelControllerOptions& o = m_options.controller;
    // A pinned run shows focus results only when focusAlert is set or m_forceFocusAlerts overrides
    // it. Unpinned runs always show them.
    if (o.pinned && !o.focusAlert && !m_forceFocusAlerts)
        return;
    FocusSession& focus = m_features.focus();
    CorvelAlert alert;
    switch (record.outcome) {
    case FocusOutcome::completed: {
        // Only the first achievement's title reaches the subtitle. With none, treeGrown gets
        // nullopt.
        alert = planAlert(CorvelAlert::Kind::focusDone, QStringLiteral("Focus session done"),
                        PromptRules::treeGrown(record.coins, achievements.empty()
                                                                 ? std::nullopt
                                                                 : std::optional(achievements.front().title)),
                        QString::number(focus.minutesToday()) + QStringLiteral("m today"),
                        AlertGlyph::tree(int(record.species), int(record.finalStage)), PanelColors::plum(), 8, 600,
                        false, QStringLiteral("focus-end"), SoundKit::Cue::success);
        // The break action holds the session, not the controller, so it still works after the
        // controller is gone, as long as the session exists.
        QPointer<FocusSession> session(&focus);
        // The button label carries the next break length: a 5-minute break reads "Break 5m".
        alert.actions = {AlertAction{QStringLiteral("Break ") + QString::number(focus.nextBreakMinutes()) +
                                         QLatin1Char('m'),
                                     [session] {
                                         if (session)
                                             session->startBreak();
                                     }}};
        break;
    }
    case FocusOutcome::gaveUp:
        // All focus-end notices, and the break-over one, share the "focus-end" key. They are
        // deduplicated as one alert by that key, so a later one takes the place of an earlier one.
        alert = planAlert(CorvelAlert::Kind::focusWithered, QStringLiteral("The tree withered"),
                        QStringLiteral("Your focused time still counts."), minutesTag(record.focusedSeconds),
                        AlertGlyph::withered(), PanelColors::moss(), 6, 600, false, QStringLiteral("focus-end"),
                        SoundKit::Cue::close);
        break;
    case FocusOutcome::interrupted: {
        // An interrupted stopwatch run is told it was too short for a tree. Any other mode is told
        // the computer slept.
        const bool stopwatch = record.mode == FocusMode::stopwatch;
        alert = planAlert(CorvelAlert::Kind::notice,
                        stopwatch ? QStringLiteral("Too short for a tree") : QStringLiteral("Session ended"),
                        stopwatch ? QStringLiteral("Ten minutes grows a tree. Your time still counts.")
                                  : QStringLiteral("Your computer slept a long while. Your time still counts."),
                        minutesTag(record.focusedSeconds), AlertGlyph::symbol(QStringLiteral("leaf.fill")),
                        PanelColors::moss(), 6, 600, false, QStringLiteral("focus-end"), SoundKit::Cue::close);
        break;
    }
    }
    post(std::move(alert));
}

void CorvelController::breakEnded(FocusSession::Phase phase)
{
    const CorvelControllerOptions& o = m_options.controller;
    if (o.pinned && !o.focusAlert && !m_forceFocusAlerts)
        return;
    // Only the end of a short or long break gets this prompt. The end of a focus phase is reported
    // through focusRecorded instead.
    if (phase != FocusSession::Phase::shortBreak && phase != FocusSession::Phase::longBreak)
        return;
    FocusSession& focus = m_features.focus();
    CorvelAlert alert = planAlert(CorvelAlert::Kind::breakOver, QStringLiteral("Ready for the next one?"),
                                QStringLiteral("Plant another ") + QString::number(focus.focusMinutes()) +
                                    QStringLiteral(" minute tree."),
                                QStringLiteral("Break over"), AlertGlyph::symbol(QStringLiteral("scope")),
                                PanelColors::green(), 12, 600, false, QStringLiteral("focus-end"),
                                SoundKit::Cue::close);
    QPointer<FocusSession> session(&focus);
    // Plant starts a new focus phase straight from the notice.
    alert.actions = {AlertAction{QStringLiteral("Plant"), [session] {
                                     if (session)
                                         session->startFocus();
                                 }}};
    post(std::move(alert));
}

void CorvelController::focusResumePrompt(FocusSession::ResumeReason reason, bool force)
{
    // force skips both the pinned gate and the needsResume check below, so a forced prompt always
    // posts.
    if (m_options.controller.pinned && !force && !m_forceFocusAlerts)
        return;
    FocusSession& focus = m_features.focus();
    if (!force && !focus.needsResume())
        return;
    // The sticky prompt has the longest lifetime value in this file, 14400, and shows the paused
    // session's tree at its current stage.
    CorvelAlert alert =
        planAlert(CorvelAlert::Kind::focusResume, QStringLiteral("Focus session paused"),
                reason == FocusSession::ResumeReason::sleep
                    ? QStringLiteral("Your computer slept. The time asleep is not counted.")
                    : QStringLiteral("Quelby was closed. The time away is not counted."),
                QStringLiteral("Paused"),
                AlertGlyph::tree(TreeSpeciesTable::raw(focus.species()), PlantStages::raw(focus.stage(focus.now()))),
                PanelColors::plum(), 4.5, 14400, true, QStringLiteral("focus-resume"), SoundKit::Cue::close);
    QPointer<FocusSession> session(&focus);
    // Resume continues the paused session. End closes it as interrupted, which leads to
    // focusRecorded with that outcome.
    alert.actions = {AlertAction{QStringLiteral("Resume"),
                                 [session] {
                                     if (session)
                                         session->resume();
                                 }},
                     AlertAction{QStringLiteral("End"), [session] {
                                     if (session)
                                         session->endInterrupted();
                                 }}};
    post(std::move(alert));
}

void CorvelController::confirm(const QString& title)
{
    // Plain confirmation with no actions, no dedupe key and no sound, so repeated confirmations do
    // not replace one another.
    post(planAlert(CorvelAlert::Kind::notice, title, QString(), QString(),
                 AlertGlyph::symbol(QStringLiteral("checkmark.circle.fill")), PanelColors::accent(), 3, 600, false,
                 std::nullopt, std::nullopt));
}

void CorvelController::offerCopied(const ClipboardState::Item& item)
{
    // A pinned run never offers clipboard actions, with no override as there is for focus alerts.
    if (m_options.controller.pinned)
        return;
    const bool image = item.kind == ClipboardState::Kind::image;
    QStringList names;
    // Only the file names, not full paths, go to copiedSubject. For an image item the list may be
    // empty.
    for (const QUrl& file : item.files)
        names.append(QFileInfo(file.toLocalFile()).fileName());
    CorvelAlert alert = planAlert(CorvelAlert::Kind::notice,
                                QStringLiteral("Copied ") + PromptRules::copiedSubject(image, names),
                                QStringLiteral("Keep it in the Tray, or save it somewhere?"), QString(),
                                AlertGlyph::symbol(image ? QStringLiteral("photo.fill") : QStringLiteral("doc.fill")),
                                PanelColors::accent(), 10, 600, false, QStringLiteral("clipboard-offer"), std::nullopt);
    QPointer<CorvelController> self(this);
    alert.actions = {
        AlertAction{QStringLiteral("Keep in Tray"),
                    [self, item] {
                        if (!self)
                            return;
                        // Only what was really kept is confirmed; a copy that
                        // failed (no space, the file gone) says so.
                        const bool kept = self->m_features.clipboard().keepInTray(item, self->m_features.shelf());
                        self->confirm(kept ? QStringLiteral("Kept in the Tray")
                                           : QStringLiteral("Could not keep it in the Tray"));
                    }},
        AlertAction{QStringLiteral("Save to\u2026"), [self, item, image] {
                        if (!self || !self->m_services.chooseFolder)
                            return;
                        ClipboardState& clipboard = self->m_features.clipboard();
                        Defaults& defaults = clipboard.defaults();
                        // The folder dialog opens at the folder used last. With none stored, or an
                        // empty value, it opens at the user's Downloads location.
                        QString start = defaults.string(lastFolderKey).value_or(QString());
                        if (start.isEmpty())
                            start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
                        const std::optional<QString> folder = self->m_services.chooseFolder(
                            image ? QStringLiteral("Where should this image go?")
                                  : QStringLiteral("Where should these files go?"),
                            QStringLiteral("Save here"), start);
                        // self is checked again because the folder dialog runs between the two
                        // checks. A cancelled or empty choice saves nothing and confirms nothing.
                        if (!self || !folder || folder->isEmpty())
                            return;
                        // The chosen folder is stored before the save, so it becomes the next
                        // starting point even if the save fails.
                        defaults.setString(lastFolderKey, *folder);
                        const int saved = clipboard.save(item, std::filesystem::path(folder->toStdString()));
                        // Fewer than one saved file counts as failure. On success the notice names
                        // just the folder's last component: "/home/u/Desktop" gives "Saved to
                        // Desktop".
                        self->confirm(saved < 1 ? QStringLiteral("Could not save it")
                                                : QStringLiteral("Saved to ") + QDir(*folder).dirName());
                    }}};
    post(std::move(alert));
}
