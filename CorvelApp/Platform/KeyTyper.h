#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Types text into the window in front, one character at a time, as if the
// user typed it. A run is begin(), then character() for each user-perceived
// character, then end(), which puts the keyboard back as it was.
class KeyTyper {
public:
    virtual ~KeyTyper() = default;

    // Synthetic key presses can be sent (an X server with XTest).
    virtual bool available() const = 0;
    // Makes the keyboard ready for the characters of `text`; false when it cannot.
    virtual bool begin(const QString& text) = 0;
    // Presses and releases the keys of one user-perceived character (an
    // accented letter or an emoji is one, whatever its code points); false
    // when nothing could be sent.
    virtual bool character(const QString& grapheme) = 0;
    // The character after the pause that follows: a typer that must change
    // the keyboard for it does so now, so the change is in place before its keys.
    virtual void upcoming(const QString& grapheme) { Q_UNUSED(grapheme); }
    virtual void end() = 0;
};

// Records what it was asked: demonstration runs and tests.
class ManualKeyTyper final : public KeyTyper {
public:
    bool available() const override { return usable; }
    bool begin(const QString&) override
    {
        ++runs;
        return usable;
    }
    bool character(const QString& grapheme) override
    {
        typed.append(grapheme);
        return usable;
    }
    void end() override { ++ends; }

    bool usable = true;
    QStringList typed;
    int runs = 0;
    int ends = 0;
};

// X11 through XTest on a connection of its own ($DISPLAY). Every keysym the
// text needs is bound to a keycode the keyboard leaves unused, so any Unicode
// character types whatever the layout; the unused keycodes are emptied again
// by end(). Without a server or XTest it is not available.
class X11KeyTyper final : public KeyTyper {
public:
    explicit X11KeyTyper(const QByteArray& display = qgetenv("DISPLAY"));
    ~X11KeyTyper() override;

    bool available() const override;
    bool begin(const QString& text) override;
    bool character(const QString& grapheme) override;
    void upcoming(const QString& grapheme) override;
    void end() override;

    // The keysym that types a code point: Latin-1 characters are their own
    // keysym, line breaks and tabs the Return and Tab keys, anything else
    // 0x01000000 plus the code point.
    static quint32 keysym(char32_t codePoint);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};

namespace KeyTyping {

// The user-perceived characters of `text`, in order.
QStringList graphemes(const QString& text);

} // namespace KeyTyping
