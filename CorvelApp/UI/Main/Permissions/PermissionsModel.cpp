/*
 * Keeps the permissions list's states and runs its requests, all through a PermissionCenter.
 * setCenter resets the cached states, targets and advice and reads the in-app states. refresh adds
 * the automation state, summed from the automation targets, and tells the centre when anything
 * moved. allow asks for one permission and polls prompt permissions until they are granted;
 * allowAll does every missing one with settings permissions last, then records the pass in the
 * defaults. The Q_INVOKABLE entry points start these coroutines without awaiting them, and after
 * each co_await the tasks check through QPointers that the model still exists.
 */
#include "UI/Main/Permissions/PermissionsModel.h"

#include "Base/Defaults.h"
#include "UI/Main/Window/WindowCenter.h"

#include <QGuiApplication>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// One permission's static texts, kept as UTF-8 and converted on each read.
struct Row {
    AppPermission permission;
    const char* symbol;
    const char* title;
    const char* detail;
    const char* advice;
};

// The list's rows in the order of allPermissions. The details say what each
// one is for; the advice what this desktop needs for it, since nothing here
// shows a consent dialog.
constexpr Row table[] = {
    {AppPermission::calendar, "calendar", "Calendar", "Shows your next meeting, with a Join button.",
     "Quelby reads your desktop's own calendar. Open your calendar app (Evolution or GNOME Calendar) once so "
     "it "
     "makes one, then come back."},
    {AppPermission::reminders, "checklist", "Reminders", "Lets you tick reminders off from the notch.",
     "Quelby reads your desktop's task list. Open your tasks app (Evolution or GNOME To Do) once so it makes "
     "one, then come back."},
    {AppPermission::location, "location.fill", "Location", "Approximate only, for today\u2019s weather.",
     "Turn on Location Services in your desktop's privacy settings."},
    {AppPermission::bluetooth, "wave.3.right", "Bluetooth", "Shows Bluetooth and your headphones' battery.",
     "No Bluetooth adapter answered. Switch Bluetooth on in your desktop's settings."},
    {AppPermission::microphone, "mic.fill", "Microphone", "Hears you when you plan your day by talking.",
     "No microphone was found. Plug one in, or pick one in your sound settings."},
    {AppPermission::speech, "waveform", "Speech Recognition",
     "Turns what you say into words, on this computer.",
     "Speech recognition works offline with a model that is not installed: install the package "
     "pocketsphinx-en-us."},
    {AppPermission::automation, "gearshape.2.fill", "Automation",
     "Controls your music player, notes, mail and browsers.",
     "Start the apps you want Quelby to control: it can drive the ones that run as you."},
    {AppPermission::accessibility, "keyboard", "Accessibility", "Media keys, typing for you, pasting.",
     "Quelby types and presses keys through the X server, which this session does not offer. Log in to an "
     "X11 session to allow it."},
    {AppPermission::screenRecording, "record.circle", "Screen Recording",
     "Lets Pemble see your screen to act on it.",
     "Quelby sees the screen through the X server. Log in to an X11 session to allow it."},
};

// Indexes table by the enum's value, so table must list every permission in the enum's own order,
// starting at zero.
const Row& rowOf(AppPermission permission)
{
    return table[static_cast<int>(permission)];
}

// Takes the centre as a QPointer by value so the coroutine frame holds its own copy; with no
// centre left it returns without waiting.
QCoro::Task<> pause(QPointer<PermissionCenter> center, std::chrono::milliseconds duration)
{
    if (center)
        co_await center->sleep()(duration);
}

} // namespace

// Counts a request or pass as running for as long as its task lives.
class PermissionsModel::Running {
public:
    // Made at the start of a task and destroyed when the task's frame ends, including on an early
    // co_return.
    explicit Running(PermissionsModel* model) : m_model(model) { step(+1); }
    ~Running() { step(-1); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    void step(int by)
    {
        // The model may be gone by the time a task ends; then nothing is counted.
        if (!m_model)
            return;
        // busyChanged fires only between 0 and 1: allowAll's Running plus the nested allow's make
        // 2, which keeps busy true without a signal.
        const bool was = m_model->busy();
        m_model->m_running += by;
        if (m_model->busy() != was)
            Q_EMIT m_model->busyChanged();
    }
    QPointer<PermissionsModel> m_model;
};

PermissionsModel::PermissionsModel(QObject* parent) : QObject(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (m_watching && state == Qt::ApplicationActive)
                refreshNow();
        });
}

void PermissionsModel::setWatching(bool watching)
{
    if (watching == m_watching)
        return;
    m_watching = watching;
    Q_EMIT watchingChanged();
}

