#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The application in front and the paste keystroke sent to it.
class PasteKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PasteKeys() override = default;

    // Keystrokes can be sent (an X server with the XTest extension).
    virtual bool available() const = 0;
    // The name of the application whose window is in front; none when unknown.
    virtual std::optional<QString> frontApplication() = 0;
    // Sends the paste keystroke to the window in front: Ctrl+V, or
    // Ctrl+Shift+V to a terminal (where Ctrl+V means something else).
    // False when nothing was sent.
    virtual bool paste() = 0;
};

// For demonstration runs and tests: records what would be sent.
class ManualPasteKeys final : public PasteKeys {
    Q_OBJECT
public:
    using PasteKeys::PasteKeys;
    bool available() const override { return m_available; }
    std::optional<QString> frontApplication() override { return m_front; }
    bool paste() override
    {
        if (!m_available)
            return false;
        ++m_pastes;
        return true;
    }

    void setAvailable(bool available) { m_available = available; }
    void setFront(std::optional<QString> name) { m_front = std::move(name); }
    int pastes() const { return m_pastes; }

private:
    bool m_available = true;
    std::optional<QString> m_front;
    int m_pastes = 0;
};

// X11 on a connection of its own ($DISPLAY): the front window is the window
// manager's active window, else the input focus; its WM_CLASS names the
// application. Keystrokes go through XTest. Without a display it does nothing.
class X11PasteKeys final : public PasteKeys {
    Q_OBJECT
public:
    explicit X11PasteKeys(QObject* parent = nullptr);
    ~X11PasteKeys() override;

    bool available() const override;
    std::optional<QString> frontApplication() override;
    bool paste() override;

    // The front window's WM_CLASS as (instance, class); empty when unknown.
    std::pair<QString, QString> frontClass();

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

namespace PasteKeyRules {

// Whether a window of this WM_CLASS is a terminal, which pastes with Ctrl+Shift+V.
bool isTerminal(const QString& instance, const QString& windowClass);
// The application's name for people: the class, else the instance.
QString applicationName(const QString& instance, const QString& windowClass);

} // namespace PasteKeyRules
