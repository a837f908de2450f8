/*
 * Reports and requests the app's permissions through the probe, and treats automation as the
 * combination of one answer per installed target application. Definite automation answers are
 * written to the remembered set in the defaults. That set fills in when a target is not running or
 * its state is unknown. Requests are coroutines that check a QPointer after every suspension and
 * return quietly if the centre was destroyed in the meantime; their waits go through the injected
 * sleep.
 */
#include "Modules/Permissions/PermissionCenter.h"

#include "Base/Defaults.h"

#include <QCoroTimer>
#include <QPointer>

#include <unicode/regex.h>
#include <unicode/unistr.h>

using namespace std::chrono_literals;

const QString PermissionCenter::automationGrantedKey = QStringLiteral("permissions.automation.granted");

namespace {

// Only these three states settle the question. unknown and notRunning leave the remembered answer
// alone, and after an ask they trigger one retry.
bool definite(AutomationState state)
{
    return state == AutomationState::allowed || state == AutomationState::needsConsent ||
           state == AutomationState::denied;
}

} // namespace

PermissionCenter::PermissionCenter(PermissionProbe& probe, Defaults& defaults, Sleep sleep, QObject* parent)
    : QObject(parent), m_probe(probe), m_defaults(defaults), m_sleep(std::move(sleep))
{}

PermissionCenter::Sleep PermissionCenter::realSleep()
{
    return [](std::chrono::milliseconds duration) { return QCoro::sleepFor(duration); };
}

PermissionState PermissionCenter::status(AppPermission permission)
{
    if (permission == AppPermission::automation)
        return automationStatus();
    const PermissionState state = m_probe.state(permission);
    // Without these the app simply has not been let in yet; they are never refused.
    if (state == PermissionState::denied &&
        (permission == AppPermission::accessibility || permission == AppPermission::screenRecording))
        return PermissionState::notAsked;
    return state;
}

QList<std::pair<AutomationTarget, PermissionState>> PermissionCenter::automationTargets()
{
    // Read once before the loop. Each bundle occurs once in the target list, so the updates below
    // never affect a lookup in this same pass.
    const QStringList remembered = rememberedAutomation();
    QList<std::pair<AutomationTarget, PermissionState>> result;
    for (const AutomationTarget& target : AutomationTarget::installed(m_probe)) {
        PermissionState state = PermissionState::notAsked;
        switch (m_probe.determine(target.bundle)) {
        case AutomationState::allowed:
            remember(target.bundle, true);
            state = PermissionState::granted;
            break;
        case AutomationState::needsConsent:
            remember(target.bundle, false);
            state = PermissionState::notAsked;
            break;
        case AutomationState::denied:
            remember(target.bundle, false);
            state = PermissionState::denied;
            break;
        // No definite answer: a target once allowed stays granted, and anything else reads as not
        // asked.
        case AutomationState::unknown:
        case AutomationState::notRunning:
            state = remembered.contains(target.bundle) ? PermissionState::granted : PermissionState::notAsked;
            break;
        }
        result.append({target, state});
    }
    return result;
}

PermissionState PermissionCenter::automationStatus()
{
    bool anyDenied = false;
    bool anyNotAsked = false;
    for (const auto& [target, state] : automationTargets()) {
        anyDenied = anyDenied || state == PermissionState::denied;
        anyNotAsked = anyNotAsked || state == PermissionState::notAsked;
    }
    // Any denied target makes automation denied. Otherwise a single unanswered target makes it not
    // asked, and only all granted gives granted.
    if (anyDenied)
        return PermissionState::denied;
    return anyNotAsked ? PermissionState::notAsked : PermissionState::granted;
}

QCoro::Task<> PermissionCenter::request(AppPermission permission)
{
    QPointer<PermissionCenter> self(this);
    if (permission == AppPermission::automation) {
        // Targets are asked one after another, each finished before the next starts, since each
        // may launch and close its application.
        for (const AutomationTarget& target : AutomationTarget::installed(m_probe)) {
            co_await allowAutomation(target);
            if (!self)
                co_return;
        }
    } else {
        co_await m_probe.request(permission);
        if (!self)
            co_return;
    }
    // Emitted once more after the whole request, on top of the signal each allowAutomation sends.
    Q_EMIT permissionsChanged();
}