bool PermissionsModel::isPrompt(AppPermission permission)
{
    switch (permission) {
    case AppPermission::calendar:
    case AppPermission::reminders:
    case AppPermission::location:
    case AppPermission::bluetooth:
    case AppPermission::microphone:
    case AppPermission::speech:
        return true;
    default:
        return false;
    }
}

bool PermissionsModel::isSettings(AppPermission permission)
{
    return permission == AppPermission::accessibility || permission == AppPermission::screenRecording;
}

QString PermissionsModel::symbol(AppPermission permission)
{
    return QString::fromUtf8(rowOf(permission).symbol);
}

QString PermissionsModel::title(AppPermission permission)
{
    return QString::fromUtf8(rowOf(permission).title);
}

QString PermissionsModel::detail(AppPermission permission)
{
    return QString::fromUtf8(rowOf(permission).detail);
}

QString PermissionsModel::advice(AppPermission permission)
{
    return QString::fromUtf8(rowOf(permission).advice);
}

void PermissionsModel::setCenter(PermissionCenter* center)
{
    if (center == m_center)
        return;
    m_center = center;
    // Old states belong to the previous centre; the automation state stays unset until the next
    // refresh, so hasAutomation is false until then.
    m_states.clear();
    m_targets.clear();
    m_advice.clear();
    // A missing key, or no centre, counts as not finished.
    const bool finished =
        center && center->defaults().boolean(WindowCenter::permissionsAskedKey).value_or(false);
    if (finished != m_finished) {
        m_finished = finished;
        Q_EMIT finishedChanged();
    }
    Q_EMIT centerChanged();
    Q_EMIT targetsChanged();
    // Read before rowsChanged so the views see the new centre's states.
    readInApp();
    Q_EMIT rowsChanged();
}

std::optional<PermissionState> PermissionsModel::state(AppPermission permission) const
{
    // No entry means the state was never read; rows shows that as notAsked.
    if (auto it = m_states.find(permission); it != m_states.end())
        return *it;
    return std::nullopt;
}

bool PermissionsModel::allGranted() const
{
    // Automation stays unset until a refresh has run, so this is false before one.
    return std::all_of(allPermissions.begin(), allPermissions.end(),
                       [this](AppPermission p) { return state(p) == PermissionState::granted; });
}

void PermissionsModel::readInApp()
{
    if (!m_center)
        return;
    for (AppPermission permission : allPermissions) {
        // Automation has no single in-app state; refresh derives it from the targets.
        if (permission == AppPermission::automation)
            continue;
        const PermissionState now = m_center->status(permission);
        m_states.insert(permission, now);
        // Advice is for what is still missing.
        if (now == PermissionState::granted)
            m_advice.remove(permission);
    }
}

QCoro::Task<> PermissionsModel::refresh()
{
    if (!m_center)
        co_return;
    // Snapshot to compare against once the new states are in.
    const QHash<AppPermission, PermissionState> before = m_states;
    readInApp();
    m_targets = m_center->automationTargets();
    bool anyDenied = false;
    bool anyNotAsked = false;
    for (const auto& [target, state] : m_targets) {
        anyDenied = anyDenied || state == PermissionState::denied;
        anyNotAsked = anyNotAsked || state == PermissionState::notAsked;
    }
    // Denied wins over notAsked, which wins over granted: targets {granted, notAsked, denied} give
    // denied, {granted, notAsked} give notAsked, and no targets at all give granted.
    const PermissionState automation = anyDenied     ? PermissionState::denied
                                       : anyNotAsked ? PermissionState::notAsked
                                                     : PermissionState::granted;
    m_states.insert(AppPermission::automation, automation);
    if (automation == PermissionState::granted)
        m_advice.remove(AppPermission::automation);
    Q_EMIT targetsChanged();
    Q_EMIT rowsChanged();
    // Only a change after an earlier reading is reported to the centre; a first reading into empty
    // states is not.
    if (m_states != before && !before.isEmpty())
        m_center->notifyChanged();
    co_return;
}

QCoro::Task<> PermissionsModel::allow(AppPermission permission)
{
    // The model or the centre can be destroyed while the task is suspended, so self is rechecked
    // after every co_await.
    QPointer<PermissionsModel> self(this);
    QPointer<PermissionCenter> center(m_center);
    if (!center)
        co_return;
    // Keeps busy true across the request and all the polling pauses.
    const Running running(this);
    // working names the permission only while the centre's request is awaited.
    setWorking(permission);
    co_await center->request(permission);
    if (!self)
        co_return;
    setWorking(std::nullopt);
    co_await refresh();
    if (!self)
        co_return;
    // Up to six 700 ms waits (about 4.2 s) for a prompt permission to turn granted; for a
    // non-prompt or already granted permission each pass continues without waiting.
    for (int pass = 0; pass < 6; ++pass) {
        if (!isPrompt(permission) || state(permission) == PermissionState::granted)
            continue;
        co_await pause(center, 700ms);
        if (!self)
            co_return;
        co_await refresh();
        if (!self)
            co_return;
    }
    // Nothing on this desktop answered: the row says what would.
    if (state(permission) != PermissionState::granted)
        setAdvice(permission, advice(permission));
}

