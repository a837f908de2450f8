/*
 * Decides, from environment variables, the platform name and the GPU device nodes, whether Qt
 * Quick should use its software renderer. choose() is pure over gathered Evidence, so tests can
 * feed it made-up environments and folders. apply() acts on the decision for the running
 * application. prepare() and forget() bracket the application object: prepare() sets update-timing
 * variables before it exists, and forget() removes them once Qt has read them, so that child
 * processes do not inherit them.
 */
#include "App/SceneBackend.h"

#include "App/LaunchTrace.h"
#include "Base/Logging.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace SceneBackend {

namespace {

std::string lower(std::string text)
{
    // Goes through unsigned char so that bytes above 127 are not passed to tolower as negative
    // values; only ASCII letters change.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool named(const Environment& environment, const char* variable)
{
    const std::optional<std::string> value = environment(variable);
    // A variable that is set but empty counts as not naming anything.
    return value && !value->empty();
}

// Mesa reads its switches as booleans: "1", "true", "y", "yes" turn them on.
bool mesaTrue(const std::optional<std::string>& value)
{
    if (!value)
        return false;
    // Case-insensitive: "YES" and "True" turn the switch on; "0", "no" or any other text leave it
    // off.
    const std::string v = lower(*value);
    return v == "1" || v == "true" || v == "y" || v == "yes";
}

bool hasGpuDevice(const std::filesystem::path& dev)
{
    std::error_code ec;
    // The error-code overloads make a missing or unreadable folder count as "no device" instead of
    // throwing.
    if (std::filesystem::exists(dev / "nvidia0", ec))
        return true;
    // The loop stops at the first iteration error; a missing /dev/dri gives an iterator that
    // starts at the end.
    for (std::filesystem::directory_iterator it(dev / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

} // namespace

Choice choose(const Evidence& evidence)
{
    // An explicit backend in the environment beats every other reason, including the offscreen
    // platform.
    if (evidence.namedInEnvironment)
        return Choice::environment;
    // Screens without a GPU-backed surface (pictures, tests) draw in software anyway.
    if (evidence.platform == "offscreen" || evidence.platform == "minimal")
        return Choice::software;
    // Example: an xcb platform with render nodes but GALLIUM_DRIVER=llvmpipe still picks software.
    if (evidence.softwareGlAsked || !evidence.gpuDevice)
        return Choice::software;
    return Choice::gpu;
}

Evidence gather(const Environment& environment, std::string platform, const std::filesystem::path& dev)
{
    Evidence evidence;
    evidence.namedInEnvironment = named(environment, "QT_QUICK_BACKEND") || named(environment, "QMLSCENE_DEVICE") ||
                                  named(environment, "QSG_RHI_BACKEND");
    evidence.platform = std::move(platform);
    // An unset driver becomes an empty string, which matches neither software rasteriser.
    const std::string gallium = lower(environment("GALLIUM_DRIVER").value_or(""));
    evidence.softwareGlAsked =
        mesaTrue(environment("LIBGL_ALWAYS_SOFTWARE")) || gallium == "llvmpipe" || gallium == "softpipe";
    evidence.gpuDevice = hasGpuDevice(dev);
    return evidence;
}

Choice apply()
{
    // Reads the real process environment; an unset variable gives nullopt.
    const Environment environment = [](const char* variable) -> std::optional<std::string> {
        const char* value = std::getenv(variable);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // The platform comes from the application object, which is why apply() needs it to exist.
    const Choice choice = choose(gather(environment, QGuiApplication::platformName().toStdString(), "/dev"));
    if (choice == Choice::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCDebug(lcApp, "scene graph: %s", name(choice).data());
    LaunchTrace::mark(std::string("scene graph chosen: ") + std::string(name(choice)));
    return choice;
}

std::vector<std::pair<std::string, std::string>> x11Tuning(const Evidence& evidence,
                                                           const Environment& environment)
{
    // A QT_QUICK_BACKEND of "software" (in any case) tunes even though choose() returns
    // environment for it; other named backends do not.
    const bool named = lower(environment("QT_QUICK_BACKEND").value_or("")) == "software";
    if (choose(evidence) != Choice::software && !named)
        return {};
    std::vector<std::pair<std::string, std::string>> tuning;
    // A value the user set already, even an empty one, is kept as it is.
    if (!environment("QT_QPA_UPDATE_IDLE_TIME"))
        tuning.emplace_back("QT_QPA_UPDATE_IDLE_TIME", "0");
    return tuning;
}

std::vector<std::string> prepare()
{
    const Environment environment = [](const char* variable) -> std::optional<std::string> {
        const char* value = std::getenv(variable);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // No application object exists yet, so the platform is only what QT_QPA_PLATFORM says; when it
    // is unset, the platform is empty and never counts as offscreen.
    const Evidence evidence = gather(environment, environment("QT_QPA_PLATFORM").value_or(""), "/dev");
    std::vector<std::string> set;
    // Only the variables actually set are returned, so forget() never removes one the user had
    // set.
    for (const auto& [variable, value] : x11Tuning(evidence, environment)) {
        qputenv(variable.c_str(), QByteArray::fromStdString(value));
        set.push_back(variable);
    }
    return set;
}

namespace {

// Unsets its variables at the first update request a window gets, which
// comes after Qt has read them; then it is gone.
class UnsetAtFirstUpdate : public QObject {
public:
    explicit UnsetAtFirstUpdate(std::vector<std::string> variables, QObject* parent)
        : QObject(parent), m_variables(std::move(variables))
    {}

protected:
    // Installed on the application, so the first update request to any object triggers it. It
    // passes the event on, and deleteLater() removes the filter once the variables are unset.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            for (const std::string& variable : m_variables)
                qunsetenv(variable.c_str());
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<std::string> m_variables;
};

} // namespace

void forget(const std::vector<std::string>& variables)
{
    std::vector<std::string> later;
    for (const std::string& variable : variables) {
        // The idle-time variable is deferred only when an application exists to install the filter
        // on; otherwise it, like any other variable, is unset at once.
        if (variable == "QT_QPA_UPDATE_IDLE_TIME" && QCoreApplication::instance())
            later.push_back(variable);
        else
            qunsetenv(variable.c_str());
    }
    if (!later.empty())
        QCoreApplication::instance()->installEventFilter(
            new UnsetAtFirstUpdate(std::move(later), QCoreApplication::instance()));
}

std::string_view name(Choice choice)
{
    switch (choice) {
    case Choice::environment:
        return "as the environment names";
    case Choice::software:
        return "software renderer";
    case Choice::gpu:
        return "graphics API";
    }
    // Reached only for a value outside the enumerators.
    return "graphics API";
}

} // namespace SceneBackend
