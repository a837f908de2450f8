#pragma once

#include <QList>
#include <QObject>

#include <memory>

// Key chords (modifiers and a key, pressed together) sent to the window in
// front, the way the user would type them.
class KeyChords : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyChords() override = default;

    // Chords can be sent (an X server with the XTest extension).
    virtual bool available() const = 0;
    // Presses the keys in order and releases them in reverse; X keysyms.
    // False when nothing was sent (a key the keyboard lacks included).
    virtual bool send(const QList<quint32>& keysyms) = 0;
};

// For demonstration runs and tests: records the chords.
class ManualKeyChords final : public KeyChords {
    Q_OBJECT
public:
    using KeyChords::KeyChords;
    bool available() const override { return m_available; }
    bool send(const QList<quint32>& keysyms) override
    {
        if (!m_available)
            return false;
        m_sent.push_back(keysyms);
        return true;
    }
    void setAvailable(bool available) { m_available = available; }
    const QList<QList<quint32>>& sent() const { return m_sent; }

private:
    bool m_available = true;
    QList<QList<quint32>> m_sent;
};

// XTest on a connection of its own ($DISPLAY); without one it sends nothing.
class X11KeyChords final : public KeyChords {
    Q_OBJECT
public:
    explicit X11KeyChords(QObject* parent = nullptr);
    ~X11KeyChords() override;
    bool available() const override;
    bool send(const QList<quint32>& keysyms) override;

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};
