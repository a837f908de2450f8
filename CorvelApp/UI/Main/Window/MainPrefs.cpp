/*
 * Reads and writes the main window's stored choices through the Defaults store; each getter turns
 * a missing or wrong-typed value into its fixed default. The section is stored as MainSection's
 * raw name, the flags as booleans, and the frame as a JSON object of four integers, checked again
 * on every read.
 */
#include "UI/Main/Window/MainPrefs.h"

#include "Base/Defaults.h"

MainSection::Value MainPrefs::section() const
{
    return MainSection::resolve(m_defaults.string(sectionKey));
}

void MainPrefs::setSection(MainSection::Value section) const
{
    m_defaults.setString(sectionKey, MainSection::raw(section));
}

bool MainPrefs::showInDock() const
{
    return m_defaults.boolean(showInDockKey).value_or(true);
}

bool MainPrefs::openAtQuit() const
{
    return m_defaults.boolean(openAtQuitKey).value_or(false);
}

void MainPrefs::setOpenAtQuit(bool open) const
{
    m_defaults.setBool(openAtQuitKey, open);
}

bool MainPrefs::launchedBefore() const
{
    return m_defaults.boolean(launchedBeforeKey).value_or(false);
}

void MainPrefs::setLaunchedBefore() const
{
    m_defaults.setBool(launchedBeforeKey, true);
}

std::optional<QRect> MainPrefs::frame() const
{
    // A value stored under the key that is not a JSON object, such as a string or an array, gives
    // no frame.
    const std::optional<corvel::Json> stored = m_defaults.value(frameKey);
    if (!stored || !stored->is_object())
        return std::nullopt;
    // Whole numbers within the range a screen coordinate can take.
    const auto whole = [&](const char* name) -> std::optional<int> {
        const auto it = stored->find(name);
        if (it == stored->end() || !it->is_number_integer())
            return std::nullopt;
        const qint64 value = it->get<qint64>();
        // The bound keeps the conversion to int from overflowing: an x of 3000000000 is rejected
        // and the whole frame is dropped.
        if (value < -1'000'000 || value > 1'000'000)
            return std::nullopt;
        return int(value);
    };
    const auto x = whole("x"), y = whole("y"), width = whole("width"), height = whole("height");
    // Negative x or y are kept, since a screen may lie left of or above the primary one; a zero or
    // negative size is rejected.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

void MainPrefs::setFrame(const QRect& frame) const
{
    // Written without range checks; a rectangle beyond the read bounds would be refused by frame()
    // on the next launch.
    m_defaults.setValue(frameKey, corvel::Json{{"x", frame.x()},
                                               {"y", frame.y()},
                                               {"width", frame.width()},
                                               {"height", frame.height()}});
}

void MainPrefs::resetAll() const
{
    // The launched-before flag and the saved frame are left in place.
    m_defaults.remove(sectionKey);
    m_defaults.remove(openAtQuitKey);
    m_defaults.remove(showInDockKey);
}
