// Opening apps, folders and addresses, showing pages and typing by voice.
#include "Modules/Voice/VoiceState.h"

#include "Modules/Apps/AppIcons.h"
#include "Modules/Voice/VoiceActions.h"
#include "Platform/KeyTyper.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

// Spoken names of well-known sites mapped to their web addresses; open() looks them up by exact,
// case-sensitive text.
const QHash<QString, QString>& sites()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("youtube"), QStringLiteral("https://www.youtube.com")},
        {QStringLiteral("gmail"), QStringLiteral("https://mail.google.com")},
        {QStringLiteral("google"), QStringLiteral("https://www.google.com")},
        {QStringLiteral("github"), QStringLiteral("https://github.com")},
        {QStringLiteral("chatgpt"), QStringLiteral("https://chatgpt.com")},
        {QStringLiteral("whatsapp web"), QStringLiteral("https://web.whatsapp.com")},
        {QStringLiteral("instagram"), QStringLiteral("https://www.instagram.com")},
        {QStringLiteral("twitter"), QStringLiteral("https://x.com")},
        {QStringLiteral("x"), QStringLiteral("https://x.com")},
        {QStringLiteral("linkedin"), QStringLiteral("https://www.linkedin.com")},
        {QStringLiteral("netflix"), QStringLiteral("https://www.netflix.com")},
        {QStringLiteral("amazon"), QStringLiteral("https://www.amazon.com")},
        {QStringLiteral("flipkart"), QStringLiteral("https://www.flipkart.com")},
        {QStringLiteral("google drive"), QStringLiteral("https://drive.google.com")},
        {QStringLiteral("google docs"), QStringLiteral("https://docs.google.com")},
        {QStringLiteral("maps"), QStringLiteral("https://www.google.com/maps")},
        {QStringLiteral("google maps"), QStringLiteral("https://www.google.com/maps")},
        {QStringLiteral("facebook"), QStringLiteral("https://www.facebook.com")},
        {QStringLiteral("reddit"), QStringLiteral("https://www.reddit.com")},
        {QStringLiteral("claude"), QStringLiteral("https://claude.ai")},
    };
    return table;
}

// The user's own folders where the desktop keeps them (its user-dirs, else
// the usual names in the home folder); the home folder itself is empty.
const QHash<QString, QString>& folders()
{
    // Built once, on first use, so later changes to the user's folder layout are not seen while
    // the app runs.
    static const QHash<QString, QString> table = [] {
        const auto at = [](QStandardPaths::StandardLocation location) {
            return QStandardPaths::writableLocation(location);
        };
        const QString downloads = at(QStandardPaths::DownloadLocation);
        const QString documents = at(QStandardPaths::DocumentsLocation);
        const QString videos = at(QStandardPaths::MoviesLocation);
        // A fixed system folder, not taken from QStandardPaths.
        const QString applications = QStringLiteral("/usr/share/applications");
        // The home entries hold an empty string, which open() replaces with QDir::homePath().
        return QHash<QString, QString>{
            {QStringLiteral("downloads"), downloads},
            {QStringLiteral("my downloads"), downloads},
            {QStringLiteral("downloads folder"), downloads},
            {QStringLiteral("desktop"), at(QStandardPaths::DesktopLocation)},
            {QStringLiteral("documents"), documents},
            {QStringLiteral("my documents"), documents},
            {QStringLiteral("pictures"), at(QStandardPaths::PicturesLocation)},
            {QStringLiteral("movies"), videos},
            {QStringLiteral("videos"), videos},
            {QStringLiteral("home"), QString()},
            {QStringLiteral("home folder"), QString()},
            {QStringLiteral("applications"), applications},
            {QStringLiteral("applications folder"), applications},
        };
    }();
    return table;
}