QCoro::Task<> PermissionCenter::allowAutomation(AutomationTarget target)
{
    QPointer<PermissionCenter> self(this);
    bool launchedByUs = false;

    // An application that is already running, or not installed, is asked as it is and never
    // terminated afterwards.
    if (!m_probe.isRunning(target.bundle) && m_probe.isInstalled(target.bundle)) {
        const bool opened = co_await m_probe.launchHidden(target.bundle);
        if (!self)
            co_return;
        // Only an application we started is waited for and closed afterwards:
        // one that shows up after a failed start is the user's own.
        if (opened) {
            // Polls up to 40 times at 250 ms each, about ten seconds, for the process to appear,
            // then waits 800 ms more. It goes on to ask even if the application never showed up.
            for (int round = 0; round < 40 && !m_probe.isRunning(target.bundle); ++round) {
                co_await m_sleep(250ms);
                if (!self)
                    co_return;
            }
            co_await m_sleep(800ms);
            if (!self)
                co_return;
            launchedByUs = true;
        }
    }

    AutomationState result = co_await m_probe.ask(target.bundle);
    if (!self)
        co_return;
    // One more ask after 1.5 s, and whatever it returns is final. Any answer other than allowed
    // removes the target from the remembered set.
    if (!definite(result)) {
        co_await m_sleep(1500ms);
        if (!self)
            co_return;
        result = co_await m_probe.ask(target.bundle);
        if (!self)
            co_return;
    }

    remember(target.bundle, result == AutomationState::allowed);
    if (launchedByUs)
        m_probe.terminate(target.bundle);
    Q_EMIT permissionsChanged();
}

QString PermissionCenter::openSettings(AppPermission permission)
{
    // An empty string means the desktop opened the page.
    if (m_probe.openSettings(permission))
        return {};
    return QStringLiteral("This desktop has no settings page for this permission.");
}

std::optional<QString> PermissionCenter::automationTarget(QStringView source)
{
    // The optional backslashes also find the clause inside a script that is itself quoted.
    static const icu::UnicodeString pattern(u"application (?:id )?\\\\?\"([^\"\\\\]+)\\\\?\"");
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text(reinterpret_cast<const UChar*>(source.utf16()),
                                  static_cast<int32_t>(source.size()));
    // Only the first matching clause in the source is read, and any ICU error along the way yields
    // nothing.
    icu::RegexMatcher matcher(pattern, text, 0, status);
    if (U_FAILURE(status) || !matcher.find(status) || U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString group = matcher.group(1, status);
    if (U_FAILURE(status))
        return std::nullopt;
    const QString name = QString::fromUtf16(group.getBuffer(), group.length());

    // A captured name containing a dot is taken as a desktop id as it stands, without being
    // checked against either list.
    if (name.contains(QLatin1Char('.')))
        return name;
    // Display names as scripts write them, such as "Google Chrome", are looked up before the short
    // names of known(). Both comparisons are case-sensitive, and "Arc" is found only through
    // known().
    static const std::pair<const char*, const char*> applicationNames[] = {
        {"X Server", "org.x.Xorg"},
        {"Rhythmbox", "org.gnome.Rhythmbox3"},
        {"Spotify", "com.spotify.Client"},
        {"Notes", "org.gnome.Notes"},
        {"Thunderbird", "org.mozilla.Thunderbird"},
        {"Firefox", "org.mozilla.firefox"},
        {"Google Chrome", "com.google.Chrome"},
        {"Brave Browser", "com.brave.Browser"},
        {"Microsoft Edge", "com.microsoft.Edge"},
    };
    for (const auto& [application, bundle] : applicationNames)
        if (name == QLatin1String(application))
            return QString::fromLatin1(bundle);
    for (const AutomationTarget& target : AutomationTarget::known())
        if (name == target.name)
            return target.bundle;
    return std::nullopt;
}

QStringList PermissionCenter::rememberedAutomation() const
{
    // A missing key reads as an empty set.
    return m_defaults.stringList(automationGrantedKey).value_or(QStringList{});
}

// The stored list is a set; its order means nothing. It is written only when
// the set changes.
void PermissionCenter::remember(const QString& bundle, bool allowed)
{
    QStringList list = rememberedAutomation();
    // Nothing happens when the set already agrees. removeAll also drops any duplicate entries of
    // the bundle.
    if (allowed == list.contains(bundle))
        return;
    if (allowed)
        list << bundle;
    else
        list.removeAll(bundle);
    m_defaults.setStringList(automationGrantedKey, list);
}
