/*
 * Fills the feature states and builds alert banners with fixed sample content for demonstrations
 * and rendered pictures. fill gives media, agents, calendar and timer sample data, all timed from
 * the now it is given, so repeated runs look the same relative to the clock. alert turns a short
 * name into one of the sample banners, and agentAlert builds the two agent banners that alert also
 * hands out. Every banner goes through the shared banner helper, and its actions come from idle.
 */
#include "App/PanelDemo.h"

#include "Base/PanelColors.h"
#include "Modules/Features.h"

namespace {

// The button shows its title, but pressing it runs an empty callback.
AlertAction idle(const QString& title)
{
    return AlertAction{title, [] {}};
}

// Sets every field of the alert from the arguments; glyph, actions and dedupeKey are moved in
// rather than copied.
CorvelAlert banner(CorvelAlert::Kind kind, const QString& title, const QString& subtitle, const QString& tag,
                   AlertGlyph glyph, const QColor& tint, QList<AlertAction> actions, double dwell,
                   std::optional<QString> dedupeKey)
{
    CorvelAlert alert;
    alert.kind = kind;
    alert.title = title;
    alert.subtitle = subtitle;
    alert.tag = tag;
    alert.glyph = std::move(glyph);
    alert.tint = tint;
    alert.actions = std::move(actions);
    alert.dwell = dwell;
    alert.dedupeKey = std::move(dedupeKey);
    return alert;
}

} // namespace

namespace PanelDemo {

// Every time is an offset from now: the session started 3 min ago and was updated 5 s ago, and the
// meeting runs from 8 to 38 minutes ahead, 30 minutes long.
void fill(Features& features, TimePoint now, const std::optional<std::string>& title)
{
    using namespace std::chrono_literals;
    MediaState& media = features.media();
    AgentsState& agents = features.agents();
    CalendarNext& calendar = features.calendar();
    TimerState& timer = features.timer();
    // A given title is converted and passed to the media demo; without one, loadDemo receives
    // nullopt.
    media.loadDemo(title ? std::optional(QString::fromStdString(*title)) : std::nullopt);

    corvel::AgentSession session;
    session.id = "a";
    session.source = "claude";
    session.cwd = "/home/demo/ferrolin-web";
    session.status = corvel::AgentStatus::working;
    session.tool = "Edit";
    session.detail = "src/App.tsx";
    session.startedAt = now - 3min;
    session.updatedAt = now - 5s;
    // Replaces the sessions with this single working session.
    agents.setSessions({session});

    CalendarNext::Event meeting;
    meeting.id = QStringLiteral("demo-sync");
    meeting.title = QStringLiteral("Design sync");
    meeting.start = now + 8min;
    meeting.end = now + 38min;
    meeting.color = PanelColors::accent();
    meeting.calendar = QStringLiteral("Work");
    calendar.setEvents({meeting});

    // The duration and the end date agree at 300 s, so the timer reads as just started with five
    // minutes left.
    timer.setDuration(300);
    timer.setEndDate(now + 300s);
}

// Matches the name exactly and case-sensitively against mail, calendar, github, shield, digest,
// notice, input and done; any other name, including an empty one, gives nothing. The shield banner
// has a dwell of 8, the notice 3 and the rest 5.
std::optional<CorvelAlert> alert(const std::string& name)
{
    using Kind = CorvelAlert::Kind;
    if (name == "mail")
        return banner(Kind::liveMail, QStringLiteral("Robin Vale"),
                      QStringLiteral("Re: Launch checklist for Friday"), QStringLiteral("now"),
                      AlertGlyph::logo(QStringLiteral("gmail")), PanelColors::coral(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Add to tasks"))}, 5,
                      QStringLiteral("demo-mail"));
    if (name == "calendar")
        return banner(Kind::liveCalendar, QStringLiteral("Design sync"),
                      QStringLiteral("Fri 3:00 to 3:30 PM, from Robin"), QStringLiteral("Invite"),
                      AlertGlyph::logo(QStringLiteral("googlecalendar")), PanelColors::accent(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Join"))}, 5,
                      QStringLiteral("demo-cal"));
    if (name == "github")
        return banner(Kind::liveGitHub, QStringLiteral("Review requested"),
                      QStringLiteral("example-org/example-app: Add shield rules"), QStringLiteral("now"),
                      AlertGlyph::logo(QStringLiteral("github")), PanelColors::teal(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Add to tasks"))}, 5,
                      QStringLiteral("demo-gh"));
    if (name == "shield")
        return banner(Kind::shield, QStringLiteral("Firefox is blocked while you focus"),
                      QStringLiteral("Your tree is at 14:20. Keep going."), QStringLiteral("14:20"),
                      AlertGlyph::app(QStringLiteral("org.mozilla.firefox")), PanelColors::plum(),
                      {idle(QStringLiteral("Keep focusing")), idle(QStringLiteral("Open anyway"))}, 8,
                      QStringLiteral("demo-shield"));
    if (name == "digest")
        return banner(Kind::digest, QStringLiteral("While you focused"), QStringLiteral("3 emails, 1 invite"),
                      QStringLiteral("4"), AlertGlyph::symbol(QStringLiteral("leaf.fill")),
                      PanelColors::accent(), {idle(QStringLiteral("Show"))}, 5,
                      QStringLiteral("demo-digest"));
    // The only sample with no subtitle, tag, actions or dedupe key.
    if (name == "notice")
        return banner(Kind::notice, QStringLiteral("Copied to the Tray"), QString(), QString(),
                      AlertGlyph::symbol(QStringLiteral("tray.full.fill")), PanelColors::accent(), {}, 3,
                      std::nullopt);
    // input and done hand off to agentAlert, so they yield the same banners it builds.
    if (name == "input")
        return agentAlert(AgentAlertKind::needsInput);
    if (name == "done")
        return agentAlert(AgentAlertKind::finished);
    return std::nullopt;
}

// Both kinds get the dedupe key "agent", no actions and a dwell of 5. Only the tint, glyph, kind
// and text differ.
CorvelAlert agentAlert(AgentAlertKind kind)
{
    const bool done = kind == AgentAlertKind::finished;
    CorvelAlert alert =
        done
            ? banner(CorvelAlert::Kind::agentDone, QStringLiteral("Claude Code finished"),
                     QStringLiteral("passkey-app \u00B7 Added the vault export screen and its tests."),
                     QString(), AlertGlyph::agent(true), PanelColors::green(), {}, 5, QStringLiteral("agent"))
            : banner(CorvelAlert::Kind::agentInput, QStringLiteral("Claude Code needs you"),
                     QStringLiteral("ferrolin-web \u00B7 Allow Claude to run npm test?"), QString(),
                     AlertGlyph::agent(false), PanelColors::orange(), {}, 5, QStringLiteral("agent"));
    // Only the needs-input banner is set to ignore the focus hold; the finished banner leaves it
    // false.
    alert.ignoresFocusHold = !done;
    return alert;
}

} // namespace PanelDemo

