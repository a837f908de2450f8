#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The two things the computer agent needs the session to allow: seeing the
// screen and sending synthetic input.
enum class ComputerPermission { screenRecording, accessibility };

namespace ComputerPermissions {
inline constexpr ComputerPermission all[] = {ComputerPermission::screenRecording,
                                             ComputerPermission::accessibility};
// "screenRecording" or "accessibility".
QString rawValue(ComputerPermission permission);
std::optional<ComputerPermission> fromRaw(const QString& raw);
// "Screen Recording" or "Accessibility".
QString title(ComputerPermission permission);
// The desktop's own settings page for the permission, as a command line, on
// the desktops that have one (`desktop` is $XDG_CURRENT_DESKTOP); empty where
// there is none.
QStringList settingsCommand(ComputerPermission permission, const QString& desktop);
} // namespace ComputerPermissions

// Whether the session allows each; `missing` lists what it does not, screen
// recording first.
class PermissionChecker {
public:
    virtual ~PermissionChecker() = default;
    virtual bool screenRecording() const = 0;
    virtual bool accessibility() const = 0;
    QList<ComputerPermission> missing() const;
};

// A checker on two questions put to the session.
class SessionPermissions final : public PermissionChecker {
public:
    SessionPermissions(std::function<bool()> screen, std::function<bool()> input)
        : m_screen(std::move(screen)), m_input(std::move(input))
    {}
    bool screenRecording() const override { return m_screen && m_screen(); }
    bool accessibility() const override { return m_input && m_input(); }

private:
    std::function<bool()> m_screen;
    std::function<bool()> m_input;
};

struct ConfirmCard {
    QString question;
    std::optional<QString> detail;
    QString allow; // the label of the button that allows
    bool operator==(const ConfirmCard&) const = default;
};

// What the agent asks of the user: the permissions still missing, a yes or
// no, or a question.
struct ComputerCard {
    enum class Kind { permission, confirm, ask };
    Kind kind = Kind::permission;
    QList<ComputerPermission> permissions;
    ConfirmCard confirm;
    QString question;

    static ComputerCard permission(QList<ComputerPermission> missing);
    static ComputerCard confirming(ConfirmCard card);
    static ComputerCard asking(QString question);
    bool operator==(const ComputerCard&) const = default;
    // The form the views read (VoiceState.card).
    QVariantMap toMap() const;
};

// How a run ended.
struct ComputerEnd {
    enum class Kind { done, failed, stopped };
    Kind kind = Kind::stopped;
    QString text; // the summary or the message
    bool success = false;

    static ComputerEnd done(QString summary, bool success)
    {
        return {Kind::done, std::move(summary), success};
    }
    static ComputerEnd failed(QString message) { return {Kind::failed, std::move(message), false}; }
    static ComputerEnd stopped() { return {}; }
    bool operator==(const ComputerEnd&) const = default;
};