QCoro::Task<> PermissionsModel::allowAll()
{
    QPointer<PermissionsModel> self(this);
    QPointer<PermissionCenter> center(m_center);
    if (!center)
        co_return;
    const Running running(this);
    // stable_sort with this comparator moves accessibility and screenRecording behind the rest and
    // keeps allPermissions order within each group.
    std::vector<AppPermission> order(allPermissions.begin(), allPermissions.end());
    std::stable_sort(order.begin(), order.end(),
                     [](AppPermission a, AppPermission b) { return !isSettings(a) && isSettings(b); });
    for (AppPermission permission : order) {
        // Already granted permissions are skipped, so a second pass asks only for what is missing.
        if (state(permission) == PermissionState::granted)
            continue;
        co_await allow(permission);
        if (!self)
            co_return;
        if (isSettings(permission)) {
            co_await pause(center, 600ms);
            if (!self)
                co_return;
        }
    }
    // The centre may have gone during the last request or pause; then the pass is not recorded.
    if (!center)
        co_return;
    // Recorded in the defaults even when some permissions stay missing; setCenter reads it back as
    // finished.
    center->defaults().setBool(WindowCenter::permissionsAskedKey, true);
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finishedChanged();
    }
    // At most one settings page: the first that is still missing.
    for (AppPermission permission : allPermissions) {
        if (isSettings(permission) && state(permission) != PermissionState::granted) {
            // A non-empty problem from openSettings puts the advice on that row.
            const QString problem = center->openSettings(permission);
            if (!problem.isEmpty())
                setAdvice(permission, advice(permission));
            break;
        }
    }
}

void PermissionsModel::refreshNow()
{
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while the lambda object itself is gone once this statement ends.
    [](QPointer<PermissionsModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->refresh();
    }(this);
}

void PermissionsModel::allowNamed(const QString& id)
{
    const std::optional<AppPermission> permission = permissionFromId(id);
    // Unknown ids, and clicks while a request or pass runs, are ignored.
    if (!permission || busy())
        return;
    [](QPointer<PermissionsModel> self, AppPermission p) -> QCoro::Task<> {
        if (self)
            co_await self->allow(p);
    }(this, *permission);
}

void PermissionsModel::allowEverything()
{
    // Between two permissions nothing is being asked, yet the pass goes on.
    if (busy())
        return;
    [](QPointer<PermissionsModel> self) -> QCoro::Task<> {
        if (self)
            co_await self->allowAll();
    }(this);
}

void PermissionsModel::openSettingsNamed(const QString& id)
{
    const std::optional<AppPermission> permission = permissionFromId(id);
    // Unlike allowNamed, this runs while busy; it needs only a known id and a centre.
    if (!permission || !m_center)
        return;
    // Where the desktop has no page for it, the row says what to do instead.
    if (!m_center->openSettings(*permission).isEmpty())
        setAdvice(*permission, advice(*permission));
}

QVariantList PermissionsModel::rows() const
{
    QVariantList list;
    for (AppPermission permission : allPermissions) {
        // Permissions not yet read show as notAsked; advice is empty when none is set.
        const PermissionState shown = state(permission).value_or(PermissionState::notAsked);
        list.append(QVariantMap{{QStringLiteral("id"), permissionId(permission)},
                                {QStringLiteral("symbol"), symbol(permission)},
                                {QStringLiteral("title"), title(permission)},
                                {QStringLiteral("detail"), detail(permission)},
                                {QStringLiteral("state"), permissionStateName(shown)},
                                {QStringLiteral("settings"), isSettings(permission)},
                                {QStringLiteral("advice"), m_advice.value(permission)}});
    }
    return list;
}

QVariantList PermissionsModel::targetList() const
{
    QVariantList list;
    for (const auto& [target, state] : m_targets)
        list.append(QVariantMap{{QStringLiteral("name"), target.name},
                                {QStringLiteral("bundle"), target.bundle},
                                {QStringLiteral("state"), permissionStateName(state)}});
    return list;
}

void PermissionsModel::setWorking(std::optional<AppPermission> working)
{
    if (working == m_working)
        return;
    m_working = working;
    Q_EMIT workingChanged();
}

void PermissionsModel::setAdvice(AppPermission permission, const QString& advice)
{
    // rowsChanged fires only when the advice text changes, so repeated failures of the same
    // permission don't refresh the list.
    if (m_advice.value(permission) == advice)
        return;
    m_advice.insert(permission, advice);
    Q_EMIT rowsChanged();
}