std::optional<CorvelPage> pageOf(const QString& word)
{
    // Several words lead to the same page; an exact lookup, and any other word gives none.
    static const QHash<QString, CorvelPage> table{
        {QStringLiteral("dashboard"), CorvelPage::dashboard},
        {QStringLiteral("home"), CorvelPage::dashboard},
        {QStringLiteral("today"), CorvelPage::dashboard},
        {QStringLiteral("focus"), CorvelPage::timer},
        {QStringLiteral("timer"), CorvelPage::timer},
        {QStringLiteral("plan"), CorvelPage::plan},
        {QStringLiteral("tasks"), CorvelPage::plan},
        {QStringLiteral("notes"), CorvelPage::notes},
        {QStringLiteral("music"), CorvelPage::media},
        {QStringLiteral("now playing"), CorvelPage::media},
        {QStringLiteral("claude"), CorvelPage::agents},
        {QStringLiteral("shelf"), CorvelPage::shelf},
        {QStringLiteral("clipboard"), CorvelPage::shelf},
        {QStringLiteral("clips"), CorvelPage::shelf},
        {QStringLiteral("tray"), CorvelPage::shelf},
        {QStringLiteral("apps"), CorvelPage::apps},
        {QStringLiteral("system"), CorvelPage::system},
        {QStringLiteral("controls"), CorvelPage::system},
    };
    const auto it = table.constFind(word);
    return it == table.constEnd() ? std::nullopt : std::optional(*it);
}

} // namespace

void VoiceState::launched(const QString& icon)
{
    // The tick rises even when the icon is unchanged, so opening the same app twice still shows a
    // change.
    m_launchIcon = icon;
    ++m_launchTick;
    Q_EMIT launchChanged();
}

bool VoiceState::openLink(const QUrl& url)
{
    // Short-circuits: a scheme not allowed or an unbound openUrl gives false without opening
    // anything.
    return openableScheme(url) && m_desktop.openUrl && m_desktop.openUrl(url);
}

// Tries, in order, an installed app, a known folder, a known site, then the words as a web
// address; the first match wins. std::nullopt tells the caller to hand the request on.
std::optional<QString> VoiceState::open(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (m_desktop.findApp) {
        if (const auto app = m_desktop.findApp(name)) {
            if (m_desktop.openApp)
                m_desktop.openApp(*app);
            launched(app->icon);
            setAppName(app->name);
            return QStringLiteral("Opening %1.").arg(app->name);
        }
    }
    if (const auto folder = folders().constFind(name); folder != folders().constEnd()) {
        // The empty marker stands for the home folder.
        const QString path = folder->isEmpty() ? QDir::homePath() : *folder;
        if (m_desktop.openFolder)
            m_desktop.openFolder(path);
        launched(AppIcons::source(QStringLiteral("folder")));
        if (folder->isEmpty())
            return QStringLiteral("Opening your home folder.");
        // Names the folder by its last path part, such as "Downloads".
        return QStringLiteral("Opening %1.").arg(QFileInfo(path).fileName());
    }
    if (const auto site = sites().constFind(name); site != sites().constEnd()) {
        // An entry that fails strict parsing falls through to the address handling below.
        const QUrl url(*site, QUrl::StrictMode);
        if (url.isValid()) {
            openLink(url);
            launched({});
            return QStringLiteral("Opening %1.").arg(VoiceActions::capitalized(name));
        }
    }
    QString address = name;
    // Spoken " dot " becomes a dot and every space is removed, so "my site dot org" gives
    // "mysite.org".
    address.replace(QStringLiteral(" dot "), QStringLiteral("."));
    address.remove(QLatin1Char(' '));
    // Words without a dot are not taken as an address.
    if (!address.contains(QLatin1Char('.')))
        return std::nullopt;
    const QUrl url(address.startsWith(QLatin1String("http")) ? address : QStringLiteral("https://") + address,
                   QUrl::StrictMode);
    // Only web addresses with a host: anything else goes on to the agent.
    if (!url.isValid() || url.host().isEmpty() || !openableScheme(url) ||
        url.scheme() == QLatin1String("mailto"))
        return std::nullopt;
    openLink(url);
    launched({});
    // The reply repeats the address as cleaned up.
    return QStringLiteral("Opening %1.").arg(address);
}

void VoiceState::showPage(const QString& word)
{
    // The voice view closes even when the word names no page or showPage is unbound.
    close();
    if (const auto page = pageOf(word); page && m_desktop.showPage)
        m_desktop.showPage(*page);
}

void VoiceState::openURL(const QString& base, const QString& query, const QString& key)
{
    // An invalid base opens nothing, but the launch is still signalled below.
    QUrl url(base, QUrl::StrictMode);
    if (url.isValid()) {
        // Everything but the unreserved characters is encoded, so "&", "=", "+"
        // and "#" stay inside the one item.
        url.setQuery(QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(query)),
                     QUrl::StrictMode);
        openLink(url);
    }
    launched({});
}

void VoiceState::setTyping(bool typing)
{
    // Emits only when the value actually changes.
    if (assignIfChanged(m_typing, typing))
        Q_EMIT typingChanged();
}

void VoiceState::setTyped(const QString& text)
{
    if (assignIfChanged(m_typed, text))
        Q_EMIT typedChanged();
}

// Refuses, each time through finish, when there is no available typer, when the screen is locked,
// and when the text is empty. Otherwise it types one character per timer step in the working
// phase.
void VoiceState::type(const QString& text)
{
    KeyTyper* typer = m_desktop.typer;
    if (!typer || !typer->available()) {
        finish(
            QStringLiteral("To type for you I need Accessibility. Allow it in Quelby, Settings, Permissions, "
                           "then ask me again."),
            false);
        return;
    }
    // Keys typed on a locked screen would go to its password field.
    if (isLocked()) {
        finish(QStringLiteral("Your screen is locked, so I can't type for you."), false);
        return;
    }
    // Splits the text into the units typed one per step.
    const QStringList characters = KeyTyping::graphemes(text);
    if (characters.isEmpty()) {
        finish(QStringLiteral("What should I type?"), false);
        return;
    }
    const auto front = m_desktop.frontApp ? m_desktop.frontApp() : std::nullopt;
    setPhase(Phase::working);
    setDoing(QStringLiteral("Typing"));
    setAppName(front ? front->name : QString());
    if (front && !front->icon.isEmpty())
        launched(front->icon);
    // Ends any earlier typing run and invalidates its pending steps before this one begins.
    cancelTyping();
    setTyped({});
    if (!typer->begin(text)) {
        finish(QStringLiteral("I couldn't type here."), false);
        return;
    }
    // Marks that begin succeeded, so cancelTyping knows end() is owed.
    m_typerBusy = true;
    setTyping(true);
    // The incremented run id ties every step to this run.
    typeNext(++m_typeRun, characters, 0);
}

void VoiceState::typeNext(quint64 run, QStringList characters, qsizetype index)
{
    // Steps left over from a cancelled or replaced run stop here.
    if (run != m_typeRun)
        return;
    KeyTyper* typer = m_desktop.typer;
    // After the last character: end the typer and finish, naming the app that was in front when
    // typing began.
    if (index == characters.size()) {
        m_typeTask.reset();
        m_typerBusy = false;
        typer->end();
        setTyping(false);
        finish(m_appName.isEmpty() ? QStringLiteral("Typed it.")
                                   : QStringLiteral("Typed it in %1.").arg(m_appName),
               true);
        return;
    }
    // A character that fails cancels the whole run.
    if (!typer->character(characters.at(index))) {
        cancelTyping();
        finish(QStringLiteral("I couldn't type here."), false);
        return;
    }
    setTyped(m_typed + characters.at(index));
    // The typer is told the next character ahead of time.
    if (index + 1 < characters.size())
        typer->upcoming(characters.at(index + 1));
    // Without a typingPause override, each pause is random: bounded's upper end is exclusive, so
    // 22,000,000 to 48,000,000 nanoseconds, which is 22 to 48 ms.
    const double pause = typingPause
                             ? typingPause()
                             : double(QRandomGenerator::global()->bounded(22'000'000, 48'000'001)) / 1e9;
    // Each step gets its own copy of the character list.
    m_typeTask = m_services.delays->after(
        pause, [this, run, characters, index] { typeNext(run, characters, index + 1); });
}

void VoiceState::cancelTyping()
{
    // Raising the run id makes any step still scheduled return at once.
    ++m_typeRun;
    m_typeTask.reset();
    // end() is called only if begin() had succeeded.
    if (m_typerBusy && m_desktop.typer)
        m_desktop.typer->end();
    m_typerBusy = false;
    setTyping(false);
}

void VoiceState::openSettings(const QString& permission)
{
    // Does nothing when the desktop cannot open permission settings.
    if (m_desktop.openPermissionSettings)
        m_desktop.openPermissionSettings(permission);
}
